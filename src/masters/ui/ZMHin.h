#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

#include <QDialog>
#include <QImage>

namespace Ui {
class TFrmHin;
}
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class TZMGrid;

// The item master window "品名管理": the items of the item master in use by classification,
// the classifications, the item kinds and the list of item masters, on four pages. Modal;
// the set-item window may stay beside it.
class TFrmHin : public QDialog {
    Q_OBJECT
public:
    // The pages in the order of PgcHin.
    enum Page { Items = 0, Classes = 1, Kinds = 2, Masters = 3 };

    explicit TFrmHin(QWidget *parent = nullptr);
    ~TFrmHin() override;

    // Selects a page and runs the page-change step, as the main window does before showing.
    void ShowPage(Page page);
    // The page-change step (after the page changed).
    void PgcHinChange();

    void FillClassChooser();
    void Combo1Change();
    void ShowRecordCount();
    // Jumps to a code (digits only, at most 999990000) or to the nearest part number.
    void JumpTo(const QString &answer);
    void SetRowSelect(bool on);
    bool RowSelect() const;
    void SelectAllRows();

    // Own tables and data sources (published: the set-item window, the look-up list and the
    // item tools work on them).
    Table TblHin; // Z9HINMEI.DB, ranged to the chosen classification
    Table TblHin2; // Z9HINMEI.DB, never ranged
    Table TblHme; // Z9HIMST.DB
    Table TblSet8; // Z9HINSET.DB
    Table TblHsy; // Z7HINCD.DB
    Table TblFuku; // Z9FUK.DB, read only
    Table TblHik; // Z9hink.DB
    DataSource DsrHin;
    DataSource DsrHme;
    DataSource DsrHsy;
    DataSource DsrFuku;
    DataSource DsrHik;
    DataSource DsrHsyList; // the kinds list beside the classifications

    TZMGrid *ItemGrid() const; // DBGrd5

    // The item tools of the tool row (ZMHinTools.cpp).
    enum BulkTool { UnitPrices, Costs, ListPrices, Factors, Texts };
    // 範囲指定: row-select mode and the rows of a code range selected; false when the dialog
    // was cancelled or the range selected nothing.
    bool RangeSelect();
    void SpClearClick();
    void SpCdAddClick();
    void BulkChange(BulkTool tool);
    // The classification shown in the chooser, 0 for all.
    int ChosenClass() const;
    // The picture panel (ZMHinPicture.cpp). PictureSource: 1 a .jpg file, 2 a .bmp file or
    // the clipboard, 0 the stored picture.
    short PictureSource = 0;
    void ShowItemPicture();
    void SpPicClick();
    void SpGFileClick();
    void SpGCopyClick();
    void SpGPasteClick();
    void SpGDspClick();
    void SpGOkClick();
    void SpGCancelClick();
    void SpGDelClick();
    // The item master folders (ZMHinFolders.cpp): the master chooser, the list page's
    // commands and the backup of the master in use.
    void ChooseMaster(int index);
    bool MountItemMaster(const QString &folder);
    void EmptyItemMaster();
    void BtnCreClick();
    void Button5Click();
    void Button3Click();
    void BtBackUpClick();
    // The item clipboard and undo of row-select mode (ZMHinTools.cpp).
    void ItemCut(bool cut);
    void ItemDelete();
    void ItemPaste();
    void ItemUndo();

    // State the item tools read and set.
    bool UndoAvailable = false;
    int LastKey = 0; // 40 after the down arrow in the item grid
    int InsertBeforeCode = 0;
    bool LayoutReset = false;

    // What kept the item master's tables from opening: a folder another user holds (the
    // window is then not shown; the command tells it and may be tried again), or another
    // failure shown before the window shows. Empty when they opened.
    const QString &ItemMasterBusy() const { return itemMasterBusy_; }
    const QString &ItemMasterTrouble() const { return itemMasterTrouble_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void PgcHinChanging(int index);
    void Button4Click();
    void SpGyoSelClick();
    void SpAllClick();
    void SpAutoClick();
    void SpSetClick();
    void SpColEditClick();
    void SpResetClick();
    void ColEnter();
    void ShowLookupList();
    void PopMn1Popup();
    void DBGrd4DblClick();
    void refreshKindList();
    void DBGrd2DblClick();

private:
    void FormCreate();
    void FormClose();
    void setUpTables();
    void setUpItemFields();
    void setUpClassFields();
    void setUpKindFields();
    void setUpMasterFields();
    void setUpItemGrid();
    void setUpOtherGrids();
    void setUpPopupMenu();
    void openItemTables();
    void fillMasterChooser();
    void ShowMasterInUse();
    void setCodeLimits(int classCode);
    void refreshSetWindow();
    void openSetWindow();
    void showHint(const QString &text);
    TZMGrid *pageGrid(int page) const;
    Table *pageTable(int page);
    DataSource *pageSource(int page);

    // Table events.
    void TblHinBeforeEdit();
    void TblHinBeforeInsert();
    void TblHinAfterInsert();
    void TblHinBeforePost();
    void TblHinAfterPost();
    void TblHinPostEnded(bool stood);
    void forgetItemEdit(); // the code and set flag an item's edit began with
    void TblHinBeforeDelete();
    void TblHinAfterDelete();
    void TblHmeBeforePost();
    void TblHmeBeforeDelete();
    void TblHmeAfterDelete();

    Ui::TFrmHin *ui;
    QMenu *PopMn1 = nullptr;
    QLabel *hintPanel_ = nullptr;
    QLabel *countPanel_ = nullptr;
    int countedItems_ = -1; // the items listed when the count was last shown
    int currentPage_ = Items;
    bool itemFieldsReady_ = false;
    // The items were just listed for the window's opening: the page shown first lists them
    // no second time.
    bool listedOnOpening_ = false;
    bool closed_ = false; // FormClose ran
    void closeOnce();
    QString itemMasterBusy_;
    QString itemMasterTrouble_;

    // The codes proposed to the code change and the field deletion: the lowest and the highest
    // selected, the highest lowered to the end of the lowest's classification.
    std::pair<int, int> proposedRange();
    QList<int> selectedCodes();
    void afterItemTool();
    void setUpPicturePanel();
    void setUpMasterCommands();
    void reopenItemTables();
    void showPanelPicture(const QImage &image);
    void enablePictureButtons(bool copy, bool paste, bool actualSize, bool remove, bool store);
    QImage shownPicture_;
    QString chosenFile_; // the .jpg file of PictureSource 1

    // Between events of the tables.
    int OldItemCode = 0;
    QString OldSetFlag;
    int OldClassCode = 0;
    int deletedCode_ = 0;
    QString deletedFlag_;
    int deletedClass_ = 0;
    // What the set window does once the item's post has ended.
    enum class SetWindowAfterPost { None, Refresh, Open };
    SetWindowAfterPost setWindowAfterPost_ = SetWindowAfterPost::None;
};

// The window while it exists.
extern TFrmHin *FrmHin;

// The main window's item-master commands (品名編集, 分類登録, 品種登録, 品名ﾏｽﾀ管理 and the
// material guide's 品交換): the window on the command's page, modal, and afterwards the
// guides brought up to date with the masters.
void ItemMasterCommand(TFrmHin::Page page);
