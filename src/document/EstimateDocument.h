#pragma once

#include "document/EstimatePrompts.h"
#include "document/EstimateView.h"
#include "document/LinePrices.h"
#include "files/ZMio.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/sys/FileStamp.h"
#include "platform/sys/FileWrite.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TFrmDbm;
namespace zmio {
class BackupInFlight;
}

// One open estimate without its window: the key fMisNo of every row it owns in the work
// tables, its four tables on those rows and their storage (what is stored with a line, a
// level row or the cover, and what follows it up to the cover), its file (opening, saving,
// whether it changed since it was read or saved), its undo, its automatic backup and its
// recalculation, all on the data module handed in. It shows nothing itself: opening and
// saving ask the user through the prompts they are given, the line storage and what a file
// or a backup carries of the window through its view (EstimateView), and it tells its views
// what it stored by its signals. What a post of its tables decides to tell (its signals, a
// refusal's box, the backup) or to write elsewhere is told and written once the post has
// ended, committed or rolled back: nothing of it runs while the post's rows are uncommitted.
class EstimateDocument : public QObject {
    Q_OBJECT
public:
    EstimateDocument(TFrmDbm &dataModule, const QString &key);
    ~EstimateDocument() override;
    EstimateDocument(const EstimateDocument &) = delete;
    EstimateDocument &operator=(const EstimateDocument &) = delete;

    QString Key() const { return key_; }
    TFrmDbm &DataModule() const { return dbm_; }
    // The window the document asks; none (the default) asks nothing.
    void SetView(EstimateView *view) { view_ = view; }

    Table TblKen; // the cover row
    Table TblKbn; // the level rows
    Table TblMei; // the lines (ranged on the shown level by the window)
    Table TblMem; // the memo pages, detail of DsrKen on fMisNo
    DataSource DsrKen;
    DataSource DsrMei;
    DataSource DsrMem;

    // Opens the four tables on the estimate's rows.
    void Open();
    // The lines table on the lines of a level (the one the window shows): a line stored into
    // it belongs to that level.
    void ShowLines(int level);
    int LinesLevel() const { return linesLevel_; }
    // Closes the tables and drops the rows kept for an undo (the rows themselves stay).
    void Close();
    // Deletes every row the estimate owns in the work tables (the window is gone).
    void DeleteRows();
    // Reads the cover, levels and lines again after the engine wrote them.
    void Refresh();
    // The estimate's top level (0) as a row of the level table.
    void AppendRootLevel();
    // Reads the cover again (while open) after the engine wrote it.
    void RefreshCover();
    // Reads the cover, the level rows and the memo pages again after a new estimate's rows
    // were written, standing on the cover and the top level.
    void ReadAfresh();
    // The rows the work tables hold under another key (an estimate read from a file under a
    // key of its own) become this estimate's, its cover's file path emptied, in one
    // transaction; then read afresh. The estimate, without a file of its own, is changed.
    void TakeRowsOf(const QString &rowsKey);
    // The cover row is there: the estimate was read or made.
    bool HasCover();
    // The memo page the estimate opens on: 1 for the second, else 0.
    int OpeningMemoPage();
    // Posts what is being edited: the cover, the current line and the level row.
    void PostEdits();
    // A cover being edited posted while its controls wait (the engine is about to compute
    // from the stored cover); storageRules false: as the user left it, without the rules of
    // its storage (the recalculation a new tax rate offers).
    void PostCoverQuietly(bool storageRules = true);
    // A text field of the cover as it holds it.
    QString CoverText(const char *field);
    // The level of the current line, or `shownLevel` when the shown level has no lines.
    int CurrentLineLevel(int shownLevel);

    // ---- Levels ----------------------------------------------------------------------
    // The level-row line that leads to the level (its name and totals), as stored; none for
    // the top level or a level that no line leads to.
    Table *LevelRowLine(int level);
    // The level has its level record or a level-row line: an undo may have taken both away.
    bool LevelExists(int level);

