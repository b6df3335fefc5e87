#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The work folder's database at start-up. All tables of the work folder live in one file,
// so one damaged page would lock out the tables the user keeps there (the settings record,
// the item-master list, the price-book units) with the open estimates' tables; before
// anything reads it, a damaged or empty file is replaced by a fresh one that keeps what can
// still be read of the user's tables.

struct WorkDbDamage {
    QString file; // the database file
    QString reason; // what the check found
};

// The damage of a folder's database file (the work folder's, or a master folder's): a file that
// SQLite refuses or whose check fails, or a file without any table (a zero-length file); nullopt
// for a sound file and for a folder without a database file.
std::optional<WorkDbDamage> CheckWorkDatabase(const QString &workFolder);

// The item master in use: its row of the list Z9hink.DB. The program's INI file keeps it too
// (section "ItemMaster"), outside the work database, so that a repair that cannot read the
// list brings back the master the user worked with, a shared one included.
struct ItemMasterInUse {
    int code = 0;
    QString name;
    QString folder;
};
// Writes it into the INI file where it differs from what the file holds; a file that cannot
// be written is left as it is (the start and the item window go on).
void KeepItemMasterInUse(const ItemMasterInUse &master);
// What the INI file keeps; nullopt when it names no folder.
std::optional<ItemMasterInUse> KeptItemMasterInUse();

// After a repair the program must find an item master. When the settings record names none
// of the list: the master the INI file kept (`kept`) is listed again under its code and name
// (unless the list names its folder already) and is in use; without it the first one listed
// is, and an empty list is asked (`choose`) for each folder of `candidates` in turn, the
// first one taken listed as (1, "ﾃﾞﾌｫﾙﾄ").
struct ItemMasterListing {
    std::optional<ItemMasterInUse> listed; // the master listed again
    bool noneChosen = false; // the list stays empty: none of the candidates was taken
};
ItemMasterListing EnsureItemMasterListed(const QString &workFolder,
                                         const std::optional<ItemMasterInUse> &kept,
                                         const QStringList &candidates,
                                         const std::function<bool(const QString &folder)> &choose);

struct WorkDbRepairResult {
    QString keptAs; // the damaged file, beside the new one under a dated name
    // Of each table the user keeps: the rows taken over, and whether they are all it held.
    struct TakenOver {
        int rows = 0;
        bool whole = false;
    };
    TakenOver settings; // the settings record (no rows: a new one)
    TakenOver itemMasters; // the item-master list
    TakenOver units; // the price-book units TaniTbl.db
    ItemMasterListing listing; // how the new file got its item master in use
};

// Where a repair finds the item master its new file lists and uses (EnsureItemMasterListed).
struct ItemMasterSources {
    std::optional<ItemMasterInUse> kept;
    QStringList candidates;
    std::function<bool(const QString &folder)> choose;
};

// Creates every table of the work folder from the catalog in a new file beside the damaged
// one, puts back the rows of the user's tables that can still be read (the settings record
// Z9drv.DB, that of a new installation when none can; the item-master list Z9hink.DB; the
// price-book units TaniTbl.db), lists and uses an item master in it (EnsureItemMasterListed
// with `sources`), and only then keeps the damaged file (and its logs) under a dated name and
// renames the new one over it. Throws DbError or IoError; the damaged file is then where it
// was, unless the new one is already complete, which the next start puts in place
// (FinishWorkDbRepair). The note that says what the repair did stays until the user has been
// told (EndWorkDbRepair).
WorkDbRepairResult RepairWorkDatabase(const QString &workFolder, const ItemMasterSources &sources);
// A repair whose new file was complete and whose report the user was not yet shown (the
// program killed, or a step failed): puts that file in place as the repair would have and
// returns what it did. Nullopt when there was none; a repair cut short earlier leaves the
// damaged file as it was, and what it had built goes.
std::optional<WorkDbRepairResult> FinishWorkDbRepair(const QString &workFolder);
// Once the report of a repair has been shown: its note and what it built beside the work
// database go.
void EndWorkDbRepair(const QString &workFolder);

// The steps of a repair, reported as each is reached when set (a test ends the program there).
enum class WorkDbRepairStep {
    Copied, // the damaged file copied for reading
    Built, // the new file complete beside it, its item master not yet listed
    Noted, // the note that marks it complete written
    Kept, // the damaged file also under its dated name
    Replaced, // the new file renamed over the damaged one
    Done, // the report shown: the note and what was built beside it gone
};
extern std::function<void(WorkDbRepairStep)> WorkDbRepairStepReached;

// The work folder's tables of the catalog that are missing: all of them when the folder or
// its database file is gone. Empty for a complete folder.
QStringList MissingWorkTables(const QString &workFolder);
// Creates the folder when it is gone and every missing table of the catalog in it, with the
// rows a new installation holds. Returns the tables created. Throws DbError or IoError.
QStringList CreateMissingWorkTables(const QString &workFolder);

// The user's texts: the question before the repair and the report after it (with the
// listing of its item master).
QString WorkDbRepairQuestion(const WorkDbDamage &damage);
QString WorkDbRepairReport(const WorkDbRepairResult &result);
QString MissingWorkTablesQuestion(const QString &workFolder, const QStringList &missing);
QString MissingWorkTablesReport(const QString &workFolder, const QStringList &created);
// The line of a report that tells which item master was listed again.
QString ItemMasterListedReport(const ItemMasterInUse &master);
// The lines a report adds for a listing: the master listed again, or that none was; each
// after a line break. Empty when the list named the master in use already.
QString ItemMasterListingReport(const ItemMasterListing &listing);
// The question for a candidate folder when the master in use cannot be known, and the line
// of the report when none was taken.
QString ItemMasterChoiceQuestion(const QString &folder);
QString NoItemMasterListedReport();
// An item master whose database file is damaged or cannot be opened: the folder, the file
// and the reason, and what brings it back.
QString ItemMasterTroubleMessage(const QString &folder, const QString &reason);
// An INI file that could not be read, kept aside under a dated name.
QString UnreadableIniMessage(const QString &iniFile, const QString &keptAs);
// Keeps an INI file that cannot be read under a dated name and leaves an empty one in its
// place, so that a start cut short before it writes the folders again still finds a file it
// cannot read, not a first run (which would list the installation's item master alone).
// Returns the name it is kept under; empty when it could not be kept.
QString KeepUnreadableIni(const QString &iniFile);
// "<name>-damaged-yyyyMMdd-hhmmss<ext>" beside the file, a name not yet taken.
QString DamagedKeepName(const QString &file);
// A damaged master folder: which folder and file, and that its backup brings it back.
QString DamagedMasterMessage(const QString &folder, const WorkDbDamage &damage);
