#pragma once

#include <QString>

// Settings and state shared by every subsystem, one instance each for the whole process.
// The main window loads the settings at its creation from the settings record and the
// registry (a null field or a missing value gives the start value below) and the settings
// dialog refreshes them; everything else only reads them.
extern quint8 SuSyo; // decimals of quantities (3)
extern quint8 TanSyo; // decimals of unit prices (1)
extern quint8 SuHa; // RoundingKind of quantities (1)
extern quint8 SouTanDigits; // decimals of a typed tax-included unit price (1, never changed)
extern quint8 KinHa; // amount RoundingKind of new estimates (1)
extern quint8 GSyori; // cost rule: 1 cost quantity × cost price, 2 quantity × cost price
extern quint8 IniFName; // rule for the proposed file name in the save dialog (0)
extern quint8 DEdit; // line input mode of new estimate windows, 1 table input (0)
extern quint8 KakeKu; // default productivity factor 1 to 5, 0 ask each time (1)
extern quint8 TaniPer; // "%" unit rule of new estimates: 1 quantity × price ÷ 100 (1)
extern bool PasteAvailable; // the line clipboard tables hold lines
extern bool UndoAvailable; // a one-step undo of the active estimate is possible
extern int NewEstimateCount; // untitled estimates created so far

// The folder of the automatic backups, with a trailing separator; set by the data module.
extern QString BackupDir;
