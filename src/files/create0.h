#pragma once

#include <QString>

#include <functional>

class TFrmDbm;

// Work-folder repair: the eight work and clipboard tables created anew, empty, from the
// table catalog.

// Creates in the work folder, in this order and each replacing a table of its name,
// "Z9kenmei.DB", "Z9WKen.db", "Z9meisai.DB", "Z9WMei.db", "Z9kbn.DB", "Z9WKbn.db",
// "Z9memo.db" and "Z7Grid.DB" with the fields and indexes of the catalog. The folder's other
// tables (the settings record Z9drv.DB, the item-master list Z9hink.DB) are kept. Throws
// DbError; the tables created before the failing one stay.
void RecreateWorkTables(const QString &workFolder);

// The boxes of the repair, shown by the window that runs it (after the information beep).
struct RepairPrompts {
    std::function<void(const QString &text)> warn; // a warning box
    std::function<bool(const QString &question)> confirm; // a Yes/No question: true for Yes
    std::function<void(const QString &text)> inform; // an information box
};

// The main window's command "作業ﾌｫﾙﾀﾞ修復(&S)": refused with a warning while an estimate
// window is open; otherwise, once confirmed, closes the work folder's tables of the data
// module handed in, recreates the work tables and asks the user to end the program, since
// the tables of Session0 stay closed. Errors of the table layer pass to the caller.
void RepairWorkFolder(TFrmDbm &dbm, bool estimateWindowOpen, const RepairPrompts &prompts);
