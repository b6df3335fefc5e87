#include "core/ZMGlobals.h"

quint8 SuSyo = 3;
quint8 TanSyo = 1;
quint8 SuHa = 1;
quint8 SouTanDigits = 1;
quint8 KinHa = 1;
quint8 GSyori = 1;
quint8 IniFName = 0;
quint8 DEdit = 0;
quint8 KakeKu = 1;
quint8 TaniPer = 1;
bool PasteAvailable = false;
bool UndoAvailable = false;
int NewEstimateCount = 0;
QString BackupDir;