    // ---- Changes -------------------------------------------------------------------------
    // Changed since it was read or last saved: some row of the estimate was stored since, by
    // whatever road (a line, the cover or a level row stored through the tables, a step of
    // the document, a tool), or the estimate was made without a file of its own (a copy, a
    // carry-over, the rows of another estimate taken over). Every change also has the
    // automatic backup written once the user pauses (ScheduleBackup).
    // What opening, saving and printing write, a refused or cancelled step and the undo
    // snapshot change nothing.
    // A record of its tables being edited with a change (a line, the cover or a memo page
    // still being entered, also in the view's controls) counts as a change already, so that
    // closing asks about it and saving and sending take it.
    bool IsModified();
    // The estimate counts as unchanged (its window goes without asking): a window whose
    // estimate could not be made, a test.
    void ForgetChanges() { modified_ = false; }
    // What the file keeps of the window changed (a memo page's title): the estimate changed.
    void ViewChanged();
    // While it lasts, what the tables store is no change of the estimate, only a note of it
    // (a print notes its date and the slot it used on the cover): not marked, not backed up.
    class Unmarked {
    public:
        explicit Unmarked(EstimateDocument &document) : document_(document)
        {
            ++document_.unmarked_;
        }
        ~Unmarked() { --document_.unmarked_; }
        Unmarked(const Unmarked &) = delete;
        Unmarked &operator=(const Unmarked &) = delete;

    private:
        EstimateDocument &document_;
    };
    // While it lasts, the lines' controls wait and a line stored through the lines table is
    // neither carried up nor told: a step that rewrites many lines carries their level up
    // itself, once. The controls show the lines again when it ends, also after an error.
    class Quiet {
    public:
        explicit Quiet(EstimateDocument &document);
        ~Quiet();
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;

    private:
        EstimateDocument &document_;
    };
    // While it lasts, the figures put into the line being edited are taken as they are: its
    // amounts and factor products do not follow them (a level row or a special line filled
    // from elsewhere, whose figures are no entry of the user's).
    class FiguresAsGiven {
    public:
        explicit FiguresAsGiven(EstimateDocument &document) : document_(document)
        {
            ++document_.figuresAsGiven_;
        }
        ~FiguresAsGiven() { --document_.figuresAsGiven_; }
        FiguresAsGiven(const FiguresAsGiven &) = delete;
        FiguresAsGiven &operator=(const FiguresAsGiven &) = delete;

    private:
        EstimateDocument &document_;
    };
    // The name the automatic backup is kept under ("~=" + it + ".zk7"); one beginning with
    // "~=" is never backed up.
    QString BackupName() const { return backupName_; }
    void SetBackupName(const QString &name) { backupName_ = name; }
    // The estimate's file, its whole path: empty for an estimate never saved. The cover's
    // fPass holds no more than the file format keeps of it (255 characters).
    const QString &FilePath() const { return filePath_; }
    void SetFilePath(const QString &path) { filePath_ = path; }
    // The estimate's file as it was read or last saved: a save asks before it writes over a
    // file that someone else has changed since.
    const FileStamp &FileOnDisk() const { return fileOnDisk_; }
    void SetFileOnDisk(const FileStamp &stamp) { fileOnDisk_ = stamp; }

    // ---- Opening -------------------------------------------------------------------
    enum class OpenMode {
        Normal, // the file becomes the estimate's own
        CommandLine, // commandPath becomes its file; recalculated whole and marked modified
        Untitled, // no file path (copies and carry-over)
    };
    // What of an opened file only the window shows.
    struct OpenedFile {
        int version = 0; // the file's format version; 0 for the character-mode files
        zmio::EstimateWindowState loaded; // level tree, layout kind, memo captions, columns
    };
    // Before an estimate file is opened: a missing estimate that an interrupted save left
    // whole under a "~=" name is brought back once the user agrees; "~=" files beside an
    // estimate that is there are not ours to touch.
    static void OfferLeftover(const QString &fileName, EstimatePrompts &prompts);
    // Reads the file, of any format the program opens, into the estimate's rows: the
    // reader's warnings shown (the values changed in reading and the figures of price-text
    // lines an earlier version left, in one), the repairs of earlier formats made, the file path,
    // the cover's fPass and the stamp set by the mode, and the estimate recalculated when its cover
    // asks so or on the command line. A file refused (a version this program does not take, a
    // damaged file) leaves no row behind and answers none, after its message; any other failure
    // leaves no row either and is thrown.
    std::optional<OpenedFile> OpenFile(const QString &fileName, OpenMode mode,
                                       const QString &commandPath, EstimatePrompts &prompts);
    // Ends an opening once the window shows the estimate: the command line's mode and values
    // changed in opening make it one with changes, and a tax rate other than the settings'
    // current one is offered to change.
    void FinishOpening(OpenMode mode, EstimatePrompts &prompts);

