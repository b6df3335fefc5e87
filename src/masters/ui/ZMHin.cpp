/*
 * Runs the item master window, whose four pages edit the items, their classifications, the kinds
 * and the list of item masters, each page through its own table, data source and grid. The
 * constructor sets up tables, grids and menu, and FormCreate then opens the files and restores the
 * saved layout. Item changes pass through the table's hooks: the Before hooks note the old code
 * and set flag, and the After hooks use them to bring the set links in line within the same write.
 * Choosing a classification narrows the item table and moves the limits of the code field with it.
 * ItemMasterCommand opens the window on a page and afterwards brings the shared tables and the
 * guide windows up to date.
 */
#include "masters/ui/ZMHin.h"

#include "core/TableCatalog.h"
#include "core/WorkDbRepair.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "core/links/GuideLink.h"
#include "masters/ZMHinRec.h"
#include "masters/ZMHinRules.h"
#include "masters/ui/HinIni.h"
#include "masters/ui/SetHin.h"
#include "masters/ui/TaniSel.h"
#include "masters/ui/ZM50Gid2.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DbGridColumnFile.h"
#include "platform/ui/DbUiSupport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_ZMHin.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <cmath>
#include <limits>
#include <span>
#include <utility>

// The window that now exists, or null. The constructor sets it, and the destructor clears it only
// while it still points to the window being destroyed, so the end of an older window does not wipe
// out a newer one.
TFrmHin *FrmHin = nullptr;

namespace {

const QString SetFlagField = QStringLiteral("fSetFlg");

// One column's prompt. ColEnter compares field with the name of the selected column's field and
// shows text; editor decides whether the grid keeps its cell editor open there. A column without
// an entry gets an empty prompt and no standing editor.
struct Hint {
    const char *field;
    const char *text;
    bool editor;
};

// The prompt of each column by page, and whether the cell editor stays open in it.
const Hint itemHints[] = {
    {"fCD", "コード番号入力", false},
    {"fHinban", "品番 入力（半角６４文字以内）", true},
    {"fMei", "品名 入力（４０文字以内）", true},
    {"fHinSu1", "数量 入力", false},
    {"fTani", "単位入力／Ｆ１ 単位選択", true},
    {"fTanka", "単価 入力", false},
    {"fGenka", "原価 入力", false},
    {"fTeika", "定価 入力", false},
    {"fKake1", "歩掛１ 入力", false},
    {"fKake2", "歩掛２ 入力", false},
    {"fKake3", "歩掛３ 入力", false},
    {"fKake4", "歩掛４ 入力", false},
    {"fKake5", "歩掛５ 入力", false},
    {"fHinsyu", "品種コード 入力／Ｆ１ 品種選択", false},
    {"fSetFlg", "ｾｯﾄ品番設定／１…ｾｯﾄ、空白…解除", false},
    {"fRi1", "率1 入力", false},
    {"fRi2", "率2 入力", false},
    {"fHokyu", "補給率 入力", false},
    {"fURL", "ＵＲＬ 入力（半角１２８文字以内）", true},
    {"fImage", "画像　○：有り　　空白：無し", false},
    {"fTiiki", "単価地域名 入力（１０文字以内）", true},
    {"fExpCD1", "外部ｺｰﾄﾞ1 入力（半角３２文字以内）", true},
    {"fExpCD2", "外部ｺｰﾄﾞ2 入力（半角１８文字以内）", true},
};
const Hint classHints[] = {
    {"fCD", "コード（１～９０）入力", false},
    {"fHinsyu", "品種コード番号 入力", false},
    {"fMei", "分類名称 入力（５０文字以内）", true},
};
const Hint kindHints[] = {
    {"fCD", "品種コード番号（数字４桁以内 重複はできません。）", false},
    {"fMei", "品種名称（１５文字以内）", true},
    {"fRi1", "雑材率 １ 入力 ０～９９９（単位％）", false},
    {"fRi2", "雑材率 ２ 入力 ０～９９９（単位％）", false},
    {"fFTanCD", "複合単価の計算式Ｎｏ入力", false},
    {"fFTanMei", "複合単価計算式を選択", false},
    {"fKakeMei1", "歩掛名称１（１６文字以内）", true},
    {"fKakeMei2", "歩掛名称２（１６文字以内）", true},
    {"fKakeMei3", "歩掛名称３（１６文字以内）", true},
    {"fKakeMei4", "歩掛名称４（１６文字以内）", true},
    {"fKakeMei5", "歩掛名称５（１６文字以内）", true},
    {"fHokyu", "補給率 入力", false},
};
const Hint masterHints[] = {
    {"fCD", "品名ﾏｽﾀ番号（数字４桁以内 重複はできません。）", false},
    {"fMei", "ﾏｽﾀ名称（全角１６文字以内）", true},
    {"fPath", "品名ﾏｽﾀのﾊﾟｽ情報（２５５文字以内）", true},
};

const QString RowSelectHint = QStringLiteral(
    "行選択モード  行移動 ↑↓ [複数行選択 ： Shift＋↑↓] [離れた行を選択 ： Ctrl＋ﾏｳｽ左ｸﾘｯｸ] "
    "[選択解除 ： Esc]");

// Item fields with their captions (the labelled fields, in table order).
const std::pair<const char *, const char *> itemCaptions[] = {
    {"fCD", "コード"},    {"fHinban", "品  番"},    {"fMei", "品名"},         {"fHinSu1", "数量"},
    {"fTani", "単位"},    {"fTanka", "単価"},       {"fGenka", "原価"},       {"fTeika", "定価"},
    {"fKake1", "歩掛１"}, {"fKake2", "歩掛２"},     {"fKake3", "歩掛３"},     {"fKake4", "歩掛４"},
    {"fKake5", "歩掛５"}, {"fHinsyu", "品種"},      {"fSetFlg", "ｾｯﾄ"},       {"fRi1", "率１"},
    {"fRi2", "率２"},     {"fHokyu", "補給率"},     {"fURL", "URL"},          {"fImage", "画像"},
    {"fTiiki", "地域名"}, {"fExpCD1", "外部ｺｰﾄﾞ1"}, {"fExpCD2", "外部ｺｰﾄﾞ2"},
};

// Only names the table and opens nothing, so a caller can still choose an index before Open, as
// JumpTo does for its search by part number.
void onAlias(Table &table, const char *session, QLatin1StringView alias, const char *name)
{
    table.SetSessionName(QString::fromLatin1(session));
    table.SetDatabaseName(alias.toString());
    table.SetTableName(QString::fromLatin1(name));
}

// The rows of a table of the component's folder, counted by the database.
int countedRows(const Table &table)
{
    // The query takes only session, folder and table name from the component, so a range set on
    // that component does not lower the count.
    Query count;
    count.SetSessionName(table.SessionName());
    count.SetDatabaseName(table.DatabaseName());
    count.SQL() = {QStringLiteral("select count(*) from ") + table.TableName()};
    count.Open();
    return count.Fields(0).AsInteger();
}

// Fills up on the right and never cuts: padded(7, 4) gives "7" and three blanks. Combo1Change
// reads the classification back from the first two characters of the entry, so the width of 2 used
// in FillClassChooser has to stay in step with it.
QString padded(int code, int width)
{
    return QString::number(code).leftJustified(width, u' ');
}

bool editing(const DataSet &ds)
{
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}

// The price columns show a price with its decimals ("12,345.67") whole in the grid's font,
// whose digits may be wider than those the widths were chosen for.
void fitPriceColumns(DBGrid &grid)
{
    // Rounded up before the margin is added: a text 61.2 pixels wide asks for 62 + 4 = 66, so the
    // last digit is not cut.
    const int width
        = int(std::ceil(QFontMetricsF(grid.font()).horizontalAdvance(QStringLiteral("99,999.99"))))
        + 4;
    DBGridColumns &columns = grid.Columns();
    for (const char *name : {"fTanka", "fGenka", "fTeika"}) {
        // A column that is not in the grid is passed over, and one that is already wider keeps its
        // width: the widths only grow here.
        const int i = columns.IndexOf(QString::fromLatin1(name));
        if (i >= 0 && columns[i].Width() < width)
            columns[i].SetWidth(width);
    }
}

} // namespace

