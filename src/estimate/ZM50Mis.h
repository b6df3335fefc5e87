#pragma once

#include "core/LineVocabulary.h"
#include "core/controls/NewCtrls.h"
#include "core/links/EstimateWindow.h"
#include "core/links/GuideLink.h"
#include "document/EstimateDocument.h"
#include "files/ZMio.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/sys/FileStamp.h"
#include "printing/ZMPg1.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TFrmMis;
}
class CommandRegistry;
class Field;
class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QTreeWidgetItem;
class LineEntryState;
class MainWindowHost;
class TFrmTan;
struct CalcTarget;
namespace summary {
struct Result;
struct ItemChange;
} // namespace summary
namespace ui {
class BusyCursor;
}

// The estimate window: the multiple-document child of the main window that edits one open
// estimate. Its objectName is the estimate key fMisNo of every row the estimate owns in the
// work tables; destroying the window deletes those rows. Pages 表紙 (the cover), 明細 (the
// level tree and the lines of one level) and 材料集計 (the material summary). The document
// stores what the user enters and tells the window (its signals), which shows it; the window
// is the document's view (EstimateView), answering what storing a line asks of the user.
class TFrmMis : public QWidget,
                public EstimateWindow,
                public guide::PickTarget,
                private EstimateView {
    Q_OBJECT
public:
    // Creates the window on the document it is handed, named after its key, in the main
    // window (FormCreate): opens its tables, sets the private state, the grid's input mode,
    // the summary titles and the tree's visibility.
    TFrmMis(std::unique_ptr<EstimateDocument> document, MainWindowHost &mainWindow,
            QWidget *parent = nullptr);
    ~TFrmMis() override; // FormDestroy

    QString Key() const { return key_; }

    // ---- Components other parts reach ---------------------------------------------
    Ui::TFrmMis *ui;

private:
    // The estimate the window shows; declared before the names of its tables below.
    std::unique_ptr<EstimateDocument> document_;
    // The data module the window was made on, the document's.
    TFrmDbm &dbm() const { return document_->DataModule(); }
    // The main window the window was made in.
    MainWindowHost &host_;
    // That main window while it is still the program's host, else none: it withdraws before
    // its children, the estimate windows, go, and their last signals must not reach it.
    MainWindowHost *host() const;
    // The document's tables under the names the window's handlers use; other units ask the
    // document.
    Table &TblKen; // the cover row of this estimate
    Table &TblKbn; // the level rows
    Table &TblMei; // the lines of the shown level
    Table &TblMem; // the memo pages, detail of DsrKen on fMisNo

public:
    EstimateDocument &Document() const { return *document_; }
    QAction *Item(const char *name) const; // a menu item of the window by its name

    // ---- State other parts reach -------------------------------------------------
    // The titles of the two memo tabs carried by the file the window was read from; empty
    // ones take the registry's.
    void SetMemoCaptions(const QString &first, const QString &second);
    // What the file routines take of the window.
    zmio::EstimateWindowContext Context() const;
    // The shown level (LKouNo) and the current line's number (0 without lines).
    int ShownLevel() const;
    int CurrentLineNo();

    // ---- Life and display ---------------------------------------------------------
    void FormActivate();
    void RefreshDisplay();
    void ShowCalcSettings();
    void ShowLevel(int level);
    void FillTree(); // Tree1 from the level rows, the root named after the cover
    // A new caption; a level-tree root that showed the old one (no subject, no number) follows.
    void RenameWindow(const QString &caption);
    void MnYokoMaxClick();

    // ---- Display patterns -----------------------------------------------------------
    int LayoutKind() const;
    // Checks the pattern item and makes its layout kind the one in force, without loading
    // or storing columns (an opened file's stored pattern).
    void SetShownPattern(int pattern);
    void SaveGridLayout();

    // ---- Saving -------------------------------------------------------------------
    // The file dialog and the text still typed in a cell are the window's; the document
    // saves (EstimateDocument::Save, SaveAs). The main window's FileOperation1 moves the
    // former version to the trash (MoveToTrash).
    using SaveResult = EstimateDocument::SaveResult;
    SaveResult Save1Click();

    // ---- Recalculation --------------------------------------------------------------
    // 再計算 without its options dialog (every caller but the menu item): every line and level
    // total of the estimate from the top level, undoable once. taxMode 3 takes each price back from
    // its tax-included price; compositeOption 1 to 3 first recomputes composite prices
    // (TFrSai1.CompositeOption). takeSnapshot false: the caller took the undo snapshot before its
    // own change.
    void Recalculate(int taxMode = 1, int compositeOption = 0, bool takeSnapshot = true);
    // 再計算: fromMenu shows the options dialog TFrSai1 and takes the cover's tax mode.
    void K11Click(bool fromMenu);

    // ---- Commands the main window's tool buttons and menu run ------------------------
    void MnUeKaiClick();
    void MnSitaKaiClick();
    // 印刷(&P)...: the print dialog (estimate, or material summary while that page shows)
    // once the totals agree with the lines; 原価明細表: the same for the cost detail.
    void PrintSetup1Click();
    void PrintCostDetail();
    EstimatePrintTarget PrintTarget();
    // 送信 (and the tool button ﾒｰﾙ送信): the estimate file attached, or an export as the body.
    void Send1Click();
    // 集計開始: the conditions dialog, then the summary by item unless it was cancelled.
    void BtnSyukeiClick();
    // 印刷...: the print dialog on the material summary, made first when there is none yet
    // (its conditions asked).
    void BtnPrt1Click();
    bool SummaryEmpty() const; // the summary page shows no summary (none made yet)
    // The summary grid's data rows (its rows 1 …) as shown, every column.
    std::vector<QStringList> SummaryRows() const;
    void MnTanHenClick(QAction *item); // 単価一括変換 or 原価一括変換
    void MnSuHenClick();
    void MnMSuHenClick(QAction *item); // 見積数量一括変換 or 原価数量一括変換
    void MnKakeHenClick();
    void SMnSort1Click();
    void MnHaniPClick();
    void MnKeiClick();
    void MnRoumClick();
    void MnKinPClick(QAction *item); // MnKinP, MnTanP, MnGenP, MnTeiP or MnKakeP
    void MnZai1Click(int rate); // 雑材率１ (1) or ２ (2)
    void MnTMojiClick();
    void SpecialLineClick(SpecialLineCode code); // 小計行, 消費税行, 注釈行, 入金行
    void MnFukClick();
    void MnDEditClick(); // 表形式で入力
    void MnKakeClick(); // 歩掛切換
    void MnMEditClick(); // 明細ﾌﾟﾛﾊﾟﾃｨ: TFrMeiEd2 for a level row, else TFrMeiEd1
    // 金額設定 and 金額表示 (ZM50MisAmount.cpp).
    void MnKinClick();
    void K6Click();

    // ---- Material summary state (ZM50MisSummary.cpp) ------------------------------------
    // The layout the grid shows (the grid's Tag): 0 by item, 1 by kind, 2 by major kind.
    int SummaryMode = 0;
    // What the last run left for the chart: three texts per cost category (24 in all) and
    // three per material major kind.
    QStringList MaterialSummaryTotals;
    QStringList MaterialSummarySubtotals;

    QMenu *PopMn2 = nullptr; // the grid's pop-up menu
    QMenu *PopMn3 = nullptr; // the level tree's pop-up menu

    // The codes a post of the cover registers in their masters (a new group code is asked
    // about, and registered nowhere: the group edit only shows what the masters hold).
    bool RegisterCustomer = false;
    bool RegisterStaff = false;

    // ---- EstimateWindow -----------------------------------------------------------
    QWidget *Window() override { return this; }
    DBGrid *LineGrid() override;
    int PendingErrorColumn() const override { return pendingErrorColumn_; }
    bool GridEditing() const override { return gridEditingMode_; }
    bool TableInput() const override;
    bool LineInserting() const override;
    bool LineChanging() const override;
    void SetLastKey(int virtualKey) override { lastKey_ = qint16(virtualKey); }
    int CoverTaxMode() override;
    int CheckedPattern() override;
    void SetLinesPageCaption(const QString &caption) override;
    void UpdateListPricePanel() override;
    void SetCoverFont(const QString &family, int pointSize) override;
    QAction *PatternItem(int n) override;
    Page ShownPage() const override;
    bool OrderPrintEnabled() const override;
    QTreeWidget *LevelTree() override;
    void ShowLevelTree(bool shown) override;
    void SetAutoRegister(bool on) override;
    void AutoGuideTurnedOn() override;
    QList<QMenu *> MergedMenus() override;
    // guide::PickTarget
    bool PutCodePick(int listKind, const QString &code, const QString &name) override;
    bool PutItemPick(int itemCode) override;

    // The subwindow of the main window's MDI area that holds the window.
    QMdiSubWindow *SubWindow() const;

protected:
    void closeEvent(QCloseEvent *event) override; // FormClose

private:
    // Tests run the window's own steps directly, as its menu items and handlers do.
    friend struct EstimateWindowAccess;

    // The cover's amount RoundingKind (fKinHa) and percent rule (fTaniPer: 1 = a line whose
    // unit is "%" or "％" has its amounts divided by 100), read from the cover each time so
    // that no copy can fall behind it.
    quint8 AmountRounding() { return quint8(TblKen.FieldByName("fKinHa").AsInteger()); }
    quint8 PercentUnitRule() { return quint8(TblKen.FieldByName("fTaniPer").AsInteger()); }

    DataSource &DsrKen;
    DataSource &DsrMei;
    DataSource &DsrMem;
    // The window's commands (its menu items and the items of its pop-up menus), each bound
    // to its work once, by name: only a bound command is ever enabled, and every enabling
    // of them goes through EnableItem.
    void BindItem(const char *name, std::function<void()> work);
    void EnableItem(const char *name, bool enabled);
    void EnableItem(QAction *item, bool enabled);
    bool ItemHasWork(const QAction *item) const;

    // ---- Line-entry state ---------------------------------------------------------
    // What the code column takes: 0 level numbers, 1 item codes, 2 item codes the material
    // guide follows.
    int CodeEntryMode() const { return codeEntryMode_; }
    void SetCodeEntryMode(int mode) { codeEntryMode_ = quint8(mode); }
    // The line number a line being inserted takes (0: none pending).
    int NextInsertLine() const { return nextInsertLine_; }
    void SetNextInsertLine(int line) { nextInsertLine_ = qint16(line); }
    // The grid column the cursor goes back to after a refused entry (0: none).
    int ReturnColumn() const { return returnColumn_; }
    void SetReturnColumn(int column) { returnColumn_ = quint8(column); }
    void SetPendingErrorColumn(int column) { pendingErrorColumn_ = column; }

    // ---- Life and display ---------------------------------------------------------
    void DsrMeiStateChange();
    void DsrMeiDataChange();
    // True (after its message) when a level total or the cover's total does not match
    // the lines.
    bool CheckTotals();
    // The level's name and totals above the grid.
    void ShowLevelTotals(int level);
    void ShowLevelPrintInfo();

    // ---- Display patterns, composite mode, memo pages -----------------------------
    void MnPat0Click(int pattern); // 0 通常, 1 … 5 the user patterns
    void MnFuEditClick();
    void ShowTaxIncludedTotal(int taxMode);
    void TabCtl1Change(int index);
    void TabCtl1Changing();
    void SpTabMeiClick();

    // ---- Saving -------------------------------------------------------------------
    SaveResult SaveAs1Click();

    // After the tax rate or its rounding changed on a cover whose tax is not computed
    // automatically: offers to recalculate an estimate that has tax lines.
    void TblKenfZRitsuValidate();

    // ---- Line entry (ZM50MisLines.cpp): codes, field entry, what a stored line shows ------
    // Attaches the handlers of the line fields and follows the document's storage (FormCreate).
    void BindLineHandlers();
    void TblMeifHinCDSetText(Field &field, const QString &text);
    void TblMeifHinCDValidate(Field &field);
    // The validation's work: the line completed from the masters by its code; `expanding`
    // set once a set's members begin to take the line's place.
    void CompleteLineOfCode(Field &field, bool &expanding);
    void TblMeifMSuSetText(Field &field, const QString &text); // fMSu, fGSu
    void TblMeifMTanSetText(Field &field, const QString &text); // fMTan, fMGen, fKin, fTeiTan
    void TblMeifSouTanSetText(Field &field, const QString &text);
    void TblMeifHinsyuSetText(Field &field, const QString &text);
    void TblMeifMeiSetText(Field &field, const QString &text);
    void TblMeifTaniSetText(Field &field, const QString &text);
    void warnPercentUnit(); // the unit "%" of a level row does nothing: the user is told
    void TblMeifKakeSetText(Field &field, const QString &text);
    void TblMeifHinbanSetText(Field &field, const QString &text);
    void TblMeifMasTanSetText(Field &field, const QString &text);
    void TblMeifKake1SetText(Field &field, const QString &text);
    void TblMeifHatCDSetText(Field &field, const QString &text);
    void TblMeifDateSetText(Field &field, const QString &text);
    // What the document's storage tells: a line stored (the level shown again, where the
    // cursor goes next), a level row's level begun (the window moves into it), the line
    // being entered given up.
    void LineStored(const EstimateDocument::StoredLine &stored);
    void LevelStarted(int level, bool firstLine);
    void LineGivenUp();
    bool EntryAllowed(const Field &field);
    // The level number is taken by a level of the estimate (in use, or below a parent that
    // exists).
    bool LevelNumberInUse(int n);
    int ChooseLineFactor(); // the chosen factor number, 0 when cancelled

    // ---- Grid navigation (ZM50MisGrid.cpp) ------------------------------------------
    void DBGrd1KeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void DBGrd1ColEnter();
    void DBGrd1ColExit();
    void DBGrd1Enter();
    void DBGrd1Exit();
    void DBGrd1DblClick();
    void Tree1Change(QTreeWidgetItem *node);
    bool Tree1Changing(); // false: refused while a line is changed
    void SetGridEditing(bool editing); // the grid's two option sets
    void RunSumRangeDialog();

    // ---- Commands handed to other parts (ZM50MisHandOff.cpp) --------------------------
    void Print1Click(); // ﾌﾟﾘﾝﾀ設定: the main window's printer dialog on all pages
    void MnURL1Click(); // URLのﾍﾟｰｼﾞを開く: the current line's address, when it has one
    // ｴｸｾﾙﾌｧｲﾙ出力: pending edits posted, then the spreadsheet output dialog.
    void N16Click();
    // The submission date as the cover's entries show it: era, year, 年, month, 月, day, 日.
    QString SubmissionDateText() const;
    // 見積書ﾃｷｽﾄ出力: pending edits posted and the totals checked, then the export dialog.
    void MnExpClick();
    // 材料集計表ﾃｷｽﾄ出力 (and ﾃｷｽﾄ出力... of the summary page): the summary's export dialog,
    // on the summary page only.
    void MnExp3Click();
    // 発注書ﾃｷｽﾄ出力: the purchase order of the supplier the summary shows.
    void MnExp2Click();
    // The summary page is shown and a supplier chosen in CbHat (an item after the first).
    bool OrderExportOffered() const;
    // Opening the ﾌｧｲﾙ menu: the summary's exports offered on the summary page alone.
    void FileMenuOpened();
    void K4Click(); // 明細表示設定: the column dialog on the layout shown
    void MnJyoClick(); // 条件名変更: the condition names chosen into the cover
    void MnHSetClick(); // 明細ﾍｯﾀﾞ選択: the print header chosen for the shown level
    // 見積書変換: the estimate saved in an earlier or a sibling format; an estimate with a
    // level number of 200 or more is told so and offered only the version-6 file.
    void N11Click();
    // 見積明細ﾃｷｽﾄ入力: CSV lines appended to the shown level.
    void MnInpMeiClick();
    void N15Click(); // ﾚﾎﾟｰﾄﾌｧｲﾙを展開: the layout files the saved estimate file keeps
    // The supplier choice CbHat of the material summary: "指定無し", then each supplier
    // (code, a blank and its name, in the supplier table's order) some line of the estimate
    // names.
    void FillSupplierChoice();

    // ---- Material summary (ZM50MisSummary.cpp) ----------------------------------------
    // The summary run; the sender decides the layout (BtnHinsyu by kind, BtnHinDai by major
    // kind, any other by item). Fills StrGrd1, the two lists and the page's labels.
    void BtnMeisaiClick(QObject *sender);
    // Entering the summary page: the supplier choice refilled, the summary computed (first
    // time) or shown again in its last layout.
    void SummaryPageEntered();
    // The summary to print: made first when the page shows none yet (its conditions asked);
    // false when there is still none.
    bool SummaryToPrint();
    void StrGrd1Click(); // BtnTan1 enabled on a row whose items can change together
    void StrGrd1DblClick();
    void Button1Click(); // ｸﾞﾗﾌ...: the chart of the summary, when it has rows
    void BtPrtHatClick(); // 発注書印刷...: the main window's purchase-order command
    // 品名・単価変更 / 材料集計単価変更: the current row's name and prices changed in every line it
    // stands for (undoable), the estimate recalculated and summarised by item again.
    void MnZaiTanClick();
    void ApplyItemChange(const summary::ItemChange &change);

    // ---- Line commands (ZM50MisEdit.cpp, ZM50MisCmds.cpp) -------------------------
    // The Edit menu and the grid's pop-up PopMn2 (fromPopUp: the command came from it).
    void Edit1Click(); // enabling as the Edit menu opens
    void K1Click(); // enabling as the menu 見積書 opens
    void PopMn2Popup();
    void Undo1Click(bool fromPopUp = false);
    void Cut1Click(bool fromPopUp = false);
    void Copy1Click(bool fromPopUp = false);
    void Paste1Click(bool fromPopUp = false);
    void Delete1Click(bool fromPopUp = false);
    void SelectAll1Click(bool fromPopUp = false);
    void M1Click(); // 数量0の明細行を削除
    void CopySelectedLines();
    void DeleteSelectedLines(bool confirm);
    // Binds the line commands to their menu items and builds the pop-up menus (creation).
    void ConnectLineCommands();

    // Print layout and print flags of the shown level (ZM50MisLevels.cpp).
    void MnLayoutClick();
    void MnPrtFlgClick(); // enabling and check marks as the sub-menu opens
    void PopMn3Popup();
    void MnPrtYesClick(QAction *item); // MnPrtYes or MnPrtNo
    void A1Click(); // 全て印刷する

    // The item master in use and the lines (ZM50MisMaster.cpp).
    // ｵｰﾄﾏｽﾀ while MnAuto is on, in two steps of the line's post: before it is stored the line's
    // copy of its master factor follows what the item will hold (FollowRegisteredFactor);
    // once it stands the current line is written into the item master in use
    // (AutoRegisterLineItem). A line of another master or without an item code is left out.
    void FollowRegisteredFactor();
    void AutoRegisterLineItem();
    // Replaces the current line (being edited or inserted), whose code is a set item, by one
    // line per member of the set (SetMembers), with quantities (lump sums: prices) times the
    // number of sets. The caller has made sure that the level takes them.
    void ExpandSetLine(double sets, const std::vector<EstimateDocument::SetMember> &members);

    // Tools over the lines of the shown level (ZM50MisTools.cpp). The document runs a tool
    // quietly (EstimateDocument::RunTool: its undo keeps the rows it writes from just before
    // its first change, and a change is backed up once the user pauses); only a tool that
    // changed something shows the level (and with levelTree the tree) again, once, so that a
    // run costs what it changes. Answers whether it changed any.
    using LineTool = EstimateDocument::Tool;
    bool RunLineTool(const LineTool &tool, bool levelTree);
    std::pair<int, int> SelectedLineRange(); // smallest and largest selected line, or 0, 0
    void ConnectToolCommands();
    void RunConversionDialog(TFrmTan &dialog, const LineTool &tool);
    void MnEdHatClick();
    CalcTarget CalcTargetOfLevel();
    void PutCalcResult(double result); // into the selected column of the current line
    void MnTouClick();

    // Range, percentage and special-line commands (ZM50MisRange.cpp).
    void MnTanClick(); // opening of 単価・原価処理: the check and enabling of MnTMoji
    void MnHani2Click();
    void MnAutoClick();
    void ShowTaxIncludedColumns(bool shown); // fSouTan and fSouKin, tax mode 3

    // The composite conversion (ZM50MisProps.cpp).
    void MnSelFukuClick(); // 複合単価に変更

    // Duplicate and carry-over (ZM50MisCopy.cpp).
    void MnCopy2Click();
    void MnKuriClick();

    // ---- Cover page (ZM50MisCover.cpp) ----------------------------------------------
    // Binds the cover's controls to their prompts, key filters and guide lists and the
    // cover's fields to their text handlers and validators (at creation).
    void BindCover();
    class CoverEvents; // the filter that brings the cover controls' entries and keys here
    // Entry of a cover control: its field prompt and the code guide's list.
    void CoverControlEnter(QWidget *control);
    // Key filters of the cover's edits; true when the key was swallowed.
    bool EditTeiMMKeyPress(QLineEdit *edit, QKeyEvent *event); // digits
    bool EditRou1KeyPress(QKeyEvent *event); // labour prices
    bool EditTanCDKeyDown(QWidget *control, QKeyEvent *event); // F1: the code guide
    void EditKeiCDKeyDown(QKeyEvent *event); // remembers the key
    void EditJyuKuExit();
    // Text handlers of the cover's fields.
    void TblKenfMisNoSetText(Field &field, const QString &text);
    void TblKenfKMeiSetText(Field &field, const QString &text);
    void TblKenfYY2SetText(Field &field, const QString &text);
    void TblKenfYY2GetText(Field &field, QString &text, bool displayText);
    void TblKenfHasuSetText(Field &field, const QString &text);
    void TblKenfZHasuSetText(Field &field, const QString &text);
    void TblKenfZSyoriSetText(Field &field, const QString &text);
    void TblKenfZRitsuSetText(Field &field, const QString &text);
    void TblKenfKeiCDSetText(Field &field, const QString &text);
    void TblKenfPHyoSetText(Field &field, const QString &text);
    void TblKenfRoumu1SetText(Field &field, const QString &text);
    void TblKenfRoumu1GetText(Field &field, QString &text, bool displayText);
    void TblKenfTanKuSetText(Field &field, const QString &text);
    void TblKenfSyaCDSetText(Field &field, const QString &text);
    // Validators: the customer, staff and group codes fill the cover from their masters
    // and offer to register a new code; the print title takes its condition names.
    void TblKenfTeiCDValidate();
    void TblKenfTanCDValidate();
    void TblKenfGrpCDValidate();
    void TblKenfPHyoValidate();
    // The cover was stored: the new customer and staff codes the user agreed to are
    // registered in their masters.
    void CoverStored();
    // The cover's buttons: bill details, customer details, calculation settings.
    void BtSeiClick();
    void BtTisClick();
    void BtMisDrvClick();
    // A pick of the code guide while the cover page is shown: header codes (customers 0,
    // staff 1, own company 6, groups 9) and remark texts (2) into the remark edit in use.
    void PutCoverCodePick(int listKind, const QString &code, const QString &name);

    void FormCreate();
    void createMenus();
    void connectHandOffs(); // ZM50MisHandOff.cpp
    void connectSummary(); // ZM50MisSummary.cpp
    void showSummary(const summary::Result &result);

    // ---- EstimateView: what the document asks of the window -------------------------
    zmio::EstimateWindowContext WindowState() override { return Context(); }
    void StoreViewLayout() override { SaveGridLayout(); }
    bool MoveToTrash(const QString &path) override; // ZM50MisSave.cpp
    bool EntryPending() override;
    bool LineMayBeStored() override { return pendingErrorColumn_ == 999; }
    std::function<void()> LineAboutToBeStored() override; // ZM50MisLines.cpp
    void LineRefused(const QString &reason) override;
    void LevelFull() override;
    void Busy(bool on) override;
    // The text still typed in a cell into its line; false (the box shown) when refused.
    bool takeTypedText();
    void setStatusDates();
    void applyCoverScale(const QString &family, int size);
    QString coverText(const char *field);

    quint8 returnColumn_ = 0;
    bool shiftHeld_ = false;
    bool treeStale_ = false;
    qint32 editingLineNo_ = 0;
    quint8 codeEntryMode_ = 0;
    bool gridEditingMode_ = false;
    quint8 summaryLabourBase_ = 0;
    quint8 summaryCompositeMode_ = 0;
    qint32 pendingErrorColumn_ = 999;
    qint16 nextInsertLine_ = 0;
    qint16 lastKey_ = 0;
    QStringList summaryLevels_;
    QString memoCaption1_, memoCaption2_;
    QHash<QString, QAction *> items_;
    std::unique_ptr<CommandRegistry> commands_;
    QList<QMenu *> menus_;
    QList<QLabel *> statusPanels_; // StBar5
    bool listPriceShown_ = false;
    int shownPattern_ = 0; // the pattern whose columns the grid shows (MnPat0 … MnPat5)
    QString key_;
    std::shared_ptr<LineEntryState> lines_; // line-entry helpers of ZM50MisLines.cpp
    friend class LineEntryState;
    bool released_ = false; // the rows are gone and the name is free
    std::unique_ptr<ui::BusyCursor> busy_; // while the document says a step runs
    void releaseEstimate();
    void markLevelNode(int level, int value);

    // Line entry and grid helpers (ZM50MisLines.cpp, ZM50MisGrid.cpp).
    void BindLineDisplay();
    void BindGridHandlers();
    Field &line(const char *name);
    int shownLevel() const;
    int lineKind();
    int lineCodeValue();
    [[noreturn]] void refuseEntry(const QString &text, bool error, bool pending = true);
    [[noreturn]] void refusePriceText(); // a price text too long for its column
    // A figure a command computes, into the current line's cell as typing it there puts it,
    // brought to the cell's decimals by the command's rounding kind (PutLineFigure); a price
    // text too long is refused as a typed one is.
    void putCommandFigure(Field &cell, Fixed value, int rounding = -1);
    int FindPartNumber(const QString &text);
    void refillTree(int level);
    void enterTreeLevel(int level);
    bool skipColumn(int column);
    void skipOn(int column);
    void enterCodeColumn();
    void toggleCodeEntryMode();
    void showCodeGuide(int list);
    void hideGuides(bool material, bool code);
    bool guidesFollow() const;
    void enableBar(int bar, bool enabled);
    bool barEnabled(int bar) const; // some command of the main window's tool bar is enabled
    void enableCommand(const char *name, bool enabled);
    void beginLineEdit(bool append, bool insert);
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