    // ---- Saving ----------------------------------------------------------------------
    enum class SaveResult {
        Saved,
        ReadOnly, // the target is read-only: refused with its message, nothing written
        Cancelled, // a choice of the user (the file-name dialog, or not writing over
                   // another's change of the file)
        Failed, // a step failed after its message
    };
    // 上書き保存 into the estimate's own file and 名前を付けて保存 into target: the cover's
    // dates, what is pending in the tables posted, a read-only target refused, and the
    // target replaced safely (ReplaceSafely). Only a whole save clears the modified mark;
    // after 名前を付けて保存 the target is the estimate's file. A failure the prompts were
    // not told of is thrown.
    SaveResult Save(EstimatePrompts &prompts);
    SaveResult SaveAs(const QString &target, EstimatePrompts &prompts);
    // The line, level or memo being edited posted (a new line without a code given up), as
    // every writer of the estimate's file reads only what is posted.
    void PostPending();
    // The writer of a save's work file (complete, not yet in place): the estimate-file
    // writer unless replaced.
    using WorkFileWriter = std::function<std::unique_ptr<filewrite::WorkFile>(
        const QString &target, const QString &key, const zmio::EstimateWindowState &window)>;
    // The steps of the target's replacement, each reached once the one before is on disk;
    // tests stop or inspect a save there.
    enum class SaveStep {
        WorkFileWritten, // the new file complete under its work name
        FormerVersionLinked, // the former version also under "~=変更前_" + name
        FormerVersionTrashed, // that name moved to the trash
        Replaced, // the work file renamed over the target, the folder flushed
    };

    // ---- The test seam -----------------------------------------------------------------
    // What tests replace or watch in every document: the writer of a save's work file (none:
    // the estimate-file writer), the steps of a save's replacement, the move of the former
    // version to the trash (none: the view's MoveToTrash, or the desktop's trash without a
    // view; false when the file is still there), and the pause after the last change before
    // the automatic backup is written (0: at once).
    struct TestSeam {
        WorkFileWriter writeWorkFile;
        std::function<void(SaveStep)> saveStepReached;
        std::function<bool(const QString &path)> moveToTrash;
        int backupDelayMs = 1500;
    };
    static TestSeam Seam;

    // ---- Undo ------------------------------------------------------------------------
    // The whole estimate as undo snapshot 1, copied over snapshot 2; an undo is available.
    void TakeUndoSnapshot();
    // The undo of a change that writes few rows: the rows kept as each is first written.
    void TakeUndoRows();
    // Puts back what the last snapshot or the kept rows hold and re-reads the tables; what
    // the undo replaced becomes the next undo (a second undo redoes).
    void Undo();

    // ---- Tool runs -------------------------------------------------------------------
    // A tool over the lines gets `beforeChange`, which it runs once just before its first
    // write: the rows it writes from then on are kept for the undo, so that a run costs what
    // it changes. It runs quietly (Quiet) and the tables are read again after it. True when
    // the tool changed something; the estimate is then changed. A tool that throws (its run
    // refused and rolled back) leaves the undo the user had and the changed mark as they were.
    using Tool = std::function<void(const std::function<void()> &beforeChange)>;
    bool RunTool(const Tool &tool);
    // A step that rewrites much of the estimate through the data module (the amount setting,
    // an item of the material summary changed in every line, a name replaced in many lines),
    // undoable when `undo`: quietly, the tables read again afterwards, and the estimate changed
    // when the step wrote any of its rows. A step that throws changed nothing that stays: the
    // undo the user had and the changed mark are as they were.
    void Rewrite(const std::function<void()> &step, bool undo = true);

    // ---- Line commands -----------------------------------------------------------------
    // The lines of the clipboard tables pasted into the level before line `at`, undoably;
    // false, with nothing changed and the undo the user had kept, when the engine refuses
    // them (too many levels or lines).
    bool PasteLines(int level, int at);
    // The lines of the level by their numbers as they are now deleted, undoably: the lines
    // after them and the sum ranges close up, and the totals follow.
    void DeleteLines(int level, const std::vector<int> &rows);
    // The lines of no quantity (byQuantity) or no price (byPrice) deleted from the level and
    // the levels its level rows stand for, sum lines shrunk with them (a sum line left with
    // no line goes), then every total from the top level. False when a level row could not
    // be found again (its level's deletion stopped there; the others went on).
    bool DeleteZeroLines(int level, bool byQuantity, bool byPrice);
    // The print flag of a level and every level below it (0 prints, 1 not); of every level
    // for PrintEveryLevel.
    void SetLevelPrinted(int level, int flag);
    void PrintEveryLevel();