// FormCreate has to run last: it loads the saved layouts into columns that setUpItemGrid and
// setUpOtherGrids have added, and opens tables whose names setUpTables has given.
TFrmHin::TFrmHin(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmHin)
{
    ui->setupUi(this);
    setModal(true);
    hintPanel_ = new QLabel(this);
    hintPanel_->setObjectName(QStringLiteral("StBar1Hint"));
    countPanel_ = new QLabel(this);
    countPanel_->setObjectName(QStringLiteral("StBar1Count"));
    countPanel_->setMinimumWidth(200);
    ui->StBar1->addWidget(hintPanel_, 1);
    ui->StBar1->addPermanentWidget(countPanel_);
    FrmHin = this;

    setUpTables();
    setUpItemGrid();
    setUpOtherGrids();
    setUpPopupMenu();

    connect(ui->PgcHin, &QTabWidget::currentChanged, this, &TFrmHin::PgcHinChanging);
    // activated comes only from a choice by the user. FillClassChooser and JumpTo set the index
    // from code, and that does not list the items anew.
    connect(ui->Combo1, &QComboBox::activated, this,
            [this] { ui::guarded([this] { Combo1Change(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->Button4, &QPushButton::clicked, this, &TFrmHin::Button4Click);
    connect(ui->SpGyoSel, &QToolButton::clicked, this, &TFrmHin::SpGyoSelClick);
    connect(ui->SpAll, &QToolButton::clicked, this, &TFrmHin::SpAllClick);
    connect(ui->SpAuto, &QToolButton::clicked, this, &TFrmHin::SpAutoClick);
    connect(ui->SpSet, &QToolButton::clicked, this, &TFrmHin::SpSetClick);
    connect(ui->SpColEdit, &QToolButton::clicked, this, &TFrmHin::SpColEditClick);
    connect(ui->SpReset, &QToolButton::clicked, this, &TFrmHin::SpResetClick);
    // In row-select mode whole items travel through the item clipboard; else the cell's text.
    connect(ui->SpCut, &QToolButton::clicked, this, [this] {
        ui::guarded([this] { RowSelect() ? ItemCut(true) : ItemGrid()->CutToClipboard(); });
    });
    connect(ui->SpCopy, &QToolButton::clicked, this, [this] {
        ui::guarded([this] { RowSelect() ? ItemCut(false) : ItemGrid()->CopyToClipboard(); });
    });
    connect(ui->SpPaste, &QToolButton::clicked, this, [this] {
        ui::guarded([this] { RowSelect() ? ItemPaste() : ItemGrid()->PasteFromClipboard(); });
    });
    connect(ui->DBNav1, &DBNavigator::clicked, this, [this](DBNavigator::Button button) {
        // Forgets a Down key pressed earlier, which TblHinAfterInsert would otherwise still count
        // when it asks for a code proposal.
        LastKey = 0;
        // The new or changed row is typed in the grid: what follows the click goes there.
        if (button == DBNavigator::Insert || button == DBNavigator::Edit) {
            TZMGrid *grid = pageGrid(ui->PgcHin->currentIndex());
            grid->setFocus(Qt::OtherFocusReason);
            if (grid->currentIndex().isValid())
                grid->edit(grid->currentIndex());
        }
    });
    connect(ui->SpHani, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { RangeSelect(); }); });
    connect(ui->SpClear, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SpClearClick(); }); });
    connect(ui->SpCdAdd, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SpCdAddClick(); }); });
    const std::pair<QToolButton *, BulkTool> bulkButtons[] = {{ui->SpTan1, UnitPrices},
                                                              {ui->SpTan2, Costs},
                                                              {ui->SpTan3, ListPrices},
                                                              {ui->SpKake1, Factors},
                                                              {ui->SpRpl, Texts}};
    // The tool is copied into the lambda, because the loop's binding is gone by the time the
    // button is clicked.
    for (const auto &[button, tool] : bulkButtons)
        connect(button, &QToolButton::clicked, this,
                [this, tool = tool] { ui::guarded([this, tool] { BulkChange(tool); }); });
    setUpPicturePanel();
    setUpMasterCommands();
    FormCreate();
}

// Rows still open here are given up, not stored. On the usual way out FormClose has already dealt
// with them; what remains is a window that ends without it, as when ItemMasterCommand finds the
// master busy, or a closing that broke off.
TFrmHin::~TFrmHin()
{
    for (Table *t : {&TblHin, &TblHme, &TblHsy, &TblHik}) {
        if (editing(*t))
            t->Cancel();
    }
    // The set window is a child of this one (see openSetWindow). Left to Qt, it would be destroyed
    // only after the tables and other members of this window, so it goes first.
    if (FrmSet1)
        delete FrmSet1;
    if (FrmHin == this)
        FrmHin = nullptr;
    ui::releaseForm(this, ui);
}

TZMGrid *TFrmHin::ItemGrid() const
{
    return ui->DBGrd5;
}

// ---- Tables and fields -------------------------------------------------------------------

void TFrmHin::setUpTables()
{
    onAlias(TblHin, "Session2", ZMROHIN7, "Z9HINMEI.DB");
    // A second component on the item file. Combo1Change narrows TblHin only, so this one still
    // reaches the whole master when a code is proposed for a new row.
    onAlias(TblHin2, "Session2", ZMROHIN7, "Z9HINMEI.DB");
    onAlias(TblHme, "Session2", ZMROHIN7, "Z9HIMST.DB");
    onAlias(TblSet8, "Session2", ZMROHIN7, "Z9HINSET.DB");
    onAlias(TblHsy, "Session1", ZMROTBL7, "Z7HINCD.DB");
    onAlias(TblFuku, "Session1", ZMROTBL7, "Z9FUK.DB");
    onAlias(TblHik, "Session0", ZMROINI7, "Z9hink.DB");
    DsrHin.SetDataSet(&TblHin);
    // The grids of the other pages follow their tables from the first showing of their page:
    // until then no opening or change of those tables lays out a grid nobody sees.
    for (DataSource *hidden : {&DsrHme, &DsrHsy, &DsrFuku, &DsrHik, &DsrHsyList})
        hidden->SetEnabled(false);
    DsrHme.SetDataSet(&TblHme);
    DsrHsy.SetDataSet(&TblHsy);
    DsrFuku.SetDataSet(&TblFuku);
    DsrHik.SetDataSet(&TblHik);
    // The kind table and the list of masters lie outside the item master's folder, so their fields
    // can be set up before a master is open. The item and classification fields wait for
    // openItemTables.
    setUpKindFields();
    setUpMasterFields();
}

void TFrmHin::setUpItemFields()
{
    for (const auto &[field, caption] : itemCaptions)
        TblHin.FieldByName(field).SetDisplayLabel(QString::fromUtf8(caption));
    for (int n = 1; n <= 5; ++n)
        TblHin.FieldByName(QStringLiteral("fKake%1").arg(n))
            .SetDisplayFormat(QStringLiteral("0.0000;;#"));
    TblHin.FieldByName("fHokyu").SetDisplayFormat(QStringLiteral("0.00;;#"));
    // Prices with their thousands, as the estimate and its printout show them.
    for (const char *name : {"fTanka", "fGenka", "fTeika"})
        TblHin.FieldByName(name).SetDisplayFormat(QStringLiteral(",0.##"));
    TblHin.FieldByName("fHinSu1").SetDisplayFormat(QStringLiteral(",0.###"));

    Field &setFlag = TblHin.FieldByName("fSetFlg");
    // The cell shows ｾｯﾄ for "1", 子品番 for "2" and nothing for any other value, while the text for
    // editing stays the stored code.
    setFlag.OnGetText = [](Field &f, QString &text, bool displayText) {
        const QString v = f.AsString();
        if (!displayText)
            text = v;
        else
            text = v == u"1" ? QStringLiteral("ｾｯﾄ")
                : v == u"2"  ? QStringLiteral("子品番")
                             : QString();
    };
    // 解除 (or nothing) clears the mark; any text of the field's list stands for its code ("1",
    // "1 ｾｯﾄ", "ｾｯﾄ" as the cell shows it); 子品番 only where the item is one (the set window
    // makes members). Any other text is refused, the mark kept.
    setFlag.OnSetText = [this](Field &f, const QString &text) {
        const QString typed = text.trimmed();
        QString value;
        if (!typed.isEmpty() && typed != u"解除") {
            value = f.Domain() ? f.Domain()->choiceOf(typed) : QString();
            if (value.isEmpty() || (value == u"2" && f.AsString() != u"2"))
                f.RefuseText(typed, QStringLiteral("一覧の値"));
        }
        // Asked only when the item was 子品番 as the edit began and still is. A new row has an empty
        // OldSetFlag and is not asked, and once the mark has been cleared in this edit the
        // question does not come again. A refusal breaks off before SetAsString, so the mark
        // stays.
        if (OldSetFlag == u"2" && f.AsString() == u"2" && value != u"2") {
            if (ui::alert(ui::Beep::Information,
                          QStringLiteral(
                              "この品ｺｰﾄﾞは子品番として使用されています。子品番を解除しますか？"),
                          ui::BoxKind::Warning, ui::Buttons::OkCancel, this)
                != ui::Answer::Ok)
                abortSilently();
        }
        f.SetAsString(value);
    };
    // The field holds the bytes of a picture, so the cell gets a mark in place of them: ○ when
    // there is at least one byte, blank for null or empty.
    TblHin.FieldByName("fImage").OnGetText = [](Field &f, QString &text, bool) {
        text = f.IsNull() || f.AsBytes().isEmpty() ? QString() : QStringLiteral("○");
    };

    Field &code = TblHin.FieldByName("fCD");
    code.SetMinValue(FirstItemCode);
    code.SetMaxValue(LastItemCode);
    code.OnValidate = [this](Field &f) {
        if (ui->Combo1->currentIndex() > 0 || f.IsNull())
            return; // the field's limits hold the chosen classification
        const int classCode = itemClassOf(f.AsInteger());
        // The search uses a table of its own, so the row of TblHme, which may be in the middle of
        // an edit on its page, does not move.
        Table classes;
        onAlias(classes, "Session2", ZMROHIN7, "Z9HIMST.DB");
        classes.Open();
        if (!classes.FindKey({classCode})) {
            ui::alert(
                ui::Beep::Information,
                QStringLiteral(
                    "このコードが属する分類 '%1' がありません。分類 '%1' を先に登録してください")
                    .arg(classCode),
                ui::BoxKind::Warning, ui::Buttons::Ok, this);
            abortSilently();
        }
    };

    TblHin.BeforeEdit = [this](DataSet &) { TblHinBeforeEdit(); };
    TblHin.BeforeInsert = [this](DataSet &) { TblHinBeforeInsert(); };
    TblHin.AfterInsert = [this](DataSet &) { TblHinAfterInsert(); };
    TblHin.BeforePost = [this](DataSet &) { TblHinBeforePost(); };
    TblHin.AfterPost = [this](DataSet &) { TblHinAfterPost(); };
    TblHin.PostEnded = [this](DataSet &, bool stood) { TblHinPostEnded(stood); };
    TblHin.AfterCancel = [this](DataSet &) { forgetItemEdit(); };
    // An item's row and the set links that follow its code and flag are written as one, and
    // go as one.
    TblHin.SetWholePosts(true);
    TblHin.SetWholeDeletes(true);
    TblHin.BeforeDelete = [this](DataSet &) { TblHinBeforeDelete(); };
    TblHin.AfterDelete = [this](DataSet &) { TblHinAfterDelete(); };
}

