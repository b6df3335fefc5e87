#pragma once

#include "app/EstimateWindow.h"
#include "core/NewCtrls.h"
#include "files/ZMio.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "printing/ZMPg1.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace Ui {
class TFrmMis;
}
class QAction;
class QLabel;
class QMdiSubWindow;

// The estimate window: the multiple-document child of the main window that edits one open
// estimate. Its objectName is the estimate key fMisNo of every row the estimate owns in the
// work tables; destroying the window deletes those rows. Pages 表紙 (the cover), 明細 (the
// level tree and the lines of one level) and 材料集計 (the material summary).
class TFrmMis : public QWidget, public EstimateWindow {
    Q_OBJECT
public:
    // Creates the window under the key (FormCreate): opens its tables, sets the private
    // state, the grid's input mode, the summary titles and the tree's visibility.
    explicit TFrmMis(const QString &key, QWidget *parent = nullptr);
    ~TFrmMis() override; // FormDestroy

    QString Key() const { return key_; }

    // ---- Components other parts reach ---------------------------------------------
    Ui::TFrmMis *ui;
    Table TblKen; // the cover row of this estimate
    Table TblKbn; // the level rows
    Table TblMei; // the lines of the shown level
    Table TblMem; // the memo pages, detail of DsrKen on fMisNo
    DataSource DsrKen;
    DataSource DsrMei;
    DataSource DsrMem;
    QAction *Item(const char *name) const; // a menu item of the window by its name

    // ---- Private state ------------------------------------------------------------
    quint8 ReturnColumn = 0;
    bool ShiftHeld = false;
    bool TreeStale = false;
    qint32 EditingLineNo = 0;
    quint8 CodeEntryMode = 0;
    bool GridEditingMode = false;
    quint8 SummaryLabourBase = 0;
    quint8 SummaryCompositeMode = 0;
    quint8 AmountRounding = 1;
    quint8 PercentUnitRule = 0;
    qint32 PendingErrorColumnValue = 999;
    qint16 NextInsertLine = 0;
    qint16 LastKey = 0;
    QStringList SummaryLevels;
    bool Modified = false;
    QString BackupName;
    // The titles of the two memo tabs carried by the file the window was read from; empty
    // ones take the registry's.
    QString MemoCaption1, MemoCaption2;

    // ---- Life and display ---------------------------------------------------------
    void FormActivate();
    void DsrMeiStateChange();
    void DsrKenStateChange();
    void RefreshDisplay();
    void ShowCalcSettings();
    // True (after its message) when a level total or the cover's total does not match
    // the lines.
    bool CheckTotals();
    void ShowLevel(int level);
    void ShowLevelPrintInfo();
    void FillTree(); // Tree1 from the level rows, the root named after the cover
    void MnYokoMaxClick();

    // ---- Display patterns, composite mode, memo pages -----------------------------
    int LayoutKind() const;
    // Checks the pattern item and makes its layout kind the one in force, without loading
    // or storing columns (an opened file's stored pattern).
    void SetShownPattern(int pattern);
    void SaveGridLayout();
    void MnPat0Click(int pattern); // 0 通常, 1 … 5 the user patterns
    void MnFuEditClick();
    // Recomputes the current composite line's price, tax-included price and cost from its
    // kind's formulas (the line is being edited); source 0 master values, 1 the master value
    // unless it is 0, 2 the entered values. False when the kind has no composite formula.
    bool RecalcCompositeLine(int source);
    void ShowTaxIncludedTotal(int taxMode);
    void TabCtl1Change(int index);
    void TabCtl1Changing();
    void SpTabMeiClick();

    // ---- Saving -------------------------------------------------------------------
    enum class SaveResult {
        Saved,
        ReadOnly, // the target is read-only: refused with its message, nothing written
        Cancelled, // the file-name dialog was cancelled (the save dialog's tag 1)
        Failed, // a step failed after its message
    };
    SaveResult Save1Click();
    SaveResult SaveAs1Click();
    // The writer of a save's work file and the file operations that replace the target:
    // the estimate-file writer and the main window's FileOperation1 unless replaced.
    using WorkFileWriter = std::function<void(const QString &fileName, const QString &key,
                                              const zmio::EstimateWindowState &window)>;
    static WorkFileWriter WriteWorkFile;
    static TFileOperation *FileOperations;

    // ---- Recalculation --------------------------------------------------------------
    // 再計算 without its options dialog (the open road and every caller but the menu
    // item): every line and level total of the estimate from the top level, undoable once.
    void Recalculate();
    // After the tax rate or its rounding changed on a cover whose tax is not computed
    // automatically: offers to recalculate an estimate that has tax lines.
    void TblKenfZRitsuValidate();

    // ---- Printing ---------------------------------------------------------------------
    // 印刷(&P)...: the print dialog (estimate, or material summary while that page shows)
    // once the totals agree with the lines; 原価明細表: the same for the cost detail.
    void PrintSetup1Click();
    void PrintCostDetail();
    EstimatePrintTarget PrintTarget();

    // What the file routines take of the window.
    zmio::EstimateWindowContext Context() const;

    // ---- EstimateWindow -----------------------------------------------------------
    QWidget *Window() override { return this; }
    DBGrid *LineGrid() override;
    int PendingErrorColumn() const override { return PendingErrorColumnValue; }
    bool GridEditing() const override { return GridEditingMode; }
    bool TableInput() const override;
    bool LineInserting() const override;
    bool LineChanging() const override;
    void SetLastKey(int virtualKey) override { LastKey = qint16(virtualKey); }
    int CoverTaxMode() override;
    int CheckedPattern() override;
    void SetLinesPageCaption(const QString &caption) override;
    void UpdateListPricePanel() override;
    void SetCoverFont(const QString &family, int pointSize) override;
    QAction *PatternItem(int n) override;
    QTreeWidget *LevelTree() override;
    QList<QMenu *> MergedMenus() override;

    // The subwindow of the main window's MDI area that holds the window.
    QMdiSubWindow *SubWindow() const;

protected:
    void closeEvent(QCloseEvent *event) override; // FormClose

private:
    void FormCreate();
    void createMenus();
    void postPending(); // the common preparation of both saves
    bool replaceSafely(const QString &target, bool saveAs);
    void setStatusDates();
    void applyCoverScale(const QString &family, int size);
    QString coverText(const char *field);

    QHash<QString, QAction *> items_;
    QList<QMenu *> menus_;
    QList<QLabel *> statusPanels_; // StBar5
    bool listPriceShown_ = false;
    int shownPattern_ = 0; // the pattern whose columns the grid shows (MnPat0 … MnPat5)
    QString key_;
    bool released_ = false; // the rows are gone and the name is free
    void releaseEstimate();
};

// Makes the window the current estimate while routines of the main window that work on
// FrmMis run for it.
class AsCurrentEstimate {
public:
    explicit AsCurrentEstimate(EstimateWindow *window) : previous_(FrmMis) { FrmMis = window; }
    ~AsCurrentEstimate() { FrmMis = previous_; }
    AsCurrentEstimate(const AsCurrentEstimate &) = delete;
    AsCurrentEstimate &operator=(const AsCurrentEstimate &) = delete;

private:
    EstimateWindow *previous_;
};

// The lowest free window name: "FrmMis", else "FrmMis_" + the smallest n ≥ 1 no window of
// the program carries.
QString FreeEstimateWindowName();

// Whether the estimate keeps columns of the layout kind in Z7Grid.DB.
bool HasLayoutRows(const QString &key, int kind);

// The estimate window of a key among the open ones, or none.
TFrmMis *EstimateWindowOf(const QString &key);