    // ---- The automatic backup --------------------------------------------------------
    // What of the window a backup carries (level tree, layout kind, memo captions, grid
    // columns: the view's) under the document's backup name.
    zmio::EstimateWindowContext BackupContext() const;
    // Takes the backup now: the estimate as it is at this moment (what of it is read behind is
    // read from a snapshot of this moment), which a thread of its own encodes, writes, flushes
    // and puts in place while the window goes on (zmio::StartBackupEstimate). While one is
    // still being written the next one waits,
    // pending, and starts from the rows as they are when that one has ended (BackupDue).
    // While a write on the work folder has not ended (a post's transaction open, a box it
    // raised showing) nothing is read: the backup stays pending, and is taken once the post
    // has ended or the pause has passed again. Throws what reading the estimate throws, and
    // what a finished backup failed with.
    void Backup();
    // After a change: coalesced and written once the user pauses (Seam.backupDelayMs after
    // the last call), or at FlushBackup (the grid leaves the line, the window closes or
    // loses the activation).
    void ScheduleBackup();
    // Starts the pending backup; throws what a finished one failed with (its IoError).
    void FlushBackup();
    // The same, and waits until the backup is in place: the window closes only then. While a
    // write on the work folder has not ended it leaves the backup pending (WhenWritten), or,
    // as the window closes (Closing), takes it of the estimate as committed.
    enum class BackupEnd { WhenWritten, Closing };
    void FinishBackup(BackupEnd end = BackupEnd::WhenWritten);
    bool BackupPending() const { return backupPending_; }

    // ---- Storing lines -----------------------------------------------------------------
    // A line posted through TblMei (typed, filled by a command, a special line, a member of
    // a set) is stored whole with what follows from it, in one transaction: completed (its
    // key, its empty figures 0), a level row given up or taken up relinking its level, the
    // line numbered where it was inserted (the rows and sum ranges after it moving down,
    // whatever number a command gave it), the level's totals carried up to the cover, and a
    // level row's level begun with its name line. A total too large for its field anywhere up
    // the tree refuses the line with all of it, the record left as it was, still being typed.
    // A line inserted without a code is given up; a line of a level that has gone is refused.
    // Once the post has ended: what the view writes elsewhere for a line that stands (ｵｰﾄﾏｽﾀ,
    // EstimateView::LineAboutToBeStored), then what is stored is told (LevelsRelinked,
    // LineStored, then LevelStarted for a level row); a refused line's reason is shown
    // (EstimateView::LineRefused), a line given up told (LineGivenUp).
    struct StoredLine {
        int level = 0;
        int row = 0; // its number, an inserted line's after its numbering
        int code = 0; // its code as a number (0 for none)
        bool inserted = false;
        // The rows of the lines table the roll-up wrote besides the line (rowids), for a
        // changed line that is no level row; none where that is not known.
        std::optional<std::vector<qint64>> written;
    };

    // The steps of that storage, also for a line stored by other means. CarryLineUp: a line
    // just stored into the level, `row` its number, or 0 for a line inserted, which takes the
    // number `insertAt`; returns the line's number. RelinkLevelRow: before the line being
    // edited in TblMei is stored into the level with the code `code`; true when the level
    // tree changed. StartLevel: after a level row was stored, the level it leads to begins
    // with its name line, as the settings choose; true when the level has its first line.
    int CarryLineUp(int level, int row, int insertAt);
    bool RelinkLevelRow(int level, int code);
    bool StartLevel(int levelCode, const QString &name);

    // The lines as stored, on their primary index without a range (not as the line being
    // edited in TblMei holds them), through a cursor of the document's own.
    Table &StoredLines();
    // The level the lines show takes `added` more lines: false, after the view has told the
    // user (EstimateView::LevelFull), when the level would hold more than it may. A line is
    // inserted into TblMei only where it takes one.
    bool LevelTakesLines(int added);