void TFrmHin::setUpClassFields()
{
    TblHme.FieldByName("fCD").SetDisplayLabel(QStringLiteral("コード"));
    TblHme.FieldByName("fHinsyu").SetDisplayLabel(QStringLiteral("品種"));
    TblHme.FieldByName("fMei").SetDisplayLabel(QStringLiteral("名  称"));
    TblHme.FieldByName("fCD").SetMinValue(hin::FirstClass);
    TblHme.FieldByName("fCD").SetMaxValue(hin::LastClass);
    // The code as stored before the edit. TblHmeBeforePost compares it with the new one to see
    // whether items have to move; 0 means that no stored row is being edited, so a new
    // classification moves nothing.
    TblHme.BeforeEdit = [this](DataSet &ds) { OldClassCode = ds.FieldByName("fCD").AsInteger(); };
    TblHme.AfterCancel = [this](DataSet &) { OldClassCode = 0; };
    TblHme.BeforePost = [this](DataSet &) { TblHmeBeforePost(); };
    TblHme.AfterPost = [this](DataSet &) {
        OldClassCode = 0;
        // Filling the chooser anew sets it back to 全分類. The item list follows when the items page
        // is shown next, because PgcHinChange then runs Combo1Change.
        FillClassChooser();
        ShowRecordCount();
    };
    // A classification goes with its items and their set links, as one.
    TblHme.SetWholeDeletes(true);
    TblHme.BeforeDelete = [this](DataSet &) { TblHmeBeforeDelete(); };
    TblHme.AfterDelete = [this](DataSet &) { TblHmeAfterDelete(); };
}

void TFrmHin::setUpKindFields()
{
    const std::pair<const char *, const char *> captions[] = {{"fCD", "コード"},
                                                              {"fMei", "名称"},
                                                              {"fRi1", "率１"},
                                                              {"fRi2", "率２"},
                                                              {"fFTanCD", "式Ｎｏ"},
                                                              {"fKakeMei1", "歩掛名称１"},
                                                              {"fKakeMei2", "歩掛名称２"},
                                                              {"fKakeMei3", "歩掛名称３"},
                                                              {"fKakeMei4", "歩掛名称４"},
                                                              {"fKakeMei5", "歩掛名称５"},
                                                              {"fHokyu", "補給率"}};
    for (const auto &[field, caption] : captions)
        TblHsy.FieldByName(field).SetDisplayLabel(QString::fromUtf8(caption));
    TblHsy.FieldByName("fCD").SetMinValue(hin::FirstKind);
    TblHsy.FieldByName("fCD").SetMaxValue(hin::LastKind);
    TblFuku.FieldByName("fCD").SetDisplayLabel(QStringLiteral("式Ｎｏ"));
    TblFuku.FieldByName("fMei").SetDisplayLabel(QStringLiteral("名  称"));
    TblFuku.FieldByName("fSiki1").SetDisplayLabel(QStringLiteral("複合単価計算式"));
    // fFTanMei is found, not typed: the row of TblFuku whose fCD equals this row's fFTanCD gives
    // its fMei. With 3 in fFTanCD the cell shows the name of formula 3.
    TblHsy
        .AddLookupField(QStringLiteral("fFTanMei"), FieldType::String, 20,
                        QStringLiteral("fFTanCD"), TblFuku, QStringLiteral("fCD"),
                        QStringLiteral("fMei"))
        .SetDisplayLabel(QStringLiteral("複合単価計算式"));
    // An empty formula number is accepted, as a kind may have no formula; a number must exist in
    // TblFuku, which therefore has to be open while kinds are edited.
    TblHsy.FieldByName("fFTanCD").OnValidate = [this](Field &f) {
        if (f.IsNull())
            return;
        if (TblFuku.Lookup(QStringLiteral("fCD"), {f.AsInteger()}, QStringLiteral("fCD"))
                .isNull()) {
            ui::alert(ui::Beep::Information, QStringLiteral("\r\n複合単価式が設定されていません"),
                      ui::BoxKind::Warning, ui::Buttons::Ok, this);
            abortSilently();
        }
    };
    TblHsy.AfterPost = [this](DataSet &) {
        ShowRecordCount();
        // The list beside the classifications reads FrmDbm's own component on the kinds, not this
        // table, so it has to be read again after a post or a delete.
        refreshKindList();
    };
    TblHsy.AfterDelete = [this](DataSet &) {
        ShowRecordCount();
        refreshKindList();
    };
}

void TFrmHin::setUpMasterFields()
{
    TblHik.FieldByName("fCD").SetDisplayLabel(QStringLiteral("コード"));
    TblHik.FieldByName("fMei").SetDisplayLabel(QStringLiteral("名  称"));
    TblHik.FieldByName("fPath").SetDisplayLabel(QStringLiteral("パス情報"));
    TblHik.FieldByName("fCD").SetMinValue(hin::FirstMasterNumber);
    TblHik.FieldByName("fCD").SetMaxValue(hin::LastMasterNumber);
}

void TFrmHin::setUpItemGrid()
{
    TZMGrid *grid = ui->DBGrd5;
    grid->SetDataSource(&DsrHin);
    // Rows that came or went under the window (an item another user deleted, found as an
    // edit starts) change the count with the rows.
    connect(&DsrHin, &DataSource::dataEvent, this, [this](DataEvent event, Field *) {
        // ShowRecordCount runs a count query over the whole master, so it is called only when the
        // number of listed rows differs from the one shown last. Events that leave the number
        // alone cost no query.
        if (event == DataEvent::DataSetChange && TblHin.Active()
            && ui->PgcHin->currentIndex() == Items && TblHin.RecordCount() != countedItems_)
            ShowRecordCount();
    });
    // Lives to the end of the method, so the adding, the widths and the buttons below all fall
    // into one update of the columns.
    const DBGridColumns::Update update(grid->Columns());
    struct Col {
        const char *field;
        const char *title;
    };
    const Col cols[]
        = {{"fCD", nullptr},    {"fHinban", nullptr}, {"fMei", "品  名"},   {"fHinSu1", nullptr},
           {"fTani", nullptr},  {"fTanka", "単 価"},  {"fGenka", "原 価"},  {"fTeika", nullptr},
           {"fKake1", nullptr}, {"fKake2", nullptr},  {"fKake3", nullptr},  {"fKake4", nullptr},
           {"fKake5", nullptr}, {"fHinsyu", nullptr}, {"fSetFlg", nullptr}, {"fRi1", nullptr},
           {"fRi2", nullptr},   {"fHokyu", nullptr},  {"fURL", nullptr},    {"fImage", nullptr},
           {"fTiiki", nullptr}, {"fExpCD1", nullptr}, {"fExpCD2", nullptr}};
    for (const Col &c : cols) {
        DBGridColumn &col = grid->Columns().Add();
        col.SetFieldName(QString::fromLatin1(c.field));
        if (c.title)
            col.SetTitleCaption(QString::fromUtf8(c.title));
    }
    // One width for each of the 23 columns, in the order of cols: the third, 364, belongs to fMei
    // and the nineteenth, 388, to fURL. The loop runs over the grid's columns, so a column added
    // or moved above needs its width added or moved here too.
    const int widths[] = {46, 100, 364, 50, 40, 50, 50,  50, 50, 50,  50, 50,
                          50, 46,  46,  34, 34, 46, 388, 28, 76, 196, 196};
    for (int i = 0; i < grid->Columns().Count(); ++i)
        grid->Columns()[i].SetWidth(widths[i]);
    DBGridColumns &columns = grid->Columns();
    // The button of these two columns leads to ShowLookupList, the same list that F1 opens in
    // them.
    columns[columns.IndexOf(QStringLiteral("fTani"))].SetEllipsisButton(true);
    columns[columns.IndexOf(QStringLiteral("fHinsyu"))].SetEllipsisButton(true);
    // 子品番 is not offered, since an item becomes a member in the set window. The texts are turned
    // into codes by the OnSetText of the field: 解除 into an empty value, "1 ｾｯﾄ" into "1".
    columns[columns.IndexOf(QStringLiteral("fSetFlg"))].SetPickList(
        {QStringLiteral("解除"), QStringLiteral("1 ｾｯﾄ")});
    DBGridColumn &image = columns[columns.IndexOf(QStringLiteral("fImage"))];
    image.SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    image.SetReadOnly(true);

    grid->OnKeyDown = [this](int &key, Qt::KeyboardModifiers mods) {
        // 40 after a Down key, 0 after any other. TblHinAfterInsert passes this on, so that the
        // code proposal can depend on whether Down led to the new row.
        LastKey = key == Qt::Key_Down ? 40 : 0;
        // The item clipboard and undo of row-select mode.
        if (RowSelect() && mods == Qt::ControlModifier) {
            // The key is kept in a copy because key itself is set to 0 first. That tells the grid
            // the key is used up, and the command that follows still needs to know which one it
            // was.
            const int pressed = key;
            switch (pressed) {
            case Qt::Key_X:
            case Qt::Key_C:
            case Qt::Key_V:
            case Qt::Key_Delete:
            case Qt::Key_Z:
                key = 0;
                ui::guarded([this, pressed] {
                    if (pressed == Qt::Key_X || pressed == Qt::Key_C)
                        ItemCut(pressed == Qt::Key_X);
                    else if (pressed == Qt::Key_V)
                        ItemPaste();
                    else if (pressed == Qt::Key_Delete)
                        ItemDelete();
                    else if (UndoAvailable)
                        ItemUndo();
                });
                return;
            default:
                break;
            }
        }
        Field *field = ui->DBGrd5->SelectedField();
        // Only F1 by itself counts. The keypad flag is taken out before the comparison, so it does
        // not get in the way, while Shift, Ctrl or Alt with F1 pass through to the grid.
        if (key == Qt::Key_F1 && (mods & ~Qt::KeypadModifier) == Qt::NoModifier && field
            && (field->FieldName() == u"fTani" || field->FieldName() == u"fHinsyu")) {
            key = 0;
            ShowLookupList();
            return;
        }
        // The set column takes a blank and "1" only.
        if (field && field->FieldName() == SetFlagField && !(mods & Qt::ControlModifier)
            && key > Qt::Key_Space && key <= Qt::Key_ydiaeresis && key != Qt::Key_1) {
            // Reached by the printable keys above Space, 0x21 to 0xFF, other than "1". Space lies
            // below that range, and Delete, Backspace and the arrows have much larger key codes,
            // so they still work; so do the Ctrl shortcuts.
            dbui::refuseKey();
            key = 0;
        }
    };
    grid->OnDrawColumnCell
        = [this](const DBGridColumn &, int, const DBGridDrawState &state, DBGridCellStyle &style) {
              if (RowSelect() && state.selected && !state.focused) {
                  style.background = Qt::black;
                  style.foreground = Qt::white;
              }
              // The stored colour is painted only while SpAuto is pressed and never on the focused
              // cell. It is set after the black of a chosen row, so where both apply the
              // background is the stored colour.
              if (!ui->SpAuto->isChecked() || state.focused)
                  return;
              const Field &color = TblHin.FieldByName("fColor");
              if (color.IsNull())
                  return;
              // The lowest byte is red, the next green, the third blue. The value 16744448
              // (0xFF8000) gives red 0, green 128 and blue 255.
              const quint32 c = quint32(color.AsInteger());
              style.background = QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
          };
    connect(grid, &DBGrid::colEnter, this, &TFrmHin::ColEnter);
    connect(grid, &DBGrid::editButtonClick, this, &TFrmHin::ShowLookupList);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopMn1Popup();
        PopMn1->exec(ui->DBGrd5->viewport()->mapToGlobal(pos));
    });
}

