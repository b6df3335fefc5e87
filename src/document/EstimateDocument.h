#pragma once

#include "document/LinePrices.h"
#include "files/ZMio.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/sys/FileStamp.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class TFrmDbm;

// One open estimate without its window: the key fMisNo of every row it owns in the work
// tables, its four tables on those rows, whether it changed since it was read or saved, its
// undo, its automatic backup and its recalculation, all on the data module handed in. It
// asks nothing of the user: the window shows the messages and asks the questions, and hands
// in what of it a backup carries (WindowState).
class EstimateDocument : public QObject {
    Q_OBJECT
public:
    EstimateDocument(TFrmDbm &dataModule, const QString &key);
    ~EstimateDocument() override;
    EstimateDocument(const EstimateDocument &) = delete;
    EstimateDocument &operator=(const EstimateDocument &) = delete;

    QString Key() const { return key_; }
    TFrmDbm &DataModule() const { return dbm_; }

    Table TblKen; // the cover row
    Table TblKbn; // the level rows
    Table TblMei; // the lines (ranged on the shown level by the window)
    Table TblMem; // the memo pages, detail of DsrKen on fMisNo
    DataSource DsrKen;
    DataSource DsrMei;
    DataSource DsrMem;

    // Opens the four tables on the estimate's rows.
    void Open();
    // Closes the tables and drops the rows kept for an undo (the rows themselves stay).
    void Close();
    // Deletes every row the estimate owns in the work tables (the window is gone).
    void DeleteRows();
    // Reads the cover, levels and lines again after the engine wrote them.
    void Refresh();
    // Reads the cover again (while open) after the engine wrote it.
    void RefreshCover();
    // Posts what is being edited: the cover, the current line and the level row.
    void PostEdits();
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

    // Changed since it was read or last saved.
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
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
    // it changes. True when the tool changed something; the estimate is then modified. A
    // tool that throws (its run refused and rolled back) leaves the undo the user had and the
    // changed mark as they were.
    using Tool = std::function<void(const std::function<void()> &beforeChange)>;
    bool RunTool(const Tool &tool);

    // ---- The automatic backup --------------------------------------------------------
    // What of the window a backup carries (level tree, layout kind, memo captions, grid
    // columns); the backup name is the document's own.
    std::function<zmio::EstimateWindowContext()> WindowState;
    zmio::EstimateWindowContext BackupContext() const;
    // Writes the backup now.
    void Backup();
    // After posted lines: coalesced and written once the user pauses (BackupDelayMs after
    // the last call), or at FlushBackup (the grid leaves the line, the window closes or
    // loses the activation).
    void ScheduleBackup();
    void FlushBackup();
    bool BackupPending() const { return backupPending_; }
    static int BackupDelayMs;

    // ---- Recalculation ---------------------------------------------------------------
    // Every line and level total from the top level (the tables are not re-read: the
    // caller does that once its handlers are back). taxMode
    // 3 takes each price back from its tax-included price; compositeOption 1 to 3 first recomputes
    // composite prices.
    void RecalculateAll(int taxMode, int compositeOption);
    // The amounts and factor products of the line being edited in TblMei.
    void CalcLineAmounts();
    void CalcFactorProducts();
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

signals:
    // A scheduled backup is due: the owner runs FlushBackup and shows what it throws.
    void BackupDue();

private:
    TFrmDbm &dbm_;
    QString key_;
    bool modified_ = false;
    QString backupName_;
    QString filePath_;
    FileStamp fileOnDisk_;
    QTimer backupTimer_;
    bool backupPending_ = false;
    // A cursor of the document's own on the lines by MeiIX2, kept open: the totals are shown
    // again after each post, and a FindKey reads the row as stored.
    std::unique_ptr<Table> levelRows_;
};