    // ---- Set items -------------------------------------------------------------------
    struct SetMember {
        int code = 0;
        double perSet = 0; // the quantity one set holds
    };
    // The members of the set item in the item master in use, in set order; a member that
    // is no longer an item is left out.
    std::vector<SetMember> SetMembers(int setCode);
    // The set's members take the place of the line being edited in TblMei, of the level
    // the lines show: a line being inserted (at the row it stands at) or the stored one it
    // edits. Undoably, the rows after it and their sum ranges move down to make room, each
    // member is stored with its quantity for `sets` sets (a lump-sum member, unit
    // 式, keeps quantity 1 and takes the sets into its prices), quietly, and the level's
    // totals are carried up once. `complete` puts a member's code into the line and
    // completes it from the item master as typing the code would. Returns the last member's
    // row; 0 when there are no members (the line is given up, nothing stored). The caller
    // refuses a set that would take the level past its lines first; a member whose figures its
    // line refuses refuses the whole expansion (CommandRefusal), which writes nothing and
    // takes no undo.
    int ExpandSet(double sets, const std::vector<SetMember> &members,
                  const std::function<void(int code)> &complete);

    // ---- Recalculation ---------------------------------------------------------------
    // Every line and level total from the top level, and the tables read again. taxMode 3
    // takes each price back from its tax-included price; compositeOption 1 to 3 first
    // recomputes composite prices. Undoable when `undo`; a recalculation refused (a figure
    // beyond its field) leaves the estimate, the undo the user had and the changed mark as
    // they were.
    void RecalculateAll(int taxMode, int compositeOption, bool undo = false);
    // The amounts and factor products of the line being edited in TblMei. They follow its
    // figures as each is put (quantities, prices, list price, unit: the amounts; the
    // quantities, prices and factor: the factor products).
    void CalcLineAmounts();
    void CalcFactorProducts();
    // A quantity the user entered into fMSu or fGSu of the line being edited (none: emptied):
    // the cost quantity follows the estimate quantity unless its column is shown and holds
    // a figure of the user's own (FollowEstimateQuantity), and a line without a code takes
    // the default item (AssignDefaultItemCode).
    void EnterQuantity(Field &field, const std::optional<Fixed> &value, bool costQuantityShown);
    // A line being entered without a code takes the settings' default item code (fAHinCD)
    // and its kind (fAHsyCD, else the kind of the item's class); nothing without one.
    void AssignDefaultItemCode();
    // The composite line being edited, from its kind's formulas (source 0 master values,
    // 1 the master value unless 0, 2 the entered values); false without a formula.
    bool RecalcCompositeLine(int source);
    // Some level of the estimate holds a tax line.
    bool HasTaxLines();

    // ---- Rules of the lines ----------------------------------------------------------
    // The cover's tax rounding and rate (as the cover holds them, posted or being edited)
    // and the decimals of unit prices.
    LineTax CoverTax();
    // The miscellaneous-material sum of the level's stored lines but the current one.
    ExactDecimal MiscMaterialSum(int level, int currentLine, const MiscMaterialSource &source);