void TFrmHin::setUpOtherGrids()
{
    ui->DBGrd3->SetDataSource(&DsrHme);
    // This list shows the shared kind table of FrmDbm, while DBGrd1 edits the kinds through this
    // window's TblHsy. refreshKindList brings the shared one up to date.
    DsrHsyList.SetDataSet(&FrmDbm->TblHsy);
    ui->DBGrd4->SetDataSource(&DsrHsyList);
    ui->DBGrd4->SetReadOnly(true);
    // Whole rows and no typing: the grid only offers values, and a double click carries the chosen
    // code into the classification grid.
    ui->DBGrd4->SetOptions((DBGrid::DefaultOptions | DBGrid::RowSelect) & ~DBGrid::Editing);
    const DBGridColumns::Update kindListUpdate(ui->DBGrd4->Columns());
    const DBGridColumns::Update kindUpdate(ui->DBGrd1->Columns());
    const DBGridColumns::Update formulaUpdate(ui->DBGrd2->Columns());
    for (const auto &[field, caption] :
         {std::pair {"fCD", u"品種ｺｰﾄﾞ"}, std::pair {"fMei", u"品種名"}}) {
        DBGridColumn &c = ui->DBGrd4->Columns().Add();
        c.SetFieldName(QString::fromLatin1(field));
        c.SetTitleCaption(QString::fromUtf16(caption));
    }
    ui->DBGrd1->SetDataSource(&DsrHsy);
    for (const char *field : {"fCD", "fMei", "fRi1", "fRi2", "fFTanCD", "fFTanMei", "fKakeMei1",
                              "fKakeMei2", "fKakeMei3", "fKakeMei4", "fKakeMei5", "fHokyu"}) {
        DBGridColumn &c = ui->DBGrd1->Columns().Add();
        c.SetFieldName(QString::fromLatin1(field));
        if (QByteArrayView(field) == "fMei")
            c.SetTitleCaption(QStringLiteral("名　称"));
    }
    ui->DBGrd2->SetDataSource(&DsrFuku);
    ui->DBGrd2->SetReadOnly(true);
    ui->DBGrd2->SetOptions((DBGrid::DefaultOptions | DBGrid::RowSelect) & ~DBGrid::Editing);
    for (const char *field : {"fCD", "fMei", "fSiki1"})
        ui->DBGrd2->Columns().Add().SetFieldName(QString::fromLatin1(field));
    ui->DBGrd6->SetDataSource(&DsrHik);
    for (DBGrid *g : {static_cast<DBGrid *>(ui->DBGrd3), static_cast<DBGrid *>(ui->DBGrd1),
                      static_cast<DBGrid *>(ui->DBGrd6)})
        connect(g, &DBGrid::colEnter, this, &TFrmHin::ColEnter);
    // Mouse events of a scrolling view arrive at its viewport, not at the grid itself, so the
    // filter sits there. eventFilter compares the receiver with these same two viewports.
    ui->DBGrd4->viewport()->installEventFilter(this);
    ui->DBGrd2->viewport()->installEventFilter(this);
}

void TFrmHin::setUpPopupMenu()
{
    PopMn1 = new QMenu(this);
    PopMn1->setObjectName(QStringLiteral("PopMn1"));
    // The object name is more than a label: PopMn1Popup finds the actions by it and uses the
    // result without a check, so a name changed here has to change there too.
    auto add = [this](const char *name, const QString &caption, std::function<void()> work) {
        QAction *a = PopMn1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [work] { ui::guarded(work); });
        return a;
    };
    // Setting the button's state from code sends no clicked signal, so the handler is called
    // directly after the flip. The tick of the entry itself is set in PopMn1Popup.
    QAction *rowSelect = add("MnGyoSel", QStringLiteral("行選択(&S)"), [this] {
        ui->SpGyoSel->setChecked(!ui->SpGyoSel->isChecked());
        SpGyoSelClick();
    });
    rowSelect->setCheckable(true);
    add("MnHani", QStringLiteral("範囲指定(&H)"), [this] { RangeSelect(); });
    PopMn1->addSeparator();
    add("MnCut", QStringLiteral("切り取り(&T)"),
        [this] { RowSelect() ? ItemCut(true) : ItemGrid()->CutToClipboard(); });
    add("MnCopy", QStringLiteral("ｺﾋﾟｰ(&C)"),
        [this] { RowSelect() ? ItemCut(false) : ItemGrid()->CopyToClipboard(); });
    add("MnPaste", QStringLiteral("貼り付け(&P)"),
        [this] { RowSelect() ? ItemPaste() : ItemGrid()->PasteFromClipboard(); });
    add("MnDel", QStringLiteral("削除(&D)"),
        [this] { RowSelect() ? ItemDelete() : ItemGrid()->ClearSelection(); });
    add("MnUndo", QStringLiteral("元に戻す(&U)"), [this] { ItemUndo(); });
    add("MnAll", QStringLiteral("すべて選択(&A)"), [this] { SpAllClick(); });
    PopMn1->addSeparator();
    add("MnIns", QStringLiteral("行挿入(&I)"), [this] {
        // Row-select mode takes editing away from the grid, so it has to end before a row is
        // inserted that the user is to fill in.
        SetRowSelect(false);
        LastKey = 0;
        TblHin.Insert();
        ui->DBGrd5->setFocus();
    });
}

// ---- Opening and closing -----------------------------------------------------------------

void TFrmHin::FormCreate()
{
    OldItemCode = 0;
    OldSetFlag.clear();
    FrmDbm->TblTan.Open();
    TblHsy.Open();
    TblFuku.Open();
    FrmDbm->TblHsy.Open();

    const QString work = AliasDir(ZMROINI7);
    // A temphin.dat still lying there is not taken over into the new window, which starts with
    // nothing to undo. FormClose removes the file as well.
    if (!work.isEmpty())
        QFile::remove(work + QStringLiteral("temphin.dat"));
    UndoAvailable = false;

    SettingsStore registry;
    const QString font = registry.readString(QStringLiteral("HinFont"));
    // Without a stored font name the stored size is not looked at either. A size that is empty,
    // not a number or below 1 leaves the grid's own size with the new family.
    if (!font.isEmpty()) {
        QFont f = ui->DBGrd5->font();
        f.setFamily(font);
        const QString size = registry.readString(QStringLiteral("HinFSize"));
        if (!size.isEmpty() && size.toInt() > 0)
            f.setPointSize(size.toInt());
        ui->DBGrd5->setFont(f);
    }
    const bool pictures = registry.readBool(QStringLiteral("HinPic"), false);
    ui->SpPic->setChecked(pictures);
    ui->PnImage->setVisible(pictures);

    // The item columns are kept in the folder of the item master and the kind columns in the
    // folder of ZMROINI7, so another item master can bring another layout of the item grid. An
    // empty folder name skips the load.
    const QString items = AliasDir(ZMROHIN7);
    if (!items.isEmpty())
        gridcolumns::load(ui->DBGrd5->Columns(), items + QStringLiteral("Z9hincol.dat"));
    if (!work.isEmpty())
        gridcolumns::load(ui->DBGrd1->Columns(), work + QStringLiteral("Z7hsycol.dat"));
    // Has to follow both the font and the saved layout: the text is measured in the font just set,
    // and a loaded width may be too small for it.
    fitPriceColumns(*ui->DBGrd5);
    for (DBGridColumns *cols : {&ui->DBGrd5->Columns(), &ui->DBGrd1->Columns()}) {
        for (int i = 0; i < cols->Count(); ++i)
            (*cols)[i].SetImeMode((*cols)[i].FieldName() == u"fMei" ? ImeMode::Hiragana
                                                                    : ImeMode::Closed);
    }

    fillMasterChooser();
    openItemTables();
}

