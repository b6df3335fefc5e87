#pragma once

#include "files/DirSel3Scan.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class TFrmHyo3;
}
class TFrmDbm;
class QToolButton;
class EstimateListModel;

// The estimate list: the estimate files of a folder (and of its subfolders when asked), one
// row per file with the cover data read from its first two records, sorted by any column,
// narrowed by the filter dialog or two searches, marked, deleted to the trash, printed,
// and picked to open. In backup mode it lists the automatic backups ("~=" files) instead.
//
// The folder is read a slice at a time between the window's events, so the window stays
// alive while it reads: the scan shows its rows as they come and its count in the status
// bar; after MaxCount files it pauses until 読込再開 or 読込終了.
class TFrmHyo3 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHyo3(TFrmDbm &dbm, QWidget *parent = nullptr);
    ~TFrmHyo3() override;

    // The data module whose masters name the filter's codes and whose tables the list's
    // print reads the estimates into.
    TFrmDbm &DataModule() const { return dbm_; }

    // Set by the opener before the list shows.
    QString Folder; // after a scan it ends with a separator
    bool BackupMode = false;
    int MaxCount = 0; // files listed before the scan pauses; 0 never

    QString Kinds; // the file kinds listed, lower-case extensions run together
    bool FilterOn = false; // a filter or a search is in force
    estlist::ListFilter Filter;
    QString SubjectSearch, CustomerSearch; // the last texts of the two searches

    bool Scanning = false;
    bool Paused = false;
    bool ScanEnded = true;
    int ReadCount = 0; // files listed since the scan started or was resumed
    int RowTotal = 0; // files in the list

    // The sort state: the column of the last sort (1..13, 99 none) and whether a repeated
    // sort of it runs descending.
    int SortColumn = 99;
    int SortReverse = 0;

    // Chosen by 開く (folder + name), taken at the click: the marked rows in row order, or
    // the current row when none is marked; CurrentFile the current row alone.
    QStringList ChosenFiles;
    QString CurrentFile;

    // Rescans Folder and refills the grid; the scan goes on between events.
    void RefreshList();
    // Runs the scan to its end (or its next pause) without waiting for events: the backup
    // list before it shows, tests.
    void RunScan();
    void SortByColumn(int column);
    void ShowConditions();
    void UpdateButtons();
    void SetDefaultWidths();
    // Ends a running or paused scan as 読込終了 does.
    void EndScan();

    // The grid: data rows 1..RowCount() - 1 as the grid numbers them, columns 0..13.
    int RowCount() const; // data rows + the header row; 2 when empty
    QString Cell(int column, int row) const;
    bool Marked(int row) const;
    int CurrentRow() const; // 0 when there is no data row
    void SetCurrentRow(int row);
    int ColumnWidth(int column) const; // columns 1..13
    QString FolderText() const; // the folder box's text
    void SetColumnWidth(int column, int width);
    // A press of the mouse on the grid's column 0 (the row numbers) of a data row, or (row 0)
    // anywhere else: the marks.
    void PressRowMark(int row, Qt::KeyboardModifiers modifiers);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void btnOpenClick();
    void btnFolderClick();
    void btnDeleteClick();
    void btnKenClick();
    void btnClearClick();
    void cbSortChange(int index);
    void SpBtnClick();
    void btnPrtClick();
    void btnPlayClick();
    void btnEndClick();
    void btnCloseClick();
    void eFldNameChange();
    void CbSubFldClick();
    void Button1Click();
    void Button2Click();

private:
    void offerSaveLeftovers();
    void ScanSlice();
    void scheduleSlice();
    void pauseScan();
    void finishScan();
    void flushRows();
    void showProgress();
    void rescanAfterChange();
    void searchRows(bool customer);
    void placeHeaderButtons();
    void loadSettings();
    void saveSettings();
    QString settingsPath(const char *file) const;
    void updateFolderHistory();
    QString masterName(int which, int code) const;

    std::unique_ptr<Ui::TFrmHyo3> ui;
    TFrmDbm &dbm_;
    EstimateListModel *model_;
    QList<QToolButton *> headerButtons_;
    std::unique_ptr<estlist::FolderWalk> walk_;
    std::vector<estlist::ListRow> pending_; // listed, not yet in the grid
    bool slicePending_ = false;
    bool started_ = false;
    bool finishing_ = false;
    int anchor_ = 0; // the row last pressed in column 0; 0 none
};

// The list while it is open (the filter and print dialogs reach it through this).
extern TFrmHyo3 *FrmHyo3;