    // ---- Notices ---------------------------------------------------------------------
    // The open document of an estimate key, or none: the engine tells of its writes by key.
    // A document is listed from its construction to its destruction.
    static EstimateDocument *Of(const QString &key);
    // The engine wrote the cover row: read again.
    void CoverWritten();
    // The engine set the mark of a level below another (value 0 clears it): LevelMarked.
    void LevelMarkWritten(int level, int value);
    // The levels the material summary is limited to, as its conditions last chose them; the
    // engine's quantity factors of the parent chain follow them. None: the whole estimate.
    const QList<int> &SummaryLevels() const { return summaryLevels_; }
    void SetSummaryLevels(const QList<int> &levels) { summaryLevels_ = levels; }

signals:
    // A scheduled backup is due, or one written behind the window failed: the owner runs
    // FlushBackup and shows what it throws.
    void BackupDue();
    // A line was stored through TblMei, its totals carried up (once its post has ended).
    void LineStored(const EstimateDocument::StoredLine &line);
    // A level row was stored and the level it leads to begun: firstLine, it has its name line.
    void LevelStarted(int level, bool firstLine);
    // Storing a line relinked a level: the level tree changed.
    void LevelsRelinked();
    // A line was inserted into TblMei, to be entered.
    void InsertStarted();
    // The line being entered was given up (cancelled, or an inserted line without a code).
    void LineGivenUp();
    // The cover row was stored through TblKen.
    void CoverStored();
    // The level's mark was written: a value other than 0 marks it.
    void LevelMarked(int level, int value);

private:
    // The one place a change is taken: the estimate changed, its backup scheduled. Nothing
    // while Unmarked lasts.
    void changed();
    // Rows written on the work folder's connection so far: a step that moved it wrote.
    qint64 writes() const;
    // Runs the step; the estimate changed when it wrote any row (and did not throw).
    void changing(const std::function<void()> &step);
    // changing, with the undo of the step kept as it writes: a step that throws (refused, its
    // writes rolled back) or writes nothing leaves the undo the user had as it was.
    void changingUndoably(const std::function<void()> &step);
    // The storage of the tables' records (their events), and the amounts of the line being
    // entered following its figures (Open).
    void bindStorage();
    void bindFigures();
    void lineAboutToBeStored();
    void lineStored();
    void linePostEnded(bool stood);
    void coverAboutToBeStored();
    // A write on the work folder has not ended: what a backup read now would hold is not yet
    // the estimate's.
    bool writeUnderWay() const;
    // The backup stays pending while a write is under way, its timer running again.
    void deferBackup();
    void startBackup();
    // Repairs and settings after a file of the version was read into the rows.
    // Also mends the price-text lines the notes name, adding what changed to them.
    void repairAfterLoading(int version, zmio::OpeningNotes &notes);
    // The replacement of the target through a work file, with the two-users check.
    SaveResult replaceSafely(const QString &target, bool saveAs, EstimatePrompts &prompts);
    // True when the target may be written: the file this estimate knows is as it was, or
    // the user has agreed to write over the other change (`seen` then stands for it).
    bool mayOverwrite(const QString &target, FileStamp &seen, EstimatePrompts &prompts);

    TFrmDbm &dbm_;
    QString key_;
    EstimateView *view_ = nullptr;
    bool modified_ = false;
    bool changedOnOpening_ = false; // the file's values were changed as it opened
    int unmarked_ = 0; // Unmarked scopes open
    int quiet_ = 0; // Quiet scopes open
    int figuresAsGiven_ = 0; // FiguresAsGiven scopes open
    int linesLevel_ = 0;
    // The line's post under way: what its BeforePost and AfterPost decided, done and told once
    // it has ended (linePostEnded).
    struct LinePost {
        bool posting = false; // BeforePost has run
        bool givingUp = false; // BeforePost cancels the inserted line
        bool inserted = false;
        int at = 0; // the row an inserted line stands at
        qint64 writesBefore = 0;
        QString refusal; // the reason the line was refused, shown once the post has ended
        bool givenUp = false; // an inserted line without a code was given up
        bool relinked = false; // the level tree changed
        std::function<void()> afterStored; // the view's writes elsewhere once the line stands
        bool wrote = false; // the post wrote rows of the estimate (not quietly)
        std::optional<StoredLine> stored; // what is told of the line
        bool levelRow = false;
        bool firstLine = false; // the level row's level has its name line
    };
    LinePost post_;
    // Posts ended inside a caller's transaction, told in order once it has ended.
    std::deque<LinePost> untold_;
    bool memoAdded_ = false; // the memo page being stored is a new one
    bool calculating_ = false; // the line's amounts are being computed
    QString backupName_;
    QString filePath_;
    FileStamp fileOnDisk_;
    QTimer backupTimer_;
    bool backupPending_ = false;
    // The backup being written behind the window, and what the last one failed with until
    // FlushBackup or Backup throws it.
    std::unique_ptr<zmio::BackupInFlight> backupInFlight_;
    quint64 backupsStarted_ = 0;
    std::exception_ptr backupFailure_;
    // The backup written behind the window (the backupsStarted_th) has ended: its failure or
    // a pending backup is due.
    void backupEnded(quint64 backup);
    // Waits for the backup written behind the window, keeping what it failed with.
    void endBackup();
    // A cursor of the document's own on the lines by MeiIX2, kept open: the totals are shown
    // again after each post, and a FindKey reads the row as stored.
    std::unique_ptr<Table> levelRows_;
    std::unique_ptr<Table> storedLines_;
    QList<int> summaryLevels_;
};