void TFrmHin::openItemTables()
{
    try {
        // The fields of the item master are known once its tables are there.
        if (!itemFieldsReady_) {
            // Done once, since the labels and hooks stay with the tables. The flag is set only
            // after both calls succeed, so a failure in either lets the next opening try again.
            setUpItemFields();
            setUpClassFields();
            itemFieldsReady_ = true;
        }
        // The grid lists the items once, when the chosen classification's rows stand.
        TblHin.DisableControls();
        // Enables the controls however the try block ends. On an exception that happens before the
        // handler below runs, so the tables are closed and the count is shown with the controls on
        // again.
        struct Resume {
            Table &table;
            ~Resume() { table.EnableControls(); }
        } resume {TblHin};
        TblHin2.Open();
        TblHin.Open();
        TblHme.Open();
        FillClassChooser();
        Combo1Change();
        listedOnOpening_ = true;
    } catch (const DbError &e) {
        // A master whose tables cannot be opened shows no rows; the count says so. A folder
        // another user holds opens nothing at all, and one that cannot be read is reported.
        TblHin.Close();
        TblHin2.Close();
        TblHme.Close();
        // The two notes lead to different ends in ItemMasterCommand: after a busy folder the
        // window is not shown at all, while after other trouble the message comes first and the
        // window still opens.
        if (dynamic_cast<const FolderBusy *>(&e))
            itemMasterBusy_ = e.Message();
        else
            itemMasterTrouble_ = ItemMasterTroubleMessage(AliasDir(ZMROHIN7), e.Message());
        ShowRecordCount();
    }
}

void TFrmHin::fillMasterChooser()
{
    ui->Combo2->clear();
    const int inUse
        = FrmDbm->TblDrv.Active() ? FrmDbm->TblDrv.FieldByName("fHikCD").AsInteger() : 0;
    // Stays -1 when the master in use is not in the list or none is in use. The chooser then shows
    // no entry, and PgcHinChange takes that as the sign to mount the first master listed.
    int chosen = -1;
    Table &list = FrmDbm->TblHik;
    list.Open();
    for (list.First(); !list.Eof(); list.Next()) {
        const int code = list.FieldByName("fCD").AsInteger();
        ui->Combo2->addItem(padded(code, 4) + u' ' + list.FieldByName("fMei").AsString(), code);
        if (code == inUse)
            chosen = ui->Combo2->count() - 1;
    }
    list.Close();
    ShowMasterInUse();
    TblHik.Open();
    ui->Combo2->setCurrentIndex(chosen);
}

void TFrmHin::ShowMasterInUse()
{
    const int inUse
        = FrmDbm->TblDrv.Active() ? FrmDbm->TblDrv.FieldByName("fHikCD").AsInteger() : 0;
    // A table of its own is searched, so neither the row of the masters page nor FrmDbm's list
    // moves. Number 0, and a number no longer in the list, both show 未選択.
    Table list;
    onAlias(list, "Session0", ZMROINI7, "Z9hink.DB");
    list.Open();
    ui->LHik->setText(inUse != 0 && list.Locate(QStringLiteral("fCD"), {inUse})
                          ? QString::number(inUse) + u' ' + list.FieldByName("fMei").AsString()
                          : QStringLiteral("未選択"));
}

void TFrmHin::closeEvent(QCloseEvent *event)
{
    closeOnce();
    QDialog::closeEvent(event);
}

// Every way out (閉じる, the close box, the system's Esc, the owner's end) runs the one
// closing.
void TFrmHin::done(int result)
{
    closeOnce();
    QDialog::done(result);
}

void TFrmHin::closeOnce()
{
    // QDialog's own close handling can lead on to done, so one closing may come here twice. The
    // flag is set before FormClose starts, so a call that arrives while it is still running
    // returns at once as well.
    if (closed_)
        return;
    closed_ = true;
    ui::guarded([this] { FormClose(); });
}

// Esc gives up what is typed in a grid; it never closes the window behind the grid's back.
void TFrmHin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmHin::FormClose()
{
    // A row being entered is stored; one appended and left as it came is dropped.
    for (Table *t : {&TblHin, &TblHme, &TblHsy, &TblHik}) {
        if (editing(*t))
            t->CheckBrowseMode();
    }
    // After SpResetClick the layout file is gone and the columns still stand as before; saving now
    // would bring the old layout back. The kind columns are not saved on such a closing either.
    if (!LayoutReset) {
        const QString items = AliasDir(ZMROHIN7);
        if (!items.isEmpty())
            gridcolumns::save(ui->DBGrd5->Columns(), items + QStringLiteral("Z9hincol.dat"));
        const QString work = AliasDir(ZMROINI7);
        if (!work.isEmpty())
            gridcolumns::save(ui->DBGrd1->Columns(), work + QStringLiteral("Z7hsycol.dat"));
    }
    SettingsStore().writeBool(QStringLiteral("HinPic"), ui->SpPic->isChecked());
    if (FrmSet1)
        FrmSet1->close();
    for (Table *t : {&TblHin, &TblHin2, &TblHsy, &TblFuku, &TblHme, &TblHik})
        t->Close();
    // The items were changed through this window's own components, so the shared item table, if it
    // is open, is read again to show them.
    if (FrmDbm->TblHin.Active())
        FrmDbm->TblHin.Refresh();
    const QString work = AliasDir(ZMROINI7);
    if (!work.isEmpty()) {
        // The item undo is offered only within this window: its logs go with it.
        for (const char *name : {"temphin.dat", "setundo1.dat", "setundo2.dat", "hinundo1.dat",
                                 "hinundo2.dat", "hinundo.mrk"})
            QFile::remove(work + QString::fromLatin1(name));
    }
}

void TFrmHin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ui->Bevel1->setGeometry(2, ui->Bevel1->y(), std::max(0, ui->Panel2->contentsRect().width() - 4),
                            ui->Bevel1->height());
}

// ---- Pages -------------------------------------------------------------------------------

void TFrmHin::ShowPage(Page page)
{
    // No page is being left here, so the signal that would run PgcHinChanging is held back.
    // PgcHinChange is called directly, which also covers the case where the page is already the
    // current one and no signal would come.
    const QSignalBlocker block(ui->PgcHin);
    ui->PgcHin->setCurrentIndex(page);
    currentPage_ = page;
    PgcHinChange();
}

// Masters is the default branch here and in pageTable and pageSource. The three have to agree, so
// a new page needs its own case in each of them; otherwise it would work on the list of masters.
TZMGrid *TFrmHin::pageGrid(int page) const
{
    switch (page) {
    case Items:
        return ui->DBGrd5;
    case Classes:
        return ui->DBGrd3;
    case Kinds:
        return ui->DBGrd1;
    default:
        return ui->DBGrd6;
    }
}

Table *TFrmHin::pageTable(int page)
{
    switch (page) {
    case Items:
        return &TblHin;
    case Classes:
        return &TblHme;
    case Kinds:
        return &TblHsy;
    default:
        return &TblHik;
    }
}

DataSource *TFrmHin::pageSource(int page)
{
    switch (page) {
    case Items:
        return &DsrHin;
    case Classes:
        return &DsrHme;
    case Kinds:
        return &DsrHsy;
    default:
        return &DsrHik;
    }
}

// The step before leaving a page, then the step after the change.
void TFrmHin::PgcHinChanging(int index)
{
    ui::guarded([this, index] {
        // The signal comes when the new tab is already showing, so the tab widget no longer knows
        // the page being left. currentPage_ still does, and its open row is stored before anything
        // else happens.
        if (editing(*pageTable(currentPage_)))
            pageTable(currentPage_)->Post();
        if (currentPage_ == Masters) {
            // The list may have been changed on the page being left, so the chooser is filled anew
            // before the master in use is looked for in it.
            fillMasterChooser();
            // The master in use left the list: the first one listed takes its place.
            if (ui->Combo2->currentIndex() < 0 && ui->Combo2->count() > 0)
                ChooseMaster(0);
        } else if (currentPage_ == Items)
            SetRowSelect(false);
        else if (currentPage_ == Classes)
            FillClassChooser();
        currentPage_ = index;
        PgcHinChange();
    });
}

