/*
 * Describes the records of a .zk7 estimate file, from which the formats of versions 6 to 3 are
 * derived, and carries estimates between the work tables and such files for opening, saving,
 * backup and undo. All of these pass Zk7Format() to shared routines, and a WriteKind tells a save,
 * a backup and an undo snapshot apart. A backup is written at once or on a second thread, and a
 * map of futures by path keeps the two in order. The undo is either kept rows or a pair of
 * snapshot files; either way undoing keeps the replaced state, so the next undo takes it back. The
 * map and the kept rows are globals without a lock, so the calls touching them belong on one
 * thread.
 */
#include "Zmio7.h"

#include "ZMioL1.h"
#include "ZMioT1.h"
#include "ZMioT2.h"
#include "Zmio4.h"
#include "Zmio5.h"
#include "Zmio6.h"

#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "files/BackupName.h"
#include "files/ZMioFile.h"
#include "platform/db/DbError.h"
#include "platform/db/RowUndo.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"

#include <QFile>
#include <QScopeGuard>

#include <map>
#include <utility>

#include <unistd.h>

namespace zmio {

namespace {

// Each entry gives a field's name, the offset of its first slot, the size of one slot and the
// encoding. In a layout of several slots a field is an array, so the next field starts at offset +
// size x slots or later: with seventeen slots fFldName takes 18 + 8 x 17 = 154, where fWidth
// begins. The offsets start at 1, so no entry covers byte 0 of the record.
EstimateFormat makeZk7()
{
    using E = Enc;
    // The older formats take these layouts and cut, shift and resize them by offset and field
    // name, so an edit here reaches them too. Version 6, for example, shortens the six report
    // names from 64 to 32 bytes and shifts everything from offset 404 by -192: fJyo2 lands at 212,
    // just behind 20 + 6 x 32. After moving or renaming a field, check each before(), shifted()
    // and resized() call in the older formats.
    return EstimateFormat {
        Zk7RecordSize,
        Zk7Version,
        // rtHeader1
        RecordLayout(CoverSchema(), 1,
                     {{"fMisNo2", 1, 12, E::Text},
                      {"fNengo1", 13, 4, E::Text},
                      {"fYY1", 17, 2, E::Int16},
                      {"fWa1", 19, 2, E::Int16},
                      {"fMM1", 21, 1, E::Int8},
                      {"fDD1", 22, 1, E::Int8},
                      {"fNengo2", 23, 4, E::Text},
                      {"fYY2", 27, 2, E::Int16},
                      {"fWa2", 29, 2, E::Int16},
                      {"fMM2", 31, 1, E::Int8},
                      {"fDD2", 32, 1, E::Int8},
                      {"fTeiCD", 33, 2, E::Int16Text, SetIfNonZero},
                      {"fTei1", 35, 64, E::Text},
                      {"fTei2", 99, 64, E::Text},
                      {"fHKu", 163, 1, E::Int8Text},
                      {"fTRitsu", 164, 2, E::Int16},
                      {"fHasu", 166, 1, E::Int8, SetIfNonZero},
                      {"fJyo1", 167, 10, E::Text},
                      {"fKMei", 177, 64, E::Text},
                      {"fKBasyo", 241, 64, E::Text},
                      {"fTanCD", 305, 2, E::Int16Text, SetIfNonZero},
                      {"fTMei", 307, 20, E::Text},
                      {"fPHyo", 327, 1, E::Int8Text, SetIfNonZero},
                      {"fSyaCD", 330, 2, E::Int16},
                      {"fTAdd1", 332, 64, E::Text},
                      {"fTAdd2", 396, 64, E::Text},
                      {"fTTel1", 460, 15, E::Text},
                      {"fTTel2", 475, 15, E::Text},
                      {"fTYubin", 490, 8, E::Text},
                      {"fGrpCD", 498, 2, E::Int16},
                      {"fGrpMei", 500, 64, E::Text},
                      {"tree hidden", 564, 1, E::UInt8, NoRule, Dest::TreeHidden},
                      {"layout kind", 565, 2, E::Int16, NoRule, Dest::LayoutKind},
                      {"fYusen", 567, 1, E::Int8Text},
                      {"fKinHa", 568, 1, E::Int8},
                      {"fTaniPer", 569, 1, E::Int8},
                      {"memo caption 1", 570, 16, E::Text, NoRule, Dest::MemoCaption1},
                      {"memo caption 2", 586, 16, E::Text, NoRule, Dest::MemoCaption2}}),
        // rtHeader2
        RecordLayout(CoverSchema(), 1,
                     {{"fHyodai", 1, 14, E::Text},
                      {"fJyuKu", 15, 1, E::Int8Text},
                      {"fZSyori", 16, 1, E::Int8Text, SetIfNonZero},
                      {"fZRitsu", 17, 2, E::Int16},
                      {"fZHasu", 19, 1, E::Int8Text},
                      {"fPPat1", 20, 64, E::Text},
                      {"fPPat2", 84, 64, E::Text},
                      {"fPPat3", 148, 64, E::Text},
                      {"fPPat4", 212, 64, E::Text},
                      {"fPPat5", 276, 64, E::Text},
                      {"fPPat6", 340, 64, E::Text},
                      {"fJyo2", 404, 10, E::Text},
                      {"fJyo3", 414, 10, E::Text},
                      {"fJyo4", 424, 10, E::Text},
                      {"fJyo5", 434, 10, E::Text},
                      {"fJyo6", 444, 10, E::Text},
                      {"fKigen", 454, 64, E::Text},
                      {"fRoumu1", 518, 8, E::RealText},
                      {"fRoumu2", 526, 8, E::RealText},
                      {"fRoumu3", 534, 8, E::RealText},
                      {"fRoumu4", 542, 8, E::RealText},
                      {"fRoumu5", 550, 8, E::RealText},
                      {"fPPatS1", 558, 1, E::Flag},
                      {"fPPatS2", 559, 1, E::Flag},
                      {"fPPatS3", 560, 1, E::Flag},
                      {"fPPatS4", 561, 1, E::Flag},
                      {"fPPatS5", 562, 1, E::Flag},
                      {"fPPatS6", 563, 1, E::Flag},
                      {"fPPatS7", 564, 1, E::Flag},
                      {"fPPatS8", 565, 1, E::Flag},
                      {"fPPatS9", 566, 1, E::Flag},
                      {"fPPatS10", 567, 1, E::Flag},
                      {"fSouKin", 568, 8, E::Real},
                      {"fZenSei", 576, 8, E::Real},
                      {"fNyukin", 584, 8, E::Real},
                      {"fCrDate", 592, 8, E::DateTime},
                      {"fEdDate", 600, 8, E::DateTime},
                      {"fPrDate", 608, 8, E::DateTime},
                      {"fNyuKu", 616, 1, E::Int8},
                      {"fBuKin2", 617, 8, E::Real},
                      {"fBuGen2", 625, 8, E::Real},
                      {"fTeiKin", 633, 8, E::Real},
                      {"fTanKu", 641, 1, E::Int8Text}}),
        // rtHeader3
        RecordLayout(CoverSchema(), 1,
                     {{"fKeiCD", 1, 1, E::Int8Text, SetIfNonZero},
                      {"fKeisyo", 2, 6, E::Text},
                      {"fKeiKu", 8, 1, E::Int8Text},
                      {"fBikou", 9, 64, E::Text},
                      {"fMemo", 73, 64, E::Text},
                      {"fSeiMei", 137, 42, E::Text},
                      {"fGaiyo", 179, 64, E::Text},
                      {"fHarai", 243, 64, E::Text},
                      {"fKin", 307, 8, E::Real},
                      {"fGenka", 315, 8, E::Real},
                      {"fZai", 323, 8, E::Real},
                      {"fZGen", 331, 8, E::Real},
                      {"fRKin", 339, 8, E::Real},
                      {"fRGen", 347, 8, E::Real},
                      {"fKKin", 355, 8, E::Real},
                      {"fKGen", 363, 8, E::Real},
                      {"fTa0Kin", 371, 8, E::Real},
                      {"fTa0Gen", 379, 8, E::Real},
                      {"fTa1Kin", 387, 8, E::Real},
                      {"fTa1Gen", 395, 8, E::Real},
                      {"fTa2Kin", 403, 8, E::Real},
                      {"fTa2Gen", 411, 8, E::Real},
                      {"fZei", 419, 8, E::Real},
                      {"fBuKin", 427, 8, E::Real},
                      {"fBuGen", 435, 8, E::Real},
                      {"fID", 443, 10, E::Text},
                      {"FormatVersion", 453, 2, E::UInt16, NoRule, Dest::FormatVersion},
                      {"fPPatNo", 455, 1, E::FirstChar},
                      {"fZPatNo", 456, 1, E::FirstChar},
                      {"fGPatNo", 457, 1, E::FirstChar},
                      {"fPPat7", 458, 64, E::Text},
                      {"fPPat8", 522, 64, E::Text},
                      {"fPPat9", 586, 64, E::Text},
                      {"fPPat10", 650, 64, E::Text},
                      {"fTa3Kin", 714, 8, E::Real},
                      {"fTa3Gen", 722, 8, E::Real},
                      {"fTa4Kin", 730, 8, E::Real},
                      {"fTa4Gen", 738, 8, E::Real}}),
        // rtLine
        RecordLayout(LineSchema(), 1,
                     {{"fKouNo", 1, 2, E::Int16},     {"fGyoNo", 3, 2, E::Int16},
                      {"fHinCD", 5, 4, E::Int32Text}, {"fGyoKu", 9, 1, E::Int8},
                      {"fHinsyu", 10, 2, E::Int16},   {"fHinban", 12, 64, E::Text},
                      {"fMei", 76, 80, E::Text},      {"fMSu", 156, 8, E::RealText},
                      {"fGSu", 164, 8, E::RealText},  {"fTani", 172, 5, E::Text},
                      {"fKake", 177, 8, E::Real},     {"fMTan", 185, 8, E::RealText},
                      {"fMasTan", 193, 8, E::Real},   {"fMGen", 201, 8, E::RealText},
                      {"fMasGen", 209, 8, E::Real},   {"fMKake1", 217, 8, E::Real},
                      {"fMKake2", 225, 8, E::Real},   {"fKin", 233, 8, E::RealText},
                      {"fGen", 241, 8, E::Real},      {"fZai", 249, 8, E::Real},
                      {"fZGen", 257, 8, E::Real},     {"fRoumu", 265, 8, E::Real},
                      {"fRGen", 273, 8, E::Real},     {"fKeihi", 281, 8, E::Real},
                      {"fKGen", 289, 8, E::Real},     {"fEKei", 297, 8, E::Real},
                      {"fEGen", 305, 8, E::Real},     {"fEKei1", 313, 8, E::Real},
                      {"fEGen1", 321, 8, E::Real},    {"fEKei2", 329, 8, E::Real},
                      {"fEGen2", 337, 8, E::Real},    {"fBikou", 345, 30, E::Text},
                      {"fRitsu1", 375, 2, E::Int16},  {"fRitsu2", 377, 2, E::Int16},
                      {"fKake1", 379, 1, E::Int8},    {"fTanStr", 380, 12, E::Text},
                      {"fKinStr", 392, 12, E::Text},  {"fHikCD", 404, 2, E::Int16},
                      {"fHatCD", 406, 2, E::Int16},   {"fSouTan", 408, 8, E::Real},
                      {"fSouKin", 416, 8, E::Real},   {"fDate", 424, 8, E::DateTime, SetIfNonZero},
                      {"fMKake3", 432, 8, E::Real},   {"fMKake4", 440, 8, E::Real},
                      {"fMKake5", 448, 8, E::Real},   {"fTiiki", 456, 20, E::Text},
                      {"fHokyu", 476, 8, E::Real},    {"fBikou2", 484, 30, E::Text},
                      {"fKaMei0", 514, 32, E::Text},  {"fKaMei1", 546, 32, E::Text},
                      {"fKaMei2", 578, 32, E::Text},  {"fKaMei3", 610, 32, E::Text},
                      {"fKaMei4", 642, 32, E::Text},  {"fKaMei5", 674, 32, E::Text},
                      {"fExpCD1", 706, 32, E::Text},  {"fExpCD2", 738, 18, E::Text},
                      {"fTeiTan", 756, 8, E::Real},   {"fTeiKin", 764, 8, E::Real},
                      {"fRouTan", 772, 8, E::Real},   {"fRouGen", 780, 8, E::Real},
                      {"fBuKin", 788, 8, E::Real},    {"fBuGen", 796, 8, E::Real},
                      {"fEKei3", 804, 8, E::Real},    {"fEGen3", 812, 8, E::Real},
                      {"fEKei4", 820, 8, E::Real},    {"fEGen4", 828, 8, E::Real},
                      {"fHinSu", 836, 8, E::Real}}),
        // rtLevel: three slots, each field an array of three
        RecordLayout(LevelSchema(), 3,
                     {{"fKouNo", 1, 2, E::Int16},    {"fFLG", 7, 1, E::Int8},
                      {"fOKouNo", 10, 2, E::Int16},  {"fTKin", 16, 8, E::Real},
                      {"fTGen", 40, 8, E::Real},     {"fTZai", 64, 8, E::Real},
                      {"fTZGen", 88, 8, E::Real},    {"fTRou", 112, 8, E::Real},
                      {"fTRGen", 136, 8, E::Real},   {"fTKei", 160, 8, E::Real},
                      {"fTKGen", 184, 8, E::Real},   {"fTEKei", 208, 8, E::Real},
                      {"fTEGen", 232, 8, E::Real},   {"fTEKei1", 256, 8, E::Real},
                      {"fTEGen1", 280, 8, E::Real},  {"fTEKei2", 304, 8, E::Real},
                      {"fTEGen2", 328, 8, E::Real},  {"fTKake1", 352, 8, E::Real},
                      {"fTKake2", 376, 8, E::Real},  {"fTZei", 400, 8, E::Real},
                      {"fPNo", 424, 2, E::Int16},    {"fRouTan", 430, 8, E::Real},
                      {"fRouGen", 454, 8, E::Real},  {"fLayout", 478, 2, E::Int16},
                      {"fTSouKin", 484, 8, E::Real}, {"fTNyukin", 508, 8, E::Real},
                      {"fTKakeF1", 532, 8, E::Real}, {"fTKakeF2", 556, 8, E::Real},
                      {"fTTeiKin", 580, 8, E::Real}, {"fPrtFlg", 604, 1, E::Int8},
                      {"fTEKei3", 607, 8, E::Real},  {"fTEGen3", 631, 8, E::Real},
                      {"fTEKei4", 655, 8, E::Real},  {"fTEGen4", 679, 8, E::Real}}),
        // rtGridColumns: seventeen slots
        RecordLayout(GridSchema(), 17,
                     {{"fPHyo", 1, 1, E::Int8},
                      {"fFldName", 18, 8, E::Text},
                      {"fWidth", 154, 2, E::Int16},
                      {"fRead", 188, 1, E::Flag},
                      {"fCColor", 205, 4, E::Int32, BackupOnly},
                      {"fFColor", 273, 4, E::Int32, BackupOnly},
                      {"fTAlign", 341, 1, E::Int8}}),
        // rtLineUrl: entries A and B
        RecordLayout(LineUrlSchema(), 2,
                     {{"fKouNo", 1, 2, E::Int16},
                      {"fGyoNo", 5, 2, E::Int16},
                      {"FieldName", 9, 13, E::TextZ},
                      {"Value", 35, 129, E::TextZ}}),
        MemoLayout {1, 2, 344, 458},
        ChunkLayout {},
        {QStringLiteral(".rp6"), QStringLiteral(".rp5"), QStringLiteral(".rp4"),
         QStringLiteral(".rp2"), QStringLiteral(".zrp")},
    };
}

} // namespace

const EstimateFormat &Zk7Format()
{
    // Built on the first call, not at program start, so the older formats can call this while
    // building their own, whatever order the source files are initialized in. The language makes
    // that first call safe against a second thread, which matters because the backup thread asks
    // for the format as well.
    static const EstimateFormat f = makeZk7();
    return f;
}

// Both ways of undoing are given this one list, the kept rows as well as the snapshot file, so
// that they treat the same cover fields. A new amount on the cover has to be added here to take
// part in either.
const QStringList &UndoRestoredCoverFields()
{
    static const QStringList fields {
        "fSouKin", "fNyukin", "fBuKin2", "fBuGen2", "fTeiKin", "fKin",  "fGenka",
        "fZai",    "fZGen",   "fRKin",   "fRGen",   "fKKin",   "fKGen", "fTa0Kin",
        "fTa0Gen", "fTa1Kin", "fTa1Gen", "fTa2Kin", "fTa2Gen", "fZei",  "fBuKin",
        "fBuGen",  "fTa3Kin", "fTa3Gen", "fTa4Kin", "fTa4Gen"};
    return fields;
}

namespace {

// Returned instead of thrown, so that the throw stands visibly at the caller. It names the key,
// the cover's table and the folder that the alias leads to.
DbError missingCover(const TFrmDbm &dbm, const QString &key)
{
    return DbError(QStringLiteral("見積書 %1 の表紙がありません。").arg(key), CoverSchema().table(),
                   AliasDir(dbm, ZMROINI7.toString()));
}

// Turns the empty result of a key without a cover into an exception, so that callers can use the
// estimate without testing it.
TableEstimate estimateOf(TFrmDbm &dbm, const QString &key, bool gridAndMemo)
{
    std::optional<TableEstimate> d = FetchEstimate(dbm, key, gridAndMemo);
    if (!d)
        throw missingCover(dbm, key);
    // The explicit move is needed: *d is not a local variable by name, so a plain return would
    // copy all rows of the estimate.
    return std::move(*d);
}

} // namespace

int LoadEstimateFile(TFrmDbm &dbm, const QString &fileName, const QString &key,
                     EstimateWindowState *loaded, QStringList *warnings, OpeningNotes *notes)
{
    return LoadEstimate(dbm, Zk7Format(), fileName, key, loaded, warnings, notes);
}

// The file is written under a work name first. An exception while fetching or writing skips
// replace(), so the file of that name is exchanged only after a complete write.
void SaveEstimateFile(TFrmDbm &dbm, const QString &fileName, const QString &key,
                      const EstimateWindowState &window)
{
    SaveEstimateWorkFile(dbm, fileName, key, window)->replace();
}

// Leaves the last step, replace(), to the caller, who can do other work between writing the file
// and putting it in place.
std::unique_ptr<filewrite::WorkFile> SaveEstimateWorkFile(TFrmDbm &dbm, const QString &fileName,
                                                          const QString &key,
                                                          const EstimateWindowState &window)
{
    TableEstimate d = estimateOf(dbm, key, true);
    // The window's state does not come from the tables, so it is laid over the fetched estimate
    // before writing. The grid columns stay those of the tables here, unlike in a backup.
    d.window = window;
    const QString repDir = IniFile(AppFolders::iniFilePath())
                               .readString(QStringLiteral("Path"), QStringLiteral("RepDir"));
    return WriteEstimateWorkFile(fileName, d, Zk7Format(),
                                 {WriteKind::Saved, withTrailingSeparator(repDir)});
}

namespace {

QString backupPath(const EstimateWindowContext &window)
{
    // No separator is added between the two parts. The resulting string is also the key under
    // which a running backup is found again, so both ways of backing up must build it here.
    return BackupDir + BackupFileName(window.backupName);
}

// Nothing is backed up for a backup name beginning with "~=" or without a backup folder.
bool backedUp(const EstimateWindowContext &window)
{
    return !window.backupName.startsWith(QLatin1String("~=")) && !BackupDir.isEmpty();
}

// The estimate as its backup holds it: the window's state, and the columns as the grid shows
// them, under the layout kind the window shows: a backup read back puts them where they came
// from.
void asTheWindowShowsIt(TableEstimate &d, const QString &key, const EstimateWindowContext &window)
{
    d.window = window.state;
    // Starts from an empty set, so that the stored columns of every layout kind give way to those
    // the window shows.
    d.gridColumns = TableRows(GridSchema());
    for (const LineGridColumn &c : window.gridColumns) {
        EstimateRow row = GridRowOf(c);
        row.setValue(u"fMisNo", key);
        row.setValue(u"fPHyo", window.state.layoutKind);
        // Taken before the row is appended, so the numbers run from 1: the first column finds size
        // 0 and gets 1, the second gets 2.
        row.setValue(u"fNo", int(d.gridColumns.size()) + 1);
        d.gridColumns.append(row);
    }
}

// Ready once the last backup written behind the caller into the file has ended, put in place or
// failed, by the file: a backup of that file written at once waits for it, so that the older
// one can never be renamed over it. The backups of other estimates are not waited for.
std::map<QString, std::shared_future<void>> backupsBehind;

} // namespace

// Writes the backup before returning. It does nothing when backups are off for this window or no
// estimate is found for the key, so a return without an exception does not prove that a file was
// written.
void BackupEstimate(TFrmDbm &dbm, const QString &key, const EstimateWindowContext &window)
{
    if (!backedUp(window))
        return;
    const QString path = backupPath(window);
    if (const auto behind = backupsBehind.find(path); behind != backupsBehind.end()) {
        // Copied out of the map first, because erasing the entry destroys the future it holds.
        const std::shared_future<void> placed = behind->second;
        backupsBehind.erase(behind);
        // wait() and not get(): only the end of the older backup matters here. Whether that one
        // failed is told by its own BackupInFlight::wait().
        placed.wait();
    }
    TableEstimate *d = KeptEstimate(dbm, key, true);
    if (!d)
        return;
    asTheWindowShowsIt(*d, key, window);
    WriteEstimateFile(path, *d, Zk7Format(), {WriteKind::Backup, {}});
}

// Registers the file as being written, then starts the thread that writes it. The thread uses
// file_ through a bare pointer, so this object has to outlive it, which the destructor sees to.
// The lent estimate and the callback move into the thread's function and belong to it from then
// on.
BackupInFlight::BackupInFlight(std::unique_ptr<LentEstimate> data,
                               std::unique_ptr<SafeFileWriter> file, const QString &fileName,
                               std::function<void()> finished)
    : file_(std::move(file))
{
    std::promise<void> placed;
    // Drops the entries whose backup has ended, so the map does not grow by one path for each
    // estimate ever backed up. Waiting zero seconds only asks for the state and does not block.
    std::erase_if(backupsBehind, [](const auto &behind) {
        return behind.second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // Entered before the thread starts, so that a backup of the same file requested right after
    // this constructor already finds something to wait for. The thread itself never touches the
    // map; it only fulfils the promise.
    backupsBehind[fileName] = placed.get_future().share();
    done_ = std::async(std::launch::async,
                       [lent = std::move(data), f = file_.get(), placed = std::move(placed),
                        finished = std::move(finished)]() mutable {
                           // Told last, whatever happened: the caller's thread may be waiting for
                           // either.
                           const auto ended = qScopeGuard([&] {
                               // This guard belongs to the outer scope, so it runs after commit(),
                               // or while an exception leaves the function. The promise comes
                               // before the callback, so whoever is woken by the callback finds
                               // the file released.
                               placed.set_value();
                               // Runs on the backup thread, while done() may still be false,
                               // because done_ becomes ready only once the whole function has
                               // returned. The callback must not throw, since that would end the
                               // program from inside the guard, and must not wait for or destroy
                               // this object, which would be the thread waiting for itself.
                               if (finished)
                                   finished();
                           });
                           {
                               // The inner scope gives the estimate back as soon as its records
                               // have been handed to the writer, or writing them has failed,
                               // without holding it through commit().
                               const auto returned = qScopeGuard([&] { lent.reset(); });
                               lent->readBehind();
                               WriteEstimateRecords(
                                   lent->data(), Zk7Format(), {WriteKind::Backup, {}},
                                   [f](QByteArrayView records) { f->write(records); });
                           }
                           // Reached only when all records were written. An exception before or in
                           // it is stored in done_ and thrown again by wait().
                           f->commit();
                       });
}

BackupInFlight::~BackupInFlight()
{
    // Waits without get(), because a stored exception must not leave a destructor. A caller who
    // wants to hear of a failure has to call wait() first.
    if (done_.valid())
        done_.wait();
}

// True as well for a backup that failed, and after wait() has taken the result; it says that the
// thread has ended, not that the file is there.
bool BackupInFlight::done() const
{
    return !done_.valid() || done_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void BackupInFlight::wait()
{
    // get() throws the exception of a failed backup on the caller's thread and empties done_. A
    // second call therefore returns at once and does not report the failure again.
    if (done_.valid())
        done_.get();
}

// Returns null when there is nothing to back up, and finished is then never called: a caller
// counting on the callback has to test the result.
std::unique_ptr<BackupInFlight> StartBackupEstimate(TFrmDbm &dbm, const QString &key,
                                                    const EstimateWindowContext &window,
                                                    std::function<void()> finished)
{
    if (!backedUp(window))
        return nullptr;
    std::unique_ptr<LentEstimate> lent = LendKeptEstimate(dbm, key, true);
    if (!lent)
        return nullptr;
    // Done on the caller's thread, before the second one exists, so the window's data need not
    // outlive this call and the two threads do not share them.
    asTheWindowShowsIt(lent->data(), key, window);
    const QString path = backupPath(window);
    // Created here and not in the thread, so an exception from opening it reaches the caller
    // directly and no backup is registered.
    auto file = std::make_unique<SafeFileWriter>(path);
    return std::make_unique<BackupInFlight>(std::move(lent), std::move(file), path,
                                            std::move(finished));
}

QString UndoSnapshotPath(const TFrmDbm &dbm, int n)
{
    const QString folder = AliasDir(dbm, ZMROINI7.toString());
    // Without this test the name alone would remain, and the snapshot would go to the program's
    // current directory.
    if (folder.isEmpty())
        throw DbError(QStringLiteral("作業ﾌｫﾙﾀﾞが見つかりません。"));
    // The number follows two fixed zeros: 1 gives temp001.dat and 2 gives temp002.dat.
    return folder + QStringLiteral("temp00%1.dat").arg(n);
}

void CopyUndoSnapshot(const TFrmDbm &dbm, int from, int to)
{
    const QString source = UndoSnapshotPath(dbm, from);
    const QString target = UndoSnapshotPath(dbm, to);
    // Needed for both ways below, as neither link() nor QFile::copy() replaces an existing file.
    // The two numbers must differ, or this would delete the source.
    QFile::remove(target);
    // A snapshot is only ever replaced by a rename, never rewritten in place, so a second
    // name for the same file serves as a copy; a folder without hard links gets a copy.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        QFile::copy(source, target);
}

namespace {

// The kept rows of the one undo, while it is kept rows (KeepUndoRows).
struct UndoRows {
    QString key;
    // Null when there are no kept rows; UndoEstimate then works with the snapshot files.
    std::unique_ptr<RowUndo> rows;
};
UndoRows undoRows;
// The undo the user had, while a run that may be refused keeps its own.
UndoRows asideRows;

// Makes rows the current undo for the key and destroys the one held before. The stop condition
// reads the global UndoAvailable each time it is asked, so clearing that flag later also ends the
// keeping.
void keepUndo(const QString &key, std::unique_ptr<RowUndo> rows)
{
    rows->stopWhen([] { return !UndoAvailable; });
    undoRows = {key, std::move(rows)};
}

} // namespace

void KeepUndoRows(TFrmDbm &dbm, const QString &key)
{
    // Lets the previous keeper go before the new one starts, and not just when keepUndo assigns
    // over it.
    undoRows = {};
    keepUndo(key, KeepEstimateRows(dbm, key, UndoRestoredCoverFields()));
}

void KeepUndoRowsOfRun(TFrmDbm &dbm, const QString &key)
{
    // Sets the user's undo aside instead of dropping it. EndUndoOfRun has to follow: it either
    // brings this one back or gives it up.
    asideRows = std::exchange(undoRows, {});
    // A bare pointer into asideRows, handed to the new keeper, so asideRows must not be changed
    // while the run goes on. An undo that is already lost is left out, like one that does not
    // exist.
    RowUndo *under = asideRows.rows && !asideRows.rows->lost() ? asideRows.rows.get() : nullptr;
    keepUndo(key, KeepEstimateRows(dbm, key, UndoRestoredCoverFields(), under));
}

// Ends what KeepUndoRowsOfRun began. After a refused run the user's earlier undo is current again,
// even if that means none; otherwise the run's own rows remain as the undo.
void EndUndoOfRun(bool refused)
{
    if (refused)
        undoRows = std::exchange(asideRows, {}); // the run's keeper goes, the other keeps alone
    asideRows = {};
}

// Rows kept for another estimate stay. Once dropped, the next UndoEstimate for this key uses the
// snapshot files.
void DropUndoRows(const QString &key)
{
    if (undoRows.key == key)
        undoRows = {};
}

void UndoEstimate(TFrmDbm &dbm, const QString &key)
{
    if (undoRows.rows && undoRows.key == key) {
        // Rows that are lost cannot be put back, so nothing is changed; there is no falling back
        // to the snapshot files either.
        if (undoRows.rows->lost())
            return;
        // Putting the rows back yields a new keeper holding what they replaced, and that becomes
        // the undo. The old keeper is still read during the call and goes only when keepUndo
        // assigns the new one.
        keepUndo(key, PutBackEstimateRows(dbm, *undoRows.rows, key));
        return;
    }
    // The order makes undo reversible. With state A in snapshot 1 and B in the tables, B is saved
    // as 2, A is restored from 1, then 2 takes the place of 1; the next undo brings B back.
    // Snapshot 1 is replaced last, so an exception while restoring leaves it as it was.
    SaveUndoSnapshot(dbm, 2, key);
    RestoreUndoSnapshot(dbm, key);
    CopyUndoSnapshot(dbm, 2, 1);
}

void SaveUndoSnapshot(TFrmDbm &dbm, int n, const QString &key)
{
    // Snapshot 1 is the one an undo reads, so saving it makes the files the current undo; kept
    // rows would otherwise be preferred by UndoEstimate. Snapshot 2 is only the intermediate step
    // there and leaves them alone.
    if (n == 1)
        undoRows = {};
    const TableEstimate *d = KeptEstimate(dbm, key, false);
    // A missing estimate is an error here, while a backup passes over it silently.
    if (!d)
        throw missingCover(dbm, key);
    WriteEstimateFile(UndoSnapshotPath(dbm, n), *d, Zk7Format(), {WriteKind::UndoSnapshot, {}});
}

void RestoreUndoSnapshot(TFrmDbm &dbm, const QString &key)
{
    RestoreEstimateSnapshot(dbm, Zk7Format(), UndoSnapshotPath(dbm, 1), key,
                            UndoRestoredCoverFields());
}

namespace {

// The extension in lower case with its dot, so "A.ZK6" gives ".zk6"; empty when the name has none.
QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash
        = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // A dot counts only behind the last separator of either kind: in "a.b/file" the dot is at 1
    // and the slash at 3, giving an empty result. Without dot or separator both are -1, which
    // gives the same.
    return dot > slash ? fileName.mid(dot).toLower() : QString();
}

} // namespace

// Null means that no earlier format is meant, which includes .zk7 itself and also .zka and .zxe,
// which are read like version 3 but have no writer. Calls through the result must pass the confirm
// argument, since default arguments belong to the functions named here and not to the returned
// writer.
EstimateFileWriter EarlierFormatWriterFor(const QString &fileName)
{
    const QString ext = extensionOf(fileName);
    if (ext == QLatin1String(".zk6"))
        return SaveEstimateFileV6;
    if (ext == QLatin1String(".zk5"))
        return SaveEstimateFileV5;
    if (ext == QLatin1String(".zk4"))
        return SaveEstimateFileV4;
    if (ext == QLatin1String(".zk3"))
        return SaveEstimateFileV3;
    return nullptr;
}

// Extends the choice above by the sibling formats, which EarlierFormatWriterFor alone does not
// offer. Null again stands for an extension without a writer, so the caller has to test it before
// calling.
EstimateFileWriter ConversionWriterFor(const QString &fileName)
{
    if (EstimateFileWriter writer = EarlierFormatWriterFor(fileName))
        return writer;
    const QString ext = extensionOf(fileName);
    if (ext == QLatin1String(".zq2"))
        return SaveSiblingFileV2;
    if (ext == QLatin1String(".zq1"))
        return SaveSiblingFileV1;
    if (ext == QLatin1String(".zw1"))
        return SaveLightSiblingFile;
    return nullptr;
}

} // namespace zmio
