/*
 * Shows one code master at a time as tiles and hands the picked row to the current pick target. A
 * table indexed by list kind supplies the table, fields and caption from which ShowCodeList builds
 * the SQL of Qry1, and DsrQry1 carries its rows to the tiles. The requested kind and the shown
 * kind are kept apart, so SetListKind has no visible effect until ShowCodeList runs. For
 * customers, the tool bar replaces the SQL of Qry1 with sorted, grouped or searched forms, while
 * Qry2 feeds the group list whose current row limits them. Keys and double clicks end in PickCode
 * or give the focus back to the main window.
 */
#include "masters/ui/ZM50Gid.h"

#include "core/TableCatalog.h"
#include "core/links/MainWindowHost.h"
#include "masters/ui/searchTis.h"
#include "platform/ui/DbCtrlGrid.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "ui_ZM50Gid.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>

namespace {

// Set by the constructor and cleared by the destructor, if it still points to that window.
// Instance() therefore yields null once the guide is gone.
TFrmGid *theGuide = nullptr;

// What ShowCodeList needs for one list kind. Table and field names are plain ASCII that goes into
// the SQL; caption and skipWord are UTF-8. skipWord is the part of the caption by which a list
// already on show is recognised.
struct ListKindInfo {
    const char *table;
    const char *code;
    const char *name;
    const char *caption;
    const char *skipWord;
};

// The position in this table is the list kind, so the order must not change. A skipWord has to
// occur in its own caption and in no other: the remarks keep their brackets, because a bare 備考
// would also be found in the caption of the line remarks.
constexpr ListKindInfo Kinds[] = {
    {"Z8TIS.DB", "fTeiCD", "fTei1", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [提出先]", "提出"},
    {"Z6TNT.DB", "fTanCD", "fTMei", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [担当者]", "担当"},
    {"Z6BCO.DB", "fBikCD", "fBikou", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [備考]", "[備考]"},
    {"Z6KOM.DB", "fCD", "fMei", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [工事項目]", "工事"},
    {"Z6TANI.DB", "fCode", "fMei", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [単位]", "単位"},
    {"Z7HINCD.DB", "fCD", "fMei", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [品種]", "品種"},
    {"Z8SYA.db", "fCD", "fMei1", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [自社名]", "自社"},
    {"Z6HAT.db", "fCD", "fMei", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [発注先]", "発注"},
    {"Z8MBC.DB", "fBikCD", "fBikou", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [明細備考]", "明細備考"},
    {"Z8GRP.DB", "fCD", "fMei", "ｺｰﾄﾞ ｶﾞｲﾄﾞ [グループ名]", "グループ"},
};
constexpr int KindCount = int(std::size(Kinds));
// CustomerKind and UnitKind are positions in Kinds. Customers have a second name line and the tool
// bar, and units are shown three tiles across.
constexpr int CustomerKind = 0;
constexpr int UnitKind = 4;

const QString CustomerTable = QStringLiteral("Z8TIS.DB");

// Both queries read through the same session and database, so the customers and their groups come
// from the same set of masters.
void useCodeMasters(Query &query)
{
    query.SetSessionName(QStringLiteral("Session1"));
    query.SetDatabaseName(ZMROTBL7.toString());
}

} // namespace

TFrmGid *TFrmGid::Instance()
{
    return theGuide;
}

// Builds the tiles and the group list, wires the tool bar and registers the window as the code
// guide. No query is opened here; the first list appears with ShowCodeList.
TFrmGid::TFrmGid(QWidget *owner) : QWidget(owner, Qt::Tool), ui(new Ui::TFrmGid)
{
    ui->setupUi(this);
    // Lets show() bring the guide up while the focus stays in the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    useCodeMasters(Qry1);
    useCodeMasters(Qry2);
    DsrQry1.SetDataSet(&Qry1);
    DsrQry2.SetDataSet(&Qry2);

    DBCtrlGrid *tiles = ui->DBCtrGrd1;
    tiles->SetOrientation(DBCtrlGrid::Horizontal);
    tiles->SetColor(QColor(0, 128, 128));
    tiles->SetTextColor(PanelTextColor);
    tiles->SetSelectedTextColor(SelectedTextColor);
    tiles->AddText(QStringLiteral("DBText1")).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tiles->AddText(QStringLiteral("DBText2"));
    tiles->AddText(QStringLiteral("DBText3"));
    tiles->SetDataSource(&DsrQry1);
    // Key events can reach the tile control or its viewport, so both are watched; eventFilter
    // treats the two alike.
    tiles->installEventFilter(this);
    tiles->viewport()->installEventFilter(this);
    // Taken before a list can change it, because ShowCodeList sets three columns for units and
    // needs this count to go back for the other kinds.
    InitialColCount = tiles->ColCount();
    connect(tiles, &DBCtrlGrid::dblClick, this, [this] {
        if (Qry1.Active() && !Qry1.IsEmpty())
            ui::guarded([this] { PickCode(); });
        else
            focusMainWindow();
    });

    DBGrid *groups = ui->DBGrid1;
    groups->SetOptions((groups->Options() | DBGrid::RowSelect) & ~DBGrid::Editing);
    groups->SetReadOnly(true);
    groups->SetDataSource(&DsrQry2);
    for (const auto &[field, title, width] :
         {std::tuple {"fCD", "コード", 38}, std::tuple {"fMei", "名称", 139}}) {
        DBGridColumn &column = groups->Columns().Add();
        column.SetFieldName(QString::fromLatin1(field));
        column.SetTitleCaption(QString::fromUtf8(title));
        column.SetWidth(width);
    }
    // The filter serves the group list for Escape alone; its other keys pass through.
    groups->installEventFilter(this);
    groups->hide();

    connect(ui->BtSortCD, &QAction::triggered, this,
            [this] { ui::guarded([this] { BtSortCDClick(); }); });
    connect(ui->ToolButton2, &QAction::triggered, this,
            [this] { ui::guarded([this] { SortByNameClick(1); }); });
    connect(ui->ToolButton4, &QAction::triggered, this,
            [this] { ui::guarded([this] { SortByNameClick(2); }); });
    connect(ui->BtGrp, &QAction::triggered, this,
            [this] { ui::guarded([this] { BtGrpClick(); }); });
    connect(ui->ToolButton5, &QAction::triggered, this,
            [this] { ui::guarded([this] { ToolButton5Click(); }); });
    // ToolButton5Click runs the dialog through this function, so a replacement can answer for the
    // user without opening a modal window.
    ExecSearch = [](TFrSearchTis &dialog) { return dialog.exec() == QDialog::Accepted; };

    // Comes after the three AddText calls, since it looks the texts up by name to place them.
    FitCodeColumn();
    theGuide = this;
    guide::setCodeGuide(this);
}

// The global pointers are cleared only where they still name this window, so a guide created later
// stays registered.
TFrmGid::~TFrmGid()
{
    ui::detachChildren(this);
    if (guide::codeGuide() == this)
        guide::setCodeGuide(nullptr);
    if (theGuide == this)
        theGuide = nullptr;
    // Cut before the data sources lose their queries, so that an event from detaching Qry2 cannot
    // start groupChanged on a window that is going away.
    QObject::disconnect(groupLink_);
    DsrQry1.SetDataSet(nullptr);
    DsrQry2.SetDataSet(nullptr);
}

DBCtrlGrid *TFrmGid::Tiles() const
{
    return ui->DBCtrGrd1;
}

DBGrid *TFrmGid::GroupList() const
{
    return ui->DBGrid1;
}

QToolBar *TFrmGid::ToolBar() const
{
    return ui->ToolBar1;
}

QAction *TFrmGid::GroupButton() const
{
    return ui->BtGrp;
}

// Builds and opens the query for the requested kind. An out-of-range kind is clamped: -1 gives
// customers and 12 gives the last entry, 9.
void TFrmGid::ShowCodeList()
{
    const int kind = qBound(0, listKind_, KindCount - 1);
    const ListKindInfo &info = Kinds[kind];
    // The caption serves as the record of the list on show. Without this test a repeated call
    // would reread the table and lose the current row, order or search.
    if (windowTitle().contains(QString::fromUtf8(info.skipWord)))
        return;
    // The tiles are cut off while the query, the columns and the field names change, so they do
    // not draw new fields from old rows.
    DsrQry1.SetEnabled(false);
    Qry1.Close();
    ui->DBCtrGrd1->SetColCount(kind == UnitKind ? 3 : InitialColCount);
    ui->ToolBar1->setVisible(kind == CustomerKind);
    if (kind != CustomerKind)
        ui->DBGrid1->hide();
    // Must be set before FormResize, which chooses the row height by the shown kind.
    shownKind_ = kind;
    FormResize();

    const QString code = QString::fromLatin1(info.code);
    const QString name = QString::fromLatin1(info.name);
    ui->DBCtrGrd1->Text(QStringLiteral("DBText1"))->SetDataField(code);
    ui->DBCtrGrd1->Text(QStringLiteral("DBText2"))->SetDataField(name);
    ui->DBCtrGrd1->Text(QStringLiteral("DBText3"))
        ->SetDataField(kind == CustomerKind ? QStringLiteral("fTei2") : QString());
    Qry1.SQL().clear();
    // For kind 4 this gives: select fCode, fMei from Z6TANI.DB order by fCode. Code and name come
    // first because PickCode reads them by position.
    Qry1.SQL().append(QStringLiteral("select ") + code + QStringLiteral(", ") + name
                      + (kind == CustomerKind ? QStringLiteral(", fTei2") : QString())
                      + QStringLiteral(" from ") + QString::fromLatin1(info.table)
                      + QStringLiteral(" order by ") + code);
    Qry1.Open();
    DsrQry1.SetEnabled(true);
    // Set after Open has succeeded. If Open throws, the old caption stays and the next call for
    // this kind tries again instead of returning early.
    setWindowTitle(QString::fromUtf8(info.caption));
    // The group button may still be checked from an earlier visit to the customers; the full list
    // just opened is then replaced by that of the current group.
    if (kind == CustomerKind && ui->BtGrp->isChecked())
        BtGrpClick();
}

// Runs the unchanged SQL of Qry1 again, so the order and conditions in it survive. A closed list
// stays closed.
void TFrmGid::RefreshList(int kind)
{
    if (shownKind_ != kind || !Qry1.Active())
        return;
    CloseList();
    ReopenList();
}

void TFrmGid::CloseList()
{
    Qry1.Close();
}

// The SQL is empty until the first ShowCodeList, and then there is nothing to reopen.
void TFrmGid::ReopenList()
{
    if (!Qry1.SQL().isEmpty())
        ui::guarded([this] { Qry1.Open(); });
}

QVariant TFrmGid::currentGroup()
{
    if (!Qry2.Active() || Qry2.IsEmpty())
        return {}; // no group: the list stays empty
    return Qry2.FieldByName("fCD").Value();
}

// The customer list in an order, limited to the current group while the group list shows.
void TFrmGid::runCustomerQuery(const QString &select, const QString &order)
{
    const bool byGroup = ui->BtGrp->isChecked();
    Qry1.Close();
    Qry1.SQL().clear();
    // The select text ends in "from ", so the table name completes that line. The where and order
    // parts follow as lines of their own.
    Qry1.SQL().append(select + CustomerTable);
    if (byGroup)
        Qry1.SQL().append(QStringLiteral(" where fCD2 = :fCD2"));
    Qry1.SQL().append(order);
    // The parameter exists only when the where line was added, so it is set under the same
    // condition and after the text is complete.
    if (byGroup)
        Qry1.ParamByName(QStringLiteral("fCD2")).SetValue(currentGroup());
    Qry1.Open();
}

void TFrmGid::BtSortCDClick()
{
    runCustomerQuery(QStringLiteral("select fTeiCD, fTei1, fTei2, fCD2 from "),
                     QStringLiteral(" order by fTeiCD"));
}

void TFrmGid::SortByNameClick(int line)
{
    runCustomerQuery(QStringLiteral("select fTeiCD, fTei1, fTei2 from "),
                     line == 1 ? QStringLiteral(" order by fTei1")
                               : QStringLiteral(" order by fTei2"));
}

// Puts the current group's customers in code order, replacing whatever sort or search Qry1 held.
void TFrmGid::groupChanged()
{
    ui::guarded([this] {
        Qry1.Close();
        Qry1.SQL().clear();
        Qry1.SQL().append(QStringLiteral("select fTeiCD, fTei1, fTei2, fCD2 from ") + CustomerTable
                          + QStringLiteral(" where fCD2 = :fCD2 order by fTeiCD"));
        Qry1.ParamByName(QStringLiteral("fCD2")).SetValue(currentGroup());
        Qry1.Open();
    });
}

// Acts on the checked state of the button rather than toggling it, so ShowCodeList can call it
// too. The old link is cut first, otherwise repeated calls would stack handlers and query several
// times per move.
void TFrmGid::BtGrpClick()
{
    QObject::disconnect(groupLink_);
    if (ui->BtGrp->isChecked()) {
        Qry2.Close();
        Qry2.SQL().clear();
        Qry2.SQL().append(QStringLiteral("select fCD, fMei from Z8GRP.DB order by fCD"));
        Qry2.Open();
        ui->DBGrid1->show();
        groupChanged();
        // Connected after the group query is open and the first customer list is read, so that
        // opening Qry2 does not trigger further reads. Field edits are ignored; other events, such
        // as moving to another row, reread the customers.
        groupLink_
            = connect(&DsrQry2, &DataSource::dataEvent, this, [this](DataEvent event, Field *) {
                  if (event != DataEvent::FieldChange)
                      groupChanged();
              });
    } else {
        Qry2.Close();
        ui->DBGrid1->hide();
        BtSortCDClick();
    }
}

// Joins the filled-in conditions with "and". Names match anywhere and the phone number from its
// start: upper 山 and phone 03 bind tei1 as %山% and tel1 as 03%. A checked group button adds the
// current group as a further condition.
void TFrmGid::SearchCustomers(const QString &upper, const QString &lower, const QString &phone)
{
    if (upper.isEmpty() && lower.isEmpty() && phone.isEmpty())
        return;
    QStringList conditions;
    QVariantMap values;
    if (!upper.isEmpty()) {
        conditions << QStringLiteral("fTei1 like :tei1 escape '\\'");
        values.insert(QStringLiteral("tei1"), u'%' + LikeEscape(upper) + u'%');
    }
    if (!lower.isEmpty()) {
        conditions << QStringLiteral("fTei2 like :tei2 escape '\\'");
        values.insert(QStringLiteral("tei2"), u'%' + LikeEscape(lower) + u'%');
    }
    if (!phone.isEmpty()) {
        conditions << QStringLiteral("fTel1 like :tel1 escape '\\'");
        values.insert(QStringLiteral("tel1"), LikeEscape(phone) + u'%');
    }
    const bool byGroup = ui->BtGrp->isChecked();
    if (byGroup)
        conditions << QStringLiteral("fCD2 = :fCD2");
    Qry1.Close();
    Qry1.SQL().clear();
    Qry1.SQL().append(QStringLiteral("select fTeiCD, fTei1, fTei2 from ") + CustomerTable
                      + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")));
    for (auto it = values.begin(); it != values.end(); ++it)
        Qry1.ParamByName(it.key()).SetValue(it.value());
    if (byGroup)
        Qry1.ParamByName(QStringLiteral("fCD2")).SetValue(currentGroup());
    Qry1.Open();
}

void TFrmGid::ToolButton5Click()
{
    TFrSearchTis dialog(parentWidget() ? parentWidget() : this);
    if (!ExecSearch(dialog))
        return;
    SearchCustomers(dialog.EdTei1()->text(), dialog.EdTei2()->text(), dialog.EdTel1()->text());
}

// Takes code and name from the first two fields, whatever query filled the list. The focus goes
// back only when the target accepts the pick; otherwise it stays in the guide.
void TFrmGid::PickCode()
{
    guide::PickTarget *target = guide::pickTarget();
    if (!target || !Qry1.Active() || Qry1.IsEmpty())
        return;
    const QString code = Qry1.Fields(0).AsString();
    const QString name = Qry1.Fields(1).AsString();
    if (target->PutCodePick(shownKind_ < 0 ? listKind_ : shownKind_, code, name))
        focusMainWindow();
}

// The main window takes the focus back, and in it the control that last had it.
void TFrmGid::focusMainWindow()
{
    if (QWidget *owner = parentWidget()) {
        // Read before activateWindow, because activation may itself move the focus within the main
        // window.
        QWidget *back = owner->focusWidget();
        owner->activateWindow();
        if (back)
            back->setFocus(Qt::ActiveWindowFocusReason);
        else
            owner->setFocus();
    }
}

void TFrmGid::FocusTiles()
{
    activateWindow();
    ui->DBCtrGrd1->setFocus();
}

// The kind test keeps the guide from seeking in a list of another master, and the range test
// guards the index into Kinds. A hidden guide is left alone.
void TFrmGid::GoToListCode(int kind, int code)
{
    if (!isVisible() || shownKind_ != kind || kind < 0 || kind >= KindCount || !Qry1.Active())
        return;
    Qry1.Locate(QString::fromLatin1(Kinds[kind].code), {code});
}

void TFrmGid::ShowWithoutActivating()
{
    show();
}

// Keys on the tiles: Enter picks, Escape returns to the estimate window, every other typed
// character is dropped; the moving keys are the tiles' own.
bool TFrmGid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool tiles = watched == ui->DBCtrGrd1 || watched == ui->DBCtrGrd1->viewport();
    // With Ctrl, Shift or Alt held, Escape and Enter are other keys.
    const bool plain = ui::plainKey(*key);
    // Tested before the check for the tiles, so Escape also leaves the group list.
    if (key->key() == Qt::Key_Escape && plain) {
        focusMainWindow();
        return true;
    }
    if (!tiles)
        return QWidget::eventFilter(watched, event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
        if (Qry1.Active() && !Qry1.IsEmpty())
            ui::guarded([this] { PickCode(); });
        else
            focusMainWindow();
        return true;
    }
    if (!key->text().isEmpty() && key->text().front().isPrint())
        return true;
    return QWidget::eventFilter(watched, event);
}

// Places the texts by the tile font. With 16-pixel type and "9999" 32 pixels wide, a line is 24
// high, the code 34 wide and the names start at 44; the second name line begins at 22, overlapping
// the first by 2 pixels.
void TFrmGid::FitCodeColumn()
{
    const QFont font = ui->DBCtrGrd1->font();
    const QFontMetrics metrics(font);
    const int lineHeight = QFontInfo(font).pixelSize() + 8;
    const int codeWidth = metrics.horizontalAdvance(QStringLiteral("9999")) + 2;
    const int nameLeft = 2 + codeWidth + 8;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int nameWidth = qMax(0, (screen ? screen->geometry().width() : 1920) - nameLeft);
    ui->DBCtrGrd1->Text(QStringLiteral("DBText1"))->SetGeometry({2, 0, codeWidth, lineHeight});
    ui->DBCtrGrd1->Text(QStringLiteral("DBText2"))
        ->SetGeometry({nameLeft, 0, nameWidth, lineHeight});
    ui->DBCtrGrd1->Text(QStringLiteral("DBText3"))
        ->SetGeometry({nameLeft, lineHeight - 2, nameWidth, lineHeight});
    ui->DBCtrGrd1->viewport()->update();
}

// Derives the number of tile rows from the panel height less the tool bar's. With 16-pixel type a
// customer row takes 48 pixels and another kind's 24, so 450 pixels hold 9 or 18 rows. There is at
// least one row, however small the window.
void TFrmGid::FormResize()
{
    const int pixels = QFontInfo(ui->DBCtrGrd1->font()).pixelSize();
    const int rowHeight
        = shownKind_ == CustomerKind || shownKind_ < 0 ? 16 + 2 * pixels : 8 + pixels;
    const int height = ui->Panel1->contentsRect().height() - ui->ToolBar1->sizeHint().height();
    ui->DBCtrGrd1->SetRowCount(qMax(1, height / qMax(1, rowHeight)));
}

// An invalid colour keeps the one the guide has.
void TFrmGid::ApplyLook(const QFont &font, QColor text, QColor background, QColor selectedText)
{
    if (text.isValid())
        PanelTextColor = text;
    if (selectedText.isValid())
        SelectedTextColor = selectedText;
    ui->DBCtrGrd1->setFont(font);
    if (background.isValid())
        ui->DBCtrGrd1->SetColor(background);
    ui->DBCtrGrd1->SetTextColor(PanelTextColor);
    ui->DBCtrGrd1->SetSelectedTextColor(SelectedTextColor);
    // Both calls measure the tile font, so they have to follow setFont.
    FitCodeColumn();
    FormResize();
    ui->DBCtrGrd1->viewport()->update();
}

int TFrmGid::ColumnCount()
{
    return ui->DBCtrGrd1->ColCount();
}

void TFrmGid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

// Keeps the menu item in step with the guide's visibility; without such a command nothing happens.
void TFrmGid::setMenuCheck(bool checked)
{
    if (QAction *item = mainCommand(QStringLiteral("MIGide1")))
        item->setChecked(checked);
}

void TFrmGid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setMenuCheck(true);
}

void TFrmGid::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setMenuCheck(false);
}

// The guide stays while it is shown automatically.
void TFrmGid::closeEvent(QCloseEvent *event)
{
    if (QAction *automatic = mainCommand(QStringLiteral("MnAutoG"));
        automatic && automatic->isChecked()) {
        event->ignore();
        return;
    }
    setMenuCheck(false);
    QWidget::closeEvent(event);
}

// The window belongs to mainWindow as its Qt parent, which deletes it. The kind is set before
// ShowCodeList, and the first read is guarded so that the window is returned to the caller either
// way.
guide::CodeGuideLink *CreateCodeGuide(QWidget *mainWindow)
{
    auto *guideWindow = new TFrmGid(mainWindow);
    guideWindow->SetListKind(0);
    ui::guarded([guideWindow] { guideWindow->ShowCodeList(); });
    return guideWindow;
}

// Without a guide window this does nothing, so master dialogs may call it at any time.
void RefreshCodeGuide(int listKind)
{
    if (TFrmGid *guideWindow = TFrmGid::Instance())
        guideWindow->RefreshList(listKind);
}