void TFrmHin::PgcHinChange()
{
    const int page = ui->PgcHin->currentIndex();
    currentPage_ = page;
    switch (page) {
    case Classes:
        DsrHme.SetEnabled(true);
        DsrHsyList.SetEnabled(true);
        break;
    case Kinds:
        DsrHsy.SetEnabled(true);
        DsrFuku.SetEnabled(true);
        break;
    case Masters:
        DsrHik.SetEnabled(true);
        break;
    default:
        break;
    }
    ui->DBNav1->SetDataSource(pageSource(page));
    // The classification page asks its own question in TblHmeBeforeDelete, which says that the
    // items go too. The navigator's question would come on top of it.
    ui->DBNav1->SetConfirmDelete(page != Classes);
    // Read and cleared in one step. openItemTables has just listed the items, so the first page
    // shown need not list them again; each later return to the items does, as classifications may
    // have changed meanwhile.
    const bool listed = std::exchange(listedOnOpening_, false);
    if (page == Items) {
        // No listed master in use: the first one listed is mounted.
        if (ui->Combo2->currentIndex() < 0 && ui->Combo2->count() > 0)
            ChooseMaster(0);
        else if (TblHin.Active() && !listed)
            Combo1Change();
    } else if (page == Classes) {
        try {
            if (!TblHme.Active())
                TblHme.Open();
        } catch (const DbError &) {
            // the count says the file is closed
        }
        refreshKindList();
    } else if (page == Masters) {
        ShowMasterInUse();
    }
    ColEnter();
    ShowRecordCount();
}

void TFrmHin::ShowRecordCount()
{
    const int page = ui->PgcHin->currentIndex();
    Table *table = pageTable(page);
    if (!table->Active()) {
        countPanel_->setText(QStringLiteral("ﾌｧｲﾙは閉じています"));
        return;
    }
    if (page == Items) {
        if (!TblHin2.Active()) {
            countPanel_->setText(QStringLiteral("ﾌｧｲﾙは閉じています"));
            return;
        }
        // The whole master is counted, not listed.
        countedItems_ = TblHin.RecordCount();
        // The first number counts the rows in the list, the second the whole master: with a
        // classification chosen, 120／5400 means 120 of its items among 5400.
        countPanel_->setText(
            QStringLiteral("登録件数 %1／%2 件").arg(countedItems_).arg(countedRows(TblHin2)));
    } else {
        countPanel_->setText(QStringLiteral("登録件数 %1 件").arg(table->RecordCount()));
    }
}

void TFrmHin::showHint(const QString &text)
{
    hintPanel_->setText(text);
}

void TFrmHin::ColEnter()
{
    const int page = ui->PgcHin->currentIndex();
    TZMGrid *grid = pageGrid(page);
    // In row-select mode no single column is being filled in, so the keys of that mode are shown
    // in place of a column's prompt, and the editor option, which SetRowSelect has removed, is
    // left alone.
    if (page == Items && RowSelect()) {
        showHint(RowSelectHint);
        return;
    }
    const Field *field = grid->SelectedField();
    const QString name = field ? field->FieldName() : QString();
    std::span<const Hint> hints;
    switch (page) {
    case Items:
        hints = itemHints;
        break;
    case Classes:
        hints = classHints;
        break;
    case Kinds:
        hints = kindHints;
        break;
    default:
        hints = masterHints;
        break;
    }
    bool editor = false;
    QString text;
    for (const Hint &h : hints) {
        if (name == QLatin1StringView(h.field)) {
            text = QString::fromUtf8(h.text);
            editor = h.editor;
        }
    }
    showHint(text);
    const DBGrid::OptionSet options = grid->Options();
    // A grid without the Editing option is left as it is. In the others the standing editor is
    // switched on for text columns and off again for the rest, as the hint tables say.
    if (options & DBGrid::Editing)
        grid->SetOptions(editor ? options | DBGrid::AlwaysShowEditor
                                : options & ~DBGrid::AlwaysShowEditor);
}

// ---- Classification chooser --------------------------------------------------------------

void TFrmHin::FillClassChooser()
{
    ui->Combo1->clear();
    ui->Combo1->addItem(QStringLiteral("0  全分類"), 0);
    Table classes;
    onAlias(classes, "Session2", ZMROHIN7, "Z9HIMST.DB");
    try {
        classes.Open();
    } catch (const DbError &) {
        // Without the classification file the chooser still offers 全分類, so an index of 0 remains
        // valid for the code that reads it.
        ui->Combo1->setCurrentIndex(0);
        return;
    }
    // Not every item master need have this field, hence the search that may find nothing. Where it
    // exists and is filled, its text takes the place of fMei in the chooser.
    Field *second = classes.FindField("fMei2");
    for (classes.First(); !classes.Eof(); classes.Next()) {
        const int code = classes.FieldByName("fCD").AsInteger();
        QString name = classes.FieldByName("fMei").AsString();
        if (second && !second->AsString().isEmpty())
            name = second->AsString();
        ui->Combo1->addItem(padded(code, 2) + u' ' + name, code);
    }
    ui->Combo1->setCurrentIndex(0);
}

void TFrmHin::setCodeLimits(int classCode)
{
    Field &code = TblHin.FieldByName("fCD");
    // Classification 0 stands for 全分類 and allows the full span of item codes. With a
    // classification chosen, these limits do the work, and the field's OnValidate returns without
    // looking the classification up.
    code.SetMinValue(classCode == 0 ? FirstItemCode : hin::FirstCodeOfClass(classCode));
    code.SetMaxValue(classCode == 0 ? LastItemCode : hin::LastCodeOfClass(classCode));
}

namespace {

// The code field neither checks its limits nor runs its validation while the item table's
// range or position changes: the keys given belong to the classification about to be shown,
// the limits still to the one shown before. What was there comes back when the scope ends.
class CodeChecksLifted {
public:
    explicit CodeChecksLifted(Field &code)
        : code_(code), min_(code.MinValue()), max_(code.MaxValue()),
          validate_(std::exchange(code.OnValidate, {}))
    {
        // The initialisers above have already saved the limits and taken the handler out, so
        // nothing is lost here. With both limits at 0 the field checks no range.
        code.SetMinValue(0);
        code.SetMaxValue(0);
    }
    ~CodeChecksLifted()
    {
        code_.SetMinValue(min_);
        code_.SetMaxValue(max_);
        code_.OnValidate = std::move(validate_);
    }
    // A copy would put the saved values back a second time, perhaps over limits set in between.
    CodeChecksLifted(const CodeChecksLifted &) = delete;
    CodeChecksLifted &operator=(const CodeChecksLifted &) = delete;

private:
    Field &code_;
    double min_, max_;
    std::function<void(Field &)> validate_;
};

// Disabled controls are enabled again however the work ends: a grid left disabled shows
// empty rows.
struct ControlsResumed {
    Table &table;
    ~ControlsResumed() { table.EnableControls(); }
};

} // namespace

void TFrmHin::Combo1Change()
{
    if (!TblHin.Active()) {
        ShowRecordCount();
        return;
    }
    // The entry's first two characters are the code: "12 ..." gives 12, "5  ..." gives 5 after
    // trimming, and "0  全分類" gives 0, which stands for the whole master.
    const int n = ui->Combo1->currentText().left(2).trimmed().toInt();
    // An open row is settled before the range changes, since the table leaves that row. If it
    // cannot be stored, the list stays as it was.
    TblHin.CheckBrowseMode();
    {
        TblHin.DisableControls();
        // Stands outside the inner scope, so the grid is enabled only after the new range, the new
        // limits and the first row are in place.
        const ControlsResumed resume {TblHin};
        {
            const CodeChecksLifted lifted(TblHin.FieldByName("fCD"));
            // The old range always goes first. For 0 nothing follows, so the table lists the whole
            // master.
            TblHin.CancelRange();
            if (n != 0)
                TblHin.SetRange({hin::FirstCodeOfClass(n)}, {hin::LastCodeOfClass(n)});
        }
        // Must come after the inner scope: the end of CodeChecksLifted puts the previous
        // classification's limits back and would overwrite the ones set here.
        setCodeLimits(n);
        TblHin.First();
    }
    ShowRecordCount();
    // Any new listing ends the offer to undo, also when the same classification is chosen again.
    UndoAvailable = false;
}

// ---- Items: editing rules ----------------------------------------------------------------

void TFrmHin::TblHinBeforeEdit()
{
    // Code and flag as stored, before the user changes them. TblHinAfterPost compares them with
    // the new values to find out what the set links need.
    OldItemCode = TblHin.FieldByName("fCD").AsInteger();
    OldSetFlag = TblHin.FieldByName("fSetFlg").AsString();
}

void TFrmHin::TblHinBeforeInsert()
{
    OldItemCode = 0;
    OldSetFlag.clear();
    // Noted before the insert, as the new row has no code yet: the code of the row the cursor
    // stood on, or 0 in an empty list.
    InsertBeforeCode = TblHin.IsEmpty() ? 0 : TblHin.FieldByName("fCD").AsInteger();
}

void TFrmHin::TblHinAfterInsert()
{
    // The proposal is worked out on the second table, whose cursor may move while TblHin is in its
    // insert. A result of 0 means there is no proposal, and the code is left for the user to type.
    const int proposal = hin::InsertProposal(TblHin2, InsertBeforeCode, LastKey == 40,
                                             ui->Combo1->currentIndex() > 0);
    if (proposal != 0)
        TblHin.FieldByName("fCD").SetAsInteger(proposal);
}

void TFrmHin::TblHinBeforePost()
{
    // Empty numbers are stored as 0. The code is left out, so a missing code stays missing and is
    // not turned into item 0; the colour is left out because it is emptied below. Fields that are
    // not stored data are passed over.
    for (int i = 0; i < TblHin.FieldCount(); ++i) {
        Field &f = TblHin.Fields(i);
        if (f.Kind() != FieldKind::Data || f.FieldName() == u"fCD" || f.FieldName() == u"fColor")
            continue;
        if (f.IsNumeric() && f.IsNull())
            f.SetAsInteger(0);
    }
    // Editing an item here takes away the colour the estimate window's auto-master gave it.
    TblHin.FieldByName("fColor").Clear();
}

