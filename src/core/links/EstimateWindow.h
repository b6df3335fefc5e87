#pragma once

#include <QList>
#include <QString>

class DBGrid;
class QAction;
class QMenu;
class QTreeWidget;
class QWidget;

// What the main window, the settings dialog and the column dialog need of an estimate
// window (TFrmMis). The estimate window is the widget of a subwindow of the main window's
// MDI area and implements this interface; its objectName is the estimate key (fMisNo).
// Closing goes through the subwindow: a close refused by the estimate window (a cancelled
// save question, a failed total check) ignores the close event.
class EstimateWindow {
public:
    virtual ~EstimateWindow() = default;

    virtual QWidget *Window() = 0;

    // ---- Enter key and mouse hook of the main window ------------------------------
    virtual DBGrid *LineGrid() = 0; // DBGrd1, over DsrMei
    virtual int PendingErrorColumn() const = 0; // 999 while no entry error waits
    virtual bool GridEditing() const = 0;
    virtual bool TableInput() const = 0; // MnDEdit is checked
    virtual bool LineInserting() const = 0; // DsrMei inserts a row
    virtual bool LineChanging() const = 0; // DsrMei edits or inserts a row
    virtual void SetLastKey(int virtualKey) = 0; // 13 Enter, 9 Tab, 40 Down, 0 mouse

    // ---- Line grid and its layouts ------------------------------------------------
    virtual int CoverTaxMode() = 0; // fZSyori of the cover
    // The checked item of the pattern menu MnMeiPat: 0 通常, 1 … 5 the user patterns.
    virtual int CheckedPattern() = 0;
    virtual void SetLinesPageCaption(const QString &caption) = 0; // Tbs2
    virtual void UpdateListPricePanel() = 0;

    // ---- Settings applied to open windows -----------------------------------------
    // The cover page Tbs1 takes the font name when it differs; when the size differs it
    // is scaled by new / old size, the date panels 0 to 2 of StBar5 become
    // round(size × 110 / 9) wide and the page takes the size.
    virtual void SetCoverFont(const QString &family, int pointSize) = 0;
    virtual QAction *PatternItem(int n) = 0; // MnPat1 … MnPat5

    // ---- Pages --------------------------------------------------------------------
    // The pages of PgcMis in their order: 表紙 Tbs1, 明細 Tbs2, 材料集計 Tbs4.
    enum class Page { Cover = 0, Lines = 1, Summary = 2 };
    virtual Page ShownPage() const = 0;
    // The summary page's 発注書印刷... (BtPrtHat) is enabled: its last run chose a supplier.
    virtual bool OrderPrintEnabled() const = 0;

    // ---- Level tree ---------------------------------------------------------------
    // Tree1; each node keeps its picture numbers of the main window's image list in
    // ImageIndexRole and SelectedIndexRole of column 0.
    virtual QTreeWidget *LevelTree() = 0;
    // Shows or hides the tree with its splitter bar (工事階層).
    virtual void ShowLevelTree(bool shown) = 0;

    // ---- Automatic item registration ----------------------------------------------
    // MnAuto (ｵｰﾄﾏｽﾀ) follows the main window's SpAuto.
    virtual void SetAutoRegister(bool on) = 0;

    // ---- Guides -------------------------------------------------------------------
    // ｶﾞｲﾄﾞ自動表示 was just turned on: the window shows or hides the guides for its shown
    // page and focused control as entering that control would.
    virtual void AutoGuideTurnedOn() { }

    // ---- Menus --------------------------------------------------------------------
    // ﾌｧｲﾙ (which replaces the main window's), 編集 and 見積書, merged into the main
    // window's menu bar while the window is active.
    virtual QList<QMenu *> MergedMenus() = 0;
};

constexpr int ImageIndexRole = 0x0100 + 1; // Qt::UserRole + 1
constexpr int SelectedIndexRole = 0x0100 + 2;

// The current estimate window: set by the creating routines and by activation, empty while
// no estimate window is open.
inline EstimateWindow *FrmMis = nullptr;