void TFrmHin::TblHinAfterPost()
{
    const int code = TblHin.FieldByName("fCD").AsInteger();
    const QString flag = TblHin.FieldByName("fSetFlg").AsString();
    const int oldCode = OldItemCode;
    const QString oldFlag = OldSetFlag;
    // A tool posting many rows holds the grid: nothing for the set links, and it counts
    // once at its end.
    if (TblHin.ControlsDisabled() && oldCode == code && oldFlag == flag) {
        // The old values are forgotten on this early way out too; left standing, they would be
        // taken for those of the next row.
        forgetItemEdit();
        return;
    }
    // An item that carried no set mark before and carries none now has no links to follow, so only
    // the count is renewed.
    if (oldFlag.isEmpty() && flag.isEmpty()) {
        forgetItemEdit();
        ShowRecordCount();
        return;
    }
    // Part of the item's post (whole posts): a failure takes the item's row back with it, and
    // the edit, still open, keeps what it began with. The set window shows the set tables
    // once the write has ended.
    setWindowAfterPost_ = hin::SetLinksAfterPost(*FrmDbm, oldCode, oldFlag, code, flag)
        ? SetWindowAfterPost::Open
        : SetWindowAfterPost::Refresh;
    forgetItemEdit();
    // The links were written through FrmDbm, so both of this window's views of the item file are
    // read again.
    TblHin.Refresh();
    TblHin2.Refresh();
    ShowRecordCount();
}

void TFrmHin::TblHinPostEnded(bool stood)
{
    // Taken and cleared at once, so a post that touches no links does not inherit the step of an
    // earlier one. When the post did not stand, the noted step is dropped. Otherwise the set
    // window is refreshed, and shown only if the links call for it.
    const SetWindowAfterPost then = std::exchange(setWindowAfterPost_, SetWindowAfterPost::None);
    if (!stood || then == SetWindowAfterPost::None)
        return;
    refreshSetWindow();
    if (then == SetWindowAfterPost::Open)
        openSetWindow();
}

void TFrmHin::forgetItemEdit()
{
    OldItemCode = 0;
    OldSetFlag.clear();
}

void TFrmHin::TblHinBeforeDelete()
{
    // Once the row is deleted its fields can no longer be read, so the code and flag that
    // TblHinAfterDelete needs are kept here.
    deletedCode_ = TblHin.FieldByName("fCD").AsInteger();
    deletedFlag_ = TblHin.FieldByName("fSetFlg").AsString();
}

// Part of the item's delete (whole deletes): a failure brings the item's row back.
void TFrmHin::TblHinAfterDelete()
{
    // Only an item with a set mark has links to clean up; the list is read again afterwards
    // because those links may concern other items.
    if (!deletedFlag_.isEmpty()) {
        hin::SetLinksAfterDelete(*FrmDbm, deletedCode_, deletedFlag_);
        TblHin.Refresh();
        refreshSetWindow();
    }
    deletedCode_ = 0;
    deletedFlag_.clear();
    ShowRecordCount();
}

void TFrmHin::refreshSetWindow()
{
    if (FrmSet1)
        FrmSet1->RefreshTables();
}

void TFrmHin::openSetWindow()
{
    // The result of new is not kept: the next line relies on the set window's constructor having
    // put itself into FrmSet1. A window already made is shown again and brought to the front.
    if (!FrmSet1)
        new TFrmSet1(this);
    FrmSet1->show();
    FrmSet1->raise();
}

// ---- Classifications and kinds -------------------------------------------------------------

void TFrmHin::TblHmeBeforePost()
{
    // A classification lists items of one kind: without it the class cannot be kept.
    if (TblHme.FieldByName("fHinsyu").IsNull()) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n分類には品種が必要です。品種ｺｰﾄﾞを入力してください。\r\n"
                                 "品種は「品種登録」のページで先に登録します。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        abortSilently();
    }
    const int code = TblHme.FieldByName("fCD").AsInteger();
    // A new classification (old code 0) and one whose code has not changed have no items to move.
    if (OldClassCode == 0 || code == OldClassCode)
        return;
    Table classes;
    onAlias(classes, "Session2", ZMROHIN7, "Z9HIMST.DB");
    classes.Open();
    // Checked before any item is touched: with the number already taken, the post is going to
    // fail, and the items must not have moved by then.
    if (classes.FindKey({code}))
        return; // the primary index refuses the post
    ui::BusyCursor busy;
    // The classification's row moves with its items, in their transaction; its post then
    // writes what is already stored.
    const bool moved = hin::MoveClassItems(
        *FrmDbm, OldClassCode, code,
        [this, code](int count) {
            return ui::alert(ui::Beep::Information,
                             QStringLiteral("分類 '%1' には同じｺｰﾄﾞの品名ﾏｽﾀが %2 件あります。"
                                            "置き換えますか？")
                                 .arg(code)
                                 .arg(count),
                             ui::BoxKind::Warning, ui::Buttons::OkCancel, this)
                == ui::Answer::Ok;
        },
        &TblHme);
    // The move did not take place, for instance because the user declined to replace items that
    // hold the target codes. Breaking off keeps the classification's row from being stored under a
    // number its items do not have.
    if (!moved)
        abortSilently();
    TblHin.Refresh();
    TblHin2.Refresh();
    refreshSetWindow();
}

void TFrmHin::TblHmeBeforeDelete()
{
    // The question comes before the row goes, so a refusal leaves everything in place. Only after
    // the consent is the code noted, for TblHmeAfterDelete to delete the items by.
    const int code = TblHme.FieldByName("fCD").AsInteger();
    if (ui::alert(ui::Beep::Information,
                  QStringLiteral("分類ｺｰﾄﾞ '%1' の品名ﾏｽﾀを全て削除します。").arg(code),
                  ui::BoxKind::Warning, ui::Buttons::OkCancel, this)
        != ui::Answer::Ok)
        abortSilently();
    deletedClass_ = code;
}

// Part of the classification's delete (whole deletes): its items go in the same transaction.
void TFrmHin::TblHmeAfterDelete()
{
    const int code = std::exchange(deletedClass_, 0);
    {
        ui::BusyCursor busy;
        hin::DeleteClassItems(*FrmDbm, code);
    }
    TblHin.Refresh();
    TblHin2.Refresh();
    refreshSetWindow();
    FillClassChooser();
    ShowRecordCount();
}

// The kinds beside the classifications: those of the kinds page as they are now.
void TFrmHin::refreshKindList()
{
    Table &kinds = FrmDbm->TblHsy;
    try {
        if (kinds.Active())
            kinds.Refresh();
        else
            kinds.Open();
    } catch (const DbError &) {
        // the list stays empty; the kinds page tells what is wrong with the file
    }
}

void TFrmHin::DBGrd4DblClick()
{
    // The double click counts only while the kind column of the classification grid is selected,
    // so it cannot change a classification by accident from another column. A row not yet being
    // edited is put into edit first, and the value is stored with that row's post.
    const Field *field = ui->DBGrd3->SelectedField();
    if (!field || field->FieldName() != u"fHinsyu" || !TblHme.Active() || FrmDbm->TblHsy.IsEmpty())
        return;
    if (!editing(TblHme))
        TblHme.Edit();
    TblHme.FieldByName("fHinsyu").SetAsInteger(FrmDbm->TblHsy.FieldByName("fCD").AsInteger());
    ui->DBGrd3->setFocus();
}

void TFrmHin::DBGrd2DblClick()
{
    // Works like the kind list: the formula number goes into the row of the kind grid only while
    // its fFTanCD column is selected. The number comes from TblFuku itself, so the field's check
    // finds it there.
    const Field *field = ui->DBGrd1->SelectedField();
    if (!field || field->FieldName() != u"fFTanCD" || !TblHsy.Active() || TblFuku.IsEmpty())
        return;
    if (!editing(TblHsy))
        TblHsy.Edit();
    TblHsy.FieldByName("fFTanCD").SetAsInteger(TblFuku.FieldByName("fCD").AsInteger());
    ui->DBGrd1->setFocus();
}

bool TFrmHin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui->DBGrd4->viewport())
            ui::guarded([this] { DBGrd4DblClick(); });
        else if (watched == ui->DBGrd2->viewport())
            ui::guarded([this] { DBGrd2DblClick(); });
    }
    // The double click is not used up here; the grid still gets it and does its own part.
    return QDialog::eventFilter(watched, event);
}

// ---- Commands ------------------------------------------------------------------------------

void TFrmHin::Button4Click()
{
    const auto answer = ui::inputQuery(
        QStringLiteral("品ｺｰﾄﾞ入力"), QStringLiteral("品ｺｰﾄﾞ又は品番を入力してください"), {}, this);
    // Both a cancelled box and an empty answer leave the list where it is.
    if (!answer || answer->isEmpty())
        return;
    ui::guarded([this, &answer] { JumpTo(*answer); });
}

void TFrmHin::JumpTo(const QString &answer)
{
    if (!TblHin.Active())
        return;
    // Only the digits 0 to 9 count. A full-width digit, a letter or a hyphen makes the answer a
    // part number.
    bool digits = !answer.isEmpty();
    for (QChar c : answer)
        digits = digits && c >= u'0' && c <= u'9';
    qint64 code = 0;
    // The length is tested before the conversion, since a number too long to convert would come
    // out as 0 and pass as a code. "12345" is taken as a code; "1234567890" has ten digits but
    // lies above 999990000 and is searched as a part number.
    bool byCode = digits && answer.size() <= 10 && answer.toLongLong() <= 999990000;
    if (byCode) {
        code = answer.toLongLong();
    } else {
        Table byPart;
        onAlias(byPart, "Session2", ZMROHIN7, "Z9HINMEI.DB");
        byPart.SetIndexName(QStringLiteral("ix2"));
        byPart.Open();
        if (byPart.IsEmpty())
            return; // no item to take a code from
        // An inexact answer still leads somewhere: the search stops at the nearest part number,
        // and the code of that row is then looked for in TblHin.
        byPart.FindNearest({answer});
        code = byPart.FieldByName("fCD").AsInteger();
    }
    TblHin.CheckBrowseMode();
    {
        const CodeChecksLifted lifted(TblHin.FieldByName("fCD"));
        // The item may belong to another classification than the one listed, so the range is
        // lifted before the search. The limits and the chooser below are then set to 全分類 to match.
        TblHin.CancelRange();
        TblHin.FindNearest({qint64(std::min<qint64>(code, std::numeric_limits<int>::max()))});
    }
    setCodeLimits(0);
    {
        const QSignalBlocker block(ui->Combo1);
        ui->Combo1->setCurrentIndex(0);
    }
    ShowRecordCount();
    // The cursor lands in the column that was searched, the code or the part number, so the user
    // sees at once how the answer was understood.
    ui->DBGrd5->SetSelectedField(byCode ? QStringLiteral("fCD") : QStringLiteral("fHinban"));
    ui->DBGrd5->setFocus();
}

bool TFrmHin::RowSelect() const
{
    // The pressed state of the button is the mode itself; there is no second flag to keep in step.
    // That is why SetRowSelect sets the button first and ColEnter can ask for the mode at its end.
    return ui->SpGyoSel->isChecked();
}

void TFrmHin::SetRowSelect(bool on)
{
    ui->SpGyoSel->setChecked(on);
    TZMGrid *grid = ui->DBGrd5;
    DBGrid::OptionSet options = grid->Options();
    if (on) {
        // The editor is about to be taken away, so a row in work is settled while it can still be
        // corrected.
        if (editing(TblHin))
            TblHin.CheckBrowseMode();
        options = (options | DBGrid::RowSelect | DBGrid::MultiSelect)
            & ~(DBGrid::Editing | DBGrid::AlwaysShowEditor);
        ui->DBNav1->SetVisibleButtons(
            {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last});
    } else {
        // Rows chosen earlier would otherwise stay marked in a mode that offers no way to choose
        // or release them.
        grid->SelectedRows().Clear();
        options = (options | DBGrid::Editing) & ~(DBGrid::RowSelect | DBGrid::MultiSelect);
        ui->DBNav1->SetVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next,
                                       DBNavigator::Last, DBNavigator::Insert, DBNavigator::Delete,
                                       DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel});
    }
    grid->SetOptions(options);
    // 30 pixels a button: 4 for moving make 120, and all 9 make 270. A change in either list of
    // buttons needs a new width here.
    ui->DBNav1->resize(on ? 120 : 270, ui->DBNav1->height());
    ColEnter();
}

void TFrmHin::SpGyoSelClick()
{
    ui::guarded([this] { SetRowSelect(ui->SpGyoSel->isChecked()); });
}

void TFrmHin::SelectAllRows()
{
    // The span below starts at record 1, so an empty table has nothing to choose; outside
    // row-select mode the grid keeps no chosen rows.
    if (!RowSelect() || !TblHin.Active() || TblHin.IsEmpty())
        return;
    ui::BusyCursor busy;
    // Every row at once: no record moves, and the chosen rows are noted once.
    ui->DBGrd5->SelectedRows().SelectRecords(1, TblHin.RecordCount());
    ui->DBGrd5->Invalidate();
}

void TFrmHin::SpAllClick()
{
    ui::guarded([this] {
        if (RowSelect())
            SelectAllRows();
        else
            ItemGrid()->SelectAll();
    });
}

void TFrmHin::SpAutoClick()
{
    // The button's state is read while the cells are drawn, so a new drawing is all that is needed
    // to show or hide the colours.
    ui->DBGrd5->Invalidate();
}

void TFrmHin::SpSetClick()
{
    ui::guarded([this] { openSetWindow(); });
}

void TFrmHin::SpColEditClick()
{
    ui::guarded([this] {
        TFrmHIni dialog(this);
        dialog.LoadShownColumns();
        dialog.exec();
    });
}

void TFrmHin::SpResetClick()
{
    // With an empty folder the path would be a bare file name, and a file of that name in the
    // current directory would be meant; the test below returns before anything is removed.
    const QString path = AliasDir(ZMROHIN7) + QStringLiteral("Z9hincol.dat");
    if (AliasDir(ZMROHIN7).isEmpty() || !QFile::exists(path))
        return;
    QFile::remove(path);
    ui::alert(ui::Beep::Information,
              QStringLiteral("表示を有効にするには一旦画面を閉じてください。"),
              ui::BoxKind::Warning, ui::Buttons::Ok, this);
    LayoutReset = true;
}

void TFrmHin::ShowLookupList()
{
    ui::guarded([this] {
        const Field *field = ui->DBGrd5->SelectedField();
        if (!field || !TblHin.Active())
            return;
        // Unit and kind are the only columns with a list; from any other column the method returns
        // before the dialog is shown.
        TFrmSel1 dialog(this);
        if (field->FieldName() == u"fTani")
            dialog.SetUpForUnit(TblHin.FieldByName("fTani").AsString());
        else if (field->FieldName() == u"fHinsyu")
            dialog.SetUpForKind(TblHin.FieldByName("fHinsyu"));
        else
            return;
        dialog.exec();
    });
}

void TFrmHin::PopMn1Popup()
{
    const auto item = [this](const char *name) {
        return PopMn1->findChild<QAction *>(QString::fromLatin1(name));
    };
    const bool rows = RowSelect();
    item("MnGyoSel")->setChecked(rows);
    item("MnHani")->setEnabled(TblHin.Active());
    TZMGrid *grid = ui->DBGrd5;
    if (rows) {
        item("MnUndo")->setEnabled(UndoAvailable);
        for (const char *n : {"MnCut", "MnCopy", "MnPaste", "MnDel", "MnAll"})
            item(n)->setEnabled(true);
    } else {
        // Outside row-select mode the entries follow the cell editor: pasting needs it open and
        // text in the clipboard, cutting and copying need some text marked in it.
        const bool editor = grid->EditorMode();
        item("MnUndo")->setEnabled(grid->CanUndo());
        item("MnPaste")->setEnabled(editor && !QApplication::clipboard()->text().isEmpty());
        for (const char *n : {"MnCut", "MnCopy", "MnDel"})
            item(n)->setEnabled(grid->SelLength() > 0);
        item("MnAll")->setEnabled(editor);
    }
    // A new row can be started only while none is being edited or inserted, in either mode.
    item("MnIns")->setEnabled(TblHin.Active() && TblHin.State() == DataSetState::Browse);
}

// ---- The main window's commands -------------------------------------------------------------

void ItemMasterCommand(TFrmHin::Page page)
{
    // The master in use before the window opens. Compared with the one afterwards, it shows
    // whether the guide's list can be read again in place or has to be opened anew.
    const int masterBefore
        = FrmDbm->TblDrv.Active() ? FrmDbm->TblDrv.FieldByName("fHikCD").AsInteger() : 0;
    if (page == TFrmHin::Items || page == TFrmHin::Classes) {
        Table list;
        onAlias(list, "Session0", ZMROINI7, "Z9hink.DB");
        list.Open();
        // Items and classifications live in a master, so with none registered the command leads to
        // the page where one can be entered.
        if (list.IsEmpty()) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("品名ﾏｽﾀが品名管理ﾌｧｲﾙに登録されていません。"
                                     "使用する品名ﾏｽﾀを品名管理ﾌｧｲﾙ に登録してください。"),
                      ui::BoxKind::Warning);
            page = TFrmHin::Masters;
        }
    }
    {
        // The whole opening waits once for a master another user holds, then gives up; what
        // runs behind the box that says so waits no more.
        TFrmHin window(QApplication::activeWindow());
        if (!window.ItemMasterBusy().isEmpty()) {
            ui::alert(ui::Beep::Information, window.ItemMasterBusy(), ui::BoxKind::Warning);
            return;
        }
        if (!window.ItemMasterTrouble().isEmpty())
            ui::alert(ui::Beep::Information, window.ItemMasterTrouble(), ui::BoxKind::Error);
        // The page is chosen before exec, so the window appears on it with its navigator, prompt
        // and count already set.
        window.ShowPage(page);
        window.exec();
    }
    FrmDbm->TblHme.Close();
    if (guide::CodeGuideLink *codes = guide::codeGuide(); codes && codes->ListKind() == 5) {
        codes->CloseList();
        codes->ReopenList();
    }
    // The cast gives null when there is no material guide or it is a window of another class. In
    // that case, and when the guide is hidden, nobody shows the shared item table, so it is closed
    // and the work is done.
    auto *materials = dynamic_cast<TFrmGid2 *>(guide::materialGuide());
    if (!materials || !materials->isVisible()) {
        FrmDbm->TblHin.Close();
        return;
    }
    const int masterAfter
        = FrmDbm->TblDrv.Active() ? FrmDbm->TblDrv.FieldByName("fHikCD").AsInteger() : 0;
    // Another master means other files: the shared table is closed and the guide opens its list
    // afresh. With the same master a refresh is enough to show the changed rows.
    if (masterAfter != masterBefore) {
        FrmDbm->TblHin.Close();
        FrmDbm->TblHme.Open();
        materials->ReopenList();
    } else {
        if (materials->TblHme5.Active())
            materials->TblHme5.Refresh();
        materials->RefreshItems();
    }
}
