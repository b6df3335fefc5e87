/*
 * Lets the user browse, search and pick items of the item master in four displays. Tiles and grid
 * share DsrGHin, which points either at the classification table TblHme5 or at the item table
 * TblGHin; the class view pairs TblHme5 with its detail query QryHin2, and the kind view pairs a
 * tree with QryHin1. GoToCode moves whichever display is on to a classification or an item, and
 * SearchStart filters TblGHin in two stages. PickItem gives the item code to the pick target.
 * SaveLayouts chooses its files by the current display and data set, so it has to run before
 * either changes.
 */
#include "masters/ui/ZM50Gid2.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "core/links/EstimateWindow.h"
#include "core/links/MainWindowHost.h"
#include "masters/ZMHinRec.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/DbError.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/Cp932.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DbGridColumnFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_ZM50Gid2.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// ---- Search, kind tree and tile columns ------------------------------------------------------

namespace {

// Upper-cases the letters a to z only, as the part-number comparisons do.
QByteArray upperAscii(QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = uchar(bytes[i]);
        // The second byte of a CP932 character can have the value of a letter a to z. Raising it
        // would turn the character into another one, so both bytes are passed over.
        if (cp932::isLeadByte(c) && i + 1 < bytes.size()) {
            ++i; // a double-byte character stays as it is
            continue;
        }
        if (c >= 'a' && c <= 'z')
            bytes[i] = char(c - 'a' + 'A');
    }
    return bytes;
}

// Length in bytes to which rangeEnd fills a prefix.
constexpr int PartNoWidth = 64;

} // namespace

// Price bounds count by their presence, so a bound of 0 is still a condition.
bool GuideSearch::empty() const
{
    return prefix.isEmpty() && contains.isEmpty() && name.isEmpty() && !lowPrice && !highPrice;
}

// The highest part number that begins with the prefix: its CP932 bytes filled with 0xff. "AB"
// becomes those 2 bytes followed by 62 of 0xff; a prefix of 64 bytes or more is returned unfilled.
QByteArray GuideSearch::rangeEnd() const
{
    QByteArray end = cp932::fromUnicode(prefix);
    if (end.size() < PartNoWidth)
        end.append(PartNoWidth - end.size(), char(0xff));
    return end;
}

// Builds the coarse condition that the table applies as filter text. Contained parts and prices
// are left out, as matches() tests them row by row. Prefix "ab1" gives (fHinban >= 'ab1') and
// (fHinban < 'ab2'). The result is empty when neither prefix nor name can narrow the rows.
QString GuideSearch::narrowingFilter() const
{
    // Doubling the apostrophes keeps a text such as O'K one literal: 'O''K'.
    const auto quoted
        = [](QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; };
    // A name the CP932 text holds as it is (and without the '?' that stands for what it
    // cannot hold) is found in the stored names exactly where matches() finds it.
    QString byName;
    if (!name.isEmpty() && !name.contains(u'?')
        && cp932::toUnicode(cp932::fromUnicode(name)) == name)
        byName = QStringLiteral("(fMei contains %1)").arg(quoted(name));
    if (prefix.isEmpty())
        return byName;
    // Every admitted part number begins with the prefix, so it sorts at or after it and
    // before the prefix cut after its last ASCII character, that character raised by one
    // (a to z count as A to Z; characters beyond ASCII are passed over: the bound only has
    // to lie above every admitted part number).
    QString filter = QStringLiteral("(fHinban >= %1)").arg(quoted(prefix));
    // Looks from the end for the last ASCII character. "az" ends its range at "a[", since z counts
    // as Z and "[" follows Z. A prefix without ASCII characters gets the lower bound alone.
    for (qsizetype i = prefix.size() - 1; i >= 0; --i) {
        char16_t c = prefix[i].unicode();
        if (c >= 0x7f)
            continue;
        if (c >= u'a' && c <= u'z')
            c -= u'a' - u'A';
        ++c;
        if (c >= u'a' && c <= u'z') // after '`': the first character above the letters
            c = u'z' + 1;
        filter += QStringLiteral(" and (fHinban < %1)").arg(quoted(prefix.left(i) + QChar(c)));
        break;
    }
    if (!byName.isEmpty())
        filter += QStringLiteral(" and ") + byName;
    return filter;
}

// The deciding test for one row; every condition that is set must hold. Part numbers are compared
// in CP932 bytes with a to z raised, while the item name is compared as typed. Price bounds are
// inclusive.
bool GuideSearch::matches(const QString &partNo, const QString &itemName, double price) const
{
    const QByteArray s = upperAscii(cp932::fromUnicode(partNo));
    if (!prefix.isEmpty()) {
        // Prefix "ab" runs from "AB" to "AB" followed by 0xff bytes, which admits "AB-10" and
        // shuts out "AC".
        const QByteArray low = upperAscii(cp932::fromUnicode(prefix));
        const QByteArray high = upperAscii(rangeEnd());
        if (s < low || s > high)
            return false;
    }
    if (!name.isEmpty()
        && cp932::indexOf(cp932::fromUnicode(itemName), cp932::fromUnicode(name)) < 0)
        return false;
    // The parts may stand anywhere in the part number and in any order, but none may be missing.
    for (const QString &part : contains) {
        if (cp932::indexOf(s, upperAscii(cp932::fromUnicode(part))) < 0)
            return false;
    }
    if (lowPrice && price < *lowPrice)
        return false;
    if (highPrice && price > *highPrice)
        return false;
    return true;
}

// Nests kinds by their hundreds: the first of a run becomes a top node and the following ones its
// children. Codes 101, 102, 201 give 101 with child 102, then 201. Codes below 100 stay at the
// top. Only neighbours are compared, so kinds of one hundred must come together in the input.
std::vector<KindNode> KindTree(const std::vector<std::pair<int, QString>> &kinds)
{
    std::vector<KindNode> tops;
    int lastGroup = -1;
    for (const auto &[code, name] : kinds) {
        const int group = code / 100;
        KindNode node {QString::number(code) + u' ' + name, {}};
        if (group != 0 && group == lastGroup && !tops.empty())
            tops.back().children.push_back(std::move(node));
        else
            tops.push_back(std::move(node));
        lastGroup = group;
    }
    return tops;
}

// Selects items that carry the kind themselves, plus items of kind 0 or null whose classification
// is in the list. For kind 3 and classes 12 and 15 the added lines accept fCD / 1000 = 12 or 15.
// Without classes a single line remains. The conditions stay free of an order line, which the
// header click of the kind grid appends.
QStringList KindQuerySql(int kind, const QList<int> &classes)
{
    QStringList sql {QStringLiteral("select fHinsyu,fCD,fHinban,fMei,fTani,fTanka,fGenka,fTeika,"
                                    "fKake1,fKake2,fKake3,fKake4,fKake5 from Z9HINMEI.DB where "
                                    "(fHinsyu = %1)")
                         .arg(kind)};
    // The first classification opens two brackets that stay open over the further ones; the
    // closing line after the loop ends both.
    for (int i = 0; i < classes.size(); ++i) {
        if (i == 0)
            sql.append(
                QStringLiteral("or (((fHinsyu = 0) or (fHinsyu is null)) and ((fCD / 1000 = %1)")
                    .arg(classes[i]));
        else
            sql.append(QStringLiteral("or (fCD / 1000 = %1)").arg(classes[i]));
    }
    if (!classes.isEmpty())
        sql.append(QStringLiteral("))"));
    return sql;
}

// Steps within 1 to 5 and wraps at the ends: 5 plus 1 gives 1, and 1 minus 1 gives 5.
int NextColumnCount(int count, int step)
{
    const int next = count + step;
    return next > 5 ? 1 : next < 1 ? 5 : next;
}

// ---- The window ---------------------------------------------------------------------------

namespace {

// The fields of the item list (TblGHin) with their labels, in the order the list shows them.
constexpr std::pair<const char *, const char *> ItemFields[]
    = {{"fCD", "ｺｰﾄﾞ"},   {"fHinsyu", "品種"}, {"fHinban", "品番"}, {"fMei", "品名"},
       {"fTani", "単位"}, {"fTanka", "単価"},  {"fGenka", "原価"},  {"fTeika", "定価"}};

// The item master is read in Session2, apart from the kind names of QryHsy1, which come through
// Session1.
void guideOnItemMaster(Table &table, const char *name)
{
    table.SetSessionName(QStringLiteral("Session2"));
    table.SetDatabaseName(ZMROHIN7.toString());
    table.SetTableName(QString::fromLatin1(name));
}

void guideOnItemMaster(Query &query)
{
    query.SetSessionName(QStringLiteral("Session2"));
    query.SetDatabaseName(ZMROHIN7.toString());
}

// The kind of an item of kind 0 is its classification's default kind.
void showClassKind(DataSet &items, Table &classes, bool seekClass)
{
    Field &kind = items.FieldByName("fHinsyu");
    // Changes the displayed text only; the stored fHinsyu remains 0 for code that reads the value.
    // The handler keeps references to both data sets, so they must live as long as the field.
    kind.OnGetText = [&items, &classes, seekClass](Field &f, QString &text, bool) {
        if (!f.IsNull() && f.AsInteger() != 0) {
            text = f.AsString();
            return;
        }
        const int classCode = itemClassOf(items.FieldByName("fCD").AsInteger());
        QVariant value;
        if (classes.Active()) {
            // When the classification table already stands on the item's classification, its row
            // is read directly, which saves a lookup for each drawn cell. With seekClass set the
            // lookup is made regardless.
            if (seekClass || classes.FieldByName("fCD").AsInteger() != classCode)
                value
                    = classes.Lookup(QStringLiteral("fCD"), {classCode}, QStringLiteral("fHinsyu"));
            else
                value = classes.FieldByName("fHinsyu").Value();
        }
        text = value.isNull() ? f.AsString() : value.toString();
    };
}

} // namespace

// The steps depend on each other: the data sets exist before the displays that attach to them, and
// the columns before LoadLayouts applies the saved ones. The classification table is opened last,
// under a guard, so that a failing read comes after the window is complete.
TFrmGid2::TFrmGid2(QWidget *owner) : QWidget(owner, Qt::Tool), ui(new Ui::TFrmGid2)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"Edit1", "品番の頭文字"},
                     {"Edit2", "含まれる文字 1"},
                     {"Edit3", "含まれる文字 2"},
                     {"Edit4", "含まれる文字 3"},
                     {"Edit5", "単価 下限"},
                     {"Edit6", "単価 上限"},
                     {"EdMei", "品名"}});
    setAttribute(Qt::WA_ShowWithoutActivating);
    setUpDataSets();
    setUpDisplays();
    LoadLayouts();
    ShowSearch(false);
    guide::setMaterialGuide(this);
    ui::guarded([this] {
        pointAt(&TblHme5);
        TblHme5.Open();
    });
}

// The layouts are saved first, while the grids and splitters still exist. The registration is
// withdrawn only if it still names this window.
TFrmGid2::~TFrmGid2()
{
    ui::guarded([this] { SaveLayouts(); });
    if (guide::materialGuide() == this)
        guide::setMaterialGuide(nullptr);
    ui::releaseForm(this, ui);
}

// Names the tables and queries. If setUpFields fails here, fieldsReady_ stays false and ReopenList
// calls it again.
void TFrmGid2::setUpDataSets()
{
    guideOnItemMaster(TblHme5, "Z9HIMST.DB");
    guideOnItemMaster(TblGHin, "Z9HINMEI.DB");
    // The search's prefix condition compares as the part-number index orders.
    TblGHin.SetFilterOptions(FilterCaseInsensitive);
    setUpQueries();
    try {
        setUpFields();
    } catch (const DbError &) {
        // A master without its tables: the fields are set up when the list opens again.
    }
}

// Asking for a field needs the table's structure, so this throws when a table is missing. It may
// be repeated from the start.
void TFrmGid2::setUpFields()
{
    TblHme5.FieldByName("fCD").SetDisplayLabel(QStringLiteral("ｺｰﾄﾞ"));
    TblHme5.FieldByName("fCD").SetDisplayWidth(6);
    TblHme5.FieldByName("fMei").SetDisplayLabel(QStringLiteral("名称1"));
    TblHme5.FieldByName("fMei").SetDisplayWidth(60);
    TblHme5.FieldByName("fHinsyu").SetDisplayLabel(QStringLiteral("品種"));
    for (const auto &[field, label] : ItemFields)
        TblGHin.FieldByName(field).SetDisplayLabel(QString::fromUtf8(label));
    TblGHin.FieldByName("fCD").SetDisplayWidth(6);
    TblGHin.FieldByName("fHinsyu").SetDisplayWidth(5);
    TblGHin.FieldByName("fHinban").SetDisplayWidth(18);
    TblGHin.FieldByName("fMei").SetDisplayWidth(40);
    showClassKind(TblGHin, TblHme5, false);
    showClassKind(QryHin2, TblHme5, false);
    // Decides for each row the filter text lets through. It reads search_ at the time of the call,
    // so a changed search takes effect only after the rows are read again.
    TblGHin.OnFilterRecord = [this](DataSet &ds) {
        return search_.matches(ds.FieldByName("fHinban").AsString(),
                               ds.FieldByName("fMei").AsString(),
                               ds.FieldByName("fTanka").AsFloat());
    };
    // Set last, so that an exception further up leaves the setup marked as still to be done.
    fieldsReady_ = true;
}

void TFrmGid2::setUpQueries()
{
    guideOnItemMaster(QryHin2);
    // The parameter :fCD is supplied by the current row of TblHme5 through DsrHme, so moving to
    // another classification brings up its items without further code.
    QryHin2.SQL() = {QStringLiteral("select fCD, fMei, fHinban, fTani, fTanka, fGenka, fTeika, "
                                    "fHinsyu from z9hinmei.db"),
                     QStringLiteral("where fCD / 1000 = :fCD")};
    DsrHme.SetDataSet(&TblHme5);
    QryHin2.SetMasterSource(&DsrHme);
    guideOnItemMaster(QryHme1);
    // Finds the classifications whose default kind is :fHsyCD; QueryKind sets the parameter.
    // QryHin1 has no SQL until QueryKind writes it.
    QryHme1.SQL() = {QStringLiteral("select fCD,fHinsyu from Z9HIMST.DB where fHinsyu = :fHsyCD")};
    guideOnItemMaster(QryHin1);
    QryHsy1.SetSessionName(QStringLiteral("Session1"));
    QryHsy1.SetDatabaseName(ZMROTBL7.toString());
    QryHsy1.SQL() = {QStringLiteral("select fCD,fMei from Z7HINCD.DB")};
    DsrHin2.SetDataSet(&QryHin2);
    DsrHin1.SetDataSet(&QryHin1);
}

// Sets up the widgets of all four displays and connects the buttons. It attaches the sources of
// the class and kind views, while tiles and grid are attached by pointAt and SetDisplay.
void TFrmGid2::setUpDisplays()
{
    DBCtrlGrid *tiles = ui->DBCtrGrd2;
    tiles->SetOrientation(DBCtrlGrid::Horizontal);
    tiles->SetColCount(3);
    tiles->SetColor(QColor(0, 128, 128));
    tiles->SetTextColor(PanelTextColor);
    tiles->SetSelectedTextColor(SelectedTextColor);
    DBCtrlGridText &code = tiles->AddText(QStringLiteral("DBText1"));
    code.SetDataField(QStringLiteral("fCD"));
    code.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBCtrlGridText &name = tiles->AddText(QStringLiteral("DBText2"));
    name.SetDataField(QStringLiteral("fMei"));
    name.SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FitCodeColumn();

    // This grid gets no columns here, because they depend on whether it lists classifications or
    // items; LoadGridLayout sets them.
    ui->HinGrd1->SetReadOnly(true);
    ui->HinGrd1->SetOptions((DBGrid::DefaultOptions | DBGrid::RowSelect) & ~DBGrid::Editing);
    ui->HmeGrd1->SetDataSource(&DsrHme);
    ui->HmeGrd1->SetReadOnly(true);
    ui->HmeGrd1->SetOptions((DBGrid::DefaultOptions | DBGrid::RowSelect) & ~DBGrid::Editing);
    DBGridColumn &hc = ui->HmeGrd1->Columns().Add();
    hc.SetFieldName(QStringLiteral("fCD"));
    hc.SetWidth(32);
    DBGridColumn &hm = ui->HmeGrd1->Columns().Add();
    hm.SetFieldName(QStringLiteral("fMei"));
    hm.SetTitleCaption(QStringLiteral("分類"));

    ui->ZaiGrd1->SetReadOnly(true);
    ui->ZaiGrd1->SetOptions((DBGrid::DefaultOptions | DBGrid::RowSelect) & ~DBGrid::Editing);
    // A width of -1 leaves the column at the grid's own width; centred concerns the title, not the
    // values.
    const struct {
        const char *field;
        const char *title;
        int width;
        bool centred;
    } zai[] = {{"fCD", "ｺｰﾄﾞ", 41, false},      {"fHinsyu", "品種", 32, true},
               {"fHinban", "品番", 102, false}, {"fMei", "品　名", 250, false},
               {"fTani", "単位", -1, false},    {"fTanka", "単価", -1, true},
               {"fGenka", "原価", -1, true},    {"fTeika", "定価", -1, true}};
    for (const auto &c : zai) {
        DBGridColumn &col = ui->ZaiGrd1->Columns().Add();
        col.SetFieldName(QString::fromLatin1(c.field));
        col.SetTitleCaption(QString::fromUtf8(c.title));
        if (c.width > 0)
            col.SetWidth(c.width);
        if (c.centred)
            col.SetTitleAlignment(Qt::AlignHCenter);
    }
    TZMGrid *kinds = ui->DbGrdHin1;
    kinds->SetReadOnly(true);
    kinds->SetOptions((DBGrid::DefaultOptions | DBGrid::RowSelect) & ~DBGrid::Editing);
    const struct {
        const char *field;
        const char *title;
        int width;
    } kindCols[] = {{"fCD", "ｺｰﾄﾞ", 41},     {"fHinban", "品番", 102}, {"fMei", "品　名", 250},
                    {"fTani", "単位", 28},   {"fTanka", "単価", -1},   {"fGenka", "原価", -1},
                    {"fTeika", "定価", -1},  {"fKake1", "歩掛1", -1},  {"fKake2", "歩掛2", -1},
                    {"fKake3", "歩掛3", -1}, {"fKake4", "歩掛4", -1},  {"fKake5", "歩掛5", -1}};
    for (const auto &c : kindCols) {
        DBGridColumn &col = kinds->Columns().Add();
        col.SetFieldName(QString::fromLatin1(c.field));
        col.SetTitleCaption(QString::fromUtf8(c.title));
        if (c.width > 0)
            col.SetWidth(c.width);
    }
    kinds->horizontalHeader()->setSectionsClickable(true);
    // Sorts the kind view by the clicked column. The SQL is kept line by line, so an order line
    // left by an earlier click is replaced rather than joined by a second: 品番 and then 単価 leaves
    // just "order by fTanka". Choosing another kind rewrites the SQL and drops the order.
    connect(kinds->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        ui::guarded([this, section] {
            const DBGridColumns &cols = ui->DbGrdHin1->Columns();
            if (section < 0 || section >= cols.Count() || QryHin1.SQL().isEmpty())
                return;
            QStringList sql = QryHin1.SQL();
            const QString order = QStringLiteral("order by ") + cols[section].FieldName();
            if (sql.last().contains(u"order"))
                sql.last() = order;
            else
                sql.append(order);
            QryHin1.Close();
            QryHin1.SQL() = sql;
            QryHin1.Open();
        });
    });
    ui->DbGrdHin1->SetDataSource(&DsrHin1);
    ui->ZaiGrd1->SetDataSource(&DsrHin2);

    connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        ui::guarded([this, node] { TreeView1Change(node); });
    });

    ui->Panel2->setCurrentIndex(Tiles);
    ui->SpChg->setChecked(true);
    connect(ui->SpChg, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SetDisplay(Tiles); }); });
    connect(ui->SpGrid, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SetDisplay(Grid); }); });
    connect(ui->SpView4, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SetDisplay(ClassView); }); });
    connect(ui->SpView5, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SetDisplay(KindView); }); });
    connect(ui->SpBtn1, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { GoToCode(0); }); });
    connect(ui->SpBtn4, &QToolButton::clicked, this, [this] {
        SetColumnCount(NextColumnCount(ColumnCount(), 1));
        FormResize();
    });
    connect(ui->SpBtn5, &QToolButton::clicked, this, [this] {
        SetColumnCount(NextColumnCount(ColumnCount(), -1));
        FormResize();
    });
    connect(ui->SpBtn2, &QToolButton::clicked, this, [this] { ShowSearch(!searchShown_); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { ShowSearch(false); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { SearchStart(); }); });
    // Starting a search with all boxes empty is what removes the running one, so the rows come
    // back here too.
    connect(ui->Button3, &QPushButton::clicked, this, [this] {
        for (QLineEdit *e :
             {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->EdMei})
            e->clear();
        ui::guarded([this] { SearchStart(); });
    });
    for (QLineEdit *e :
         {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->EdMei})
        connect(e, &QLineEdit::returnPressed, this,
                [this] { ui::guarded([this] { SearchStart(); }); });
    connect(ui->SpSortCD, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SortBy(false); }); });
    connect(ui->SpSortHin, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SortBy(true); }); });
    connect(ui->SpeedButton1, &QToolButton::clicked, this,
            [] { ui::guarded([] { ItemMasterCommand(TFrmHin::Items); }); });
    connect(ui->DBCtrGrd2, &DBCtrlGrid::dblClick, this,
            [this] { ui::guarded([this] { PickItem(); }); });
    // Mouse events of a grid arrive at its viewport, so that is watched as well; eventFilter leads
    // it back to the grid. The tiles are not a DBGrid and report double clicks by their own
    // signal.
    for (QWidget *w : std::initializer_list<QWidget *> {
             ui->DBCtrGrd2, ui->HinGrd1, ui->ZaiGrd1, ui->DbGrdHin1, ui->HmeGrd1, ui->TreeView1}) {
        w->installEventFilter(this);
        if (auto *grid = qobject_cast<DBGrid *>(w))
            grid->viewport()->installEventFilter(this);
    }
}

TFrmGid2 *NewMaterialGuide(QWidget *owner)
{
    auto *guideWindow = new TFrmGid2(owner);
    guideWindow->UpdateCaption();
    return guideWindow;
}

// Registers how the guide is made, so that callers can obtain it as a MaterialGuideLink without
// naming this class.
void InstallMaterialGuideMaker()
{
    guide::MaterialGuideMaker
        = [](QWidget *owner) -> guide::MaterialGuideLink * { return NewMaterialGuide(owner); };
}

// Adds the name of the item master in use, found in Z9hink.DB by the code in TblDrv. If the driver
// table is closed, the code is not listed or the read fails, the plain caption is used.
void TFrmGid2::UpdateCaption()
{
    QString caption = QStringLiteral("材料 ｶﾞｲﾄﾞ");
    if (FrmDbm && FrmDbm->TblDrv.Active()) {
        const int inUse = FrmDbm->TblDrv.FieldByName("fHikCD").AsInteger();
        Table list;
        list.SetSessionName(QStringLiteral("Session0"));
        list.SetDatabaseName(ZMROINI7.toString());
        list.SetTableName(QStringLiteral("Z9hink.DB"));
        try {
            list.Open();
            if (list.Locate(QStringLiteral("fCD"), {inUse}))
                caption += QStringLiteral(" [") + list.FieldByName("fMei").AsString() + u']';
        } catch (const DbError &) { }
    }
    setWindowTitle(caption);
}

// ---- Layouts -----------------------------------------------------------------------------------

QString TFrmGid2::workFolder() const
{
    return AliasDir(ZMROINI7);
}

void TFrmGid2::LoadLayouts()
{
    // Until widths are saved, the lists beside the item grids are as wide as their texts
    // need and the item grids take the rest.
    ui->PaGid4->setSizes({220, std::max(1, width() - 220)});
    ui->PaGid5->setSizes({200, std::max(1, width() - 200)});
    const QString work = workFolder();
    if (work.isEmpty())
        return;
    // One line holds the left widths of both splitters, so "180,210" gives the class view 180 and
    // the kind view 210 pixels, with the rest for the item grids. A line without exactly two parts
    // leaves the defaults.
    QFile widths(work + QStringLiteral("Z8zaicol1.dat"));
    if (widths.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = widths.readLine().trimmed().split(',');
        if (parts.size() == 2) {
            ui->PaGid4->setSizes({parts[0].toInt(), std::max(1, width() - parts[0].toInt())});
            ui->PaGid5->setSizes({parts[1].toInt(), std::max(1, width() - parts[1].toInt())});
        }
    }
    gridcolumns::load(ui->ZaiGrd1->Columns(), work + QStringLiteral("Z8zaicol2.dat"));
    gridcolumns::load(ui->DbGrdHin1->Columns(), work + QStringLiteral("Z8zaicol3.dat"));
    gridcolumns::load(ui->HinGrd1->Columns(), work + QStringLiteral("Z8zaicol4.dat"));
}

// Writes the layout of the display that is on, so call it before display_ or the data set of
// DsrGHin changes; later the widths would go to another list's file. Without a work folder nothing
// is saved.
void TFrmGid2::SaveLayouts()
{
    const QString work = workFolder();
    if (work.isEmpty())
        return;
    // Both splitter widths share one file, so both are written whichever of the two views is on.
    if (display_ == ClassView || display_ == KindView)
        filewrite::replaceFile(work + QStringLiteral("Z8zaicol1.dat"),
                               QByteArray::number(ui->PaGid4->sizes().value(0)) + ','
                                   + QByteArray::number(ui->PaGid5->sizes().value(0)) + "\r\n");
    if (display_ == ClassView)
        gridcolumns::save(ui->ZaiGrd1->Columns(), work + QStringLiteral("Z8zaicol2.dat"));
    else if (display_ == KindView)
        gridcolumns::save(ui->DbGrdHin1->Columns(), work + QStringLiteral("Z8zaicol3.dat"));
    else if (display_ == Grid && ui->HinGrd1->Columns().Customized())
        gridcolumns::save(ui->HinGrd1->Columns(),
                          work
                              + (ShowsClassList() ? QStringLiteral("Z8zaicol4.dat")
                                                  : QStringLiteral("Z8zaicol5.dat")));
}

// Classifications and items have separate layout files for the same grid. Without a saved layout
// the columns of the previous list are cleared, as their fields may not exist in the new one. It
// must run after DsrGHin has been pointed at the list.
void TFrmGid2::LoadGridLayout()
{
    const QString work = workFolder();
    const bool classes = ShowsClassList();
    const QString file
        = classes ? QStringLiteral("Z8zaicol4.dat") : QStringLiteral("Z8zaicol5.dat");
    if (!work.isEmpty() && gridcolumns::load(ui->HinGrd1->Columns(), work + file))
        return;
    DBGridColumns &columns = ui->HinGrd1->Columns();
    columns.Clear();
    if (classes)
        return;
    // The item list's own fields, not every field of the item table.
    for (const auto &[field, label] : ItemFields)
        columns.Add().SetFieldName(QString::fromLatin1(field));
}

// ---- Look ------------------------------------------------------------------------------------

void TFrmGid2::ApplyLook(const QFont &font, QColor text, QColor background, QColor selectedText)
{
    ui->Panel2->setFont(font);
    ui->DBCtrGrd2->setFont(font);
    if (background.isValid())
        ui->DBCtrGrd2->SetColor(background);
    if (text.isValid())
        PanelTextColor = text;
    if (selectedText.isValid())
        SelectedTextColor = selectedText;
    ui->DBCtrGrd2->SetTextColor(PanelTextColor);
    ui->DBCtrGrd2->SetSelectedTextColor(SelectedTextColor);
    // Measures the new font, so it follows setFont; the row count then follows from the text
    // height it sets.
    FitCodeColumn();
    FormResize();
    ui->DBCtrGrd2->viewport()->update();
}

int TFrmGid2::ColumnCount()
{
    return ui->DBCtrGrd2->ColCount();
}

void TFrmGid2::SetColumnCount(int count)
{
    ui->DBCtrGrd2->SetColCount(std::clamp(count, 1, 5));
}

// The code text is as wide as "99999" in the tile font plus 2 pixels; the name starts 8 pixels
// to its right and runs to the screen's edge.
void TFrmGid2::FitCodeColumn()
{
    const QFontMetrics metrics(ui->DBCtrGrd2->font());
    // A row is 8 pixels higher than the font's pixel size.
    const int height = QFontInfo(ui->DBCtrGrd2->font()).pixelSize() + 8;
    // If "99999" measures 45 pixels, the code is 47 wide, the name starts at 57 and has 1863
    // pixels on a screen 1920 wide.
    const int codeWidth = metrics.horizontalAdvance(QStringLiteral("99999")) + 2;
    DBCtrlGridText *code = ui->DBCtrGrd2->Text(QStringLiteral("DBText1"));
    DBCtrlGridText *name = ui->DBCtrGrd2->Text(QStringLiteral("DBText2"));
    code->SetGeometry(QRect(2, 0, codeWidth, height));
    const int screenWidth = screen() ? screen()->geometry().width() : 1920;
    name->SetGeometry(QRect(2 + codeWidth + 8, 0, screenWidth - (2 + codeWidth + 8), height));
    FormResize();
}

// Fits the rows to the panel by the height FitCodeColumn gave the code text: 480 pixels with rows
// of 24 make 20. A panel of 20 pixels or less, or a text without height, gives one row and avoids
// a division by zero.
void TFrmGid2::FormResize()
{
    const int panel = ui->Panel2->contentsRect().height();
    const int row = ui->DBCtrGrd2->Text(QStringLiteral("DBText1"))->Geometry().height();
    ui->DBCtrGrd2->SetRowCount(panel <= 20 || row <= 0 ? 1 : std::max(1, panel / row));
}

void TFrmGid2::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

// ---- Showing and closing ---------------------------------------------------------------------

bool TFrmGid2::IsShown() const
{
    return isVisible();
}

void TFrmGid2::ShowWithoutActivating()
{
    show();
}

void TFrmGid2::HideGuide()
{
    hide();
}

void TFrmGid2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QAction *item = mainCommand(QStringLiteral("MIGide2")))
        item->setChecked(true);
}

void TFrmGid2::closeEvent(QCloseEvent *event)
{
    // While the guide follows the line grid by itself it stays beside the lines page.
    if (mainWindowHost() && FrmMis) {
        const QAction *automatic = mainCommand(QStringLiteral("MnAutoG"));
        if (automatic && automatic->isChecked()
            && FrmMis->ShownPage() == EstimateWindow::Page::Lines) {
            event->ignore();
            return;
        }
    }
    if (QAction *item = mainCommand(QStringLiteral("MIGide2")))
        item->setChecked(false);
    QWidget::closeEvent(event);
}

void TFrmGid2::FocusList()
{
    switch (display_) {
    case Tiles:
        ui->DBCtrGrd2->setFocus();
        break;
    case Grid:
        ui->HinGrd1->setFocus();
        break;
    case ClassView:
        ui->ZaiGrd1->setFocus();
        break;
    case KindView:
        ui->DbGrdHin1->setFocus();
        break;
    }
    activateWindow();
}

// Goes through the button, so its checked state changes along with the display. Qt ignores the
// click while the button is disabled.
void TFrmGid2::ClickTiles()
{
    ui->SpChg->click();
}

// The main window takes the focus back, and in it the control that last had it (the
// estimate window's grid after a pick).
void TFrmGid2::focusMain()
{
    if (QWidget *owner = parentWidget()) {
        // Fetched before the window is activated, since activation can change which control has
        // the focus.
        QWidget *back = owner->focusWidget();
        owner->activateWindow();
        if (back)
            back->setFocus(Qt::ActiveWindowFocusReason);
        else
            owner->setFocus();
    }
}

// ---- Data sets --------------------------------------------------------------------------------

bool TFrmGid2::ShowsClassList() const
{
    // There is no separate flag for what tiles and grid list: the data set behind DsrGHin is the
    // state, and other methods must change it through pointAt.
    return DsrGHin.DataSet() == &TblHme5;
}

// Attaches only the widget of the display that is on. The other one stays detached until
// SetDisplay turns to it, so it does not follow the rows unseen.
void TFrmGid2::pointAt(DataSet *dataSet)
{
    DsrGHin.SetDataSet(dataSet);
    if (display_ == Tiles)
        ui->DBCtrGrd2->SetDataSource(&DsrGHin);
    else if (display_ == Grid)
        ui->HinGrd1->SetDataSource(&DsrGHin);
}

// The detail query QryHin2 closes before its master TblHme5, so closing the master does not make
// it run again.
void TFrmGid2::CloseList()
{
    for (DataSet *ds : std::initializer_list<DataSet *> {&QryHin1, &QryHin2, &QryHme1, &QryHsy1,
                                                         &TblGHin, &TblHme5})
        ds->Close();
}

// Starts afresh with the classification list, for instance after CloseList. Class and kind view
// give way to tiles, while the grid stays on. The index name is reset because the ranges in
// GoToCode are ranges of codes.
void TFrmGid2::ReopenList()
{
    CloseList();
    TblGHin.SetIndexName(QString());
    if (display_ == ClassView || display_ == KindView) {
        SaveLayouts();
        display_ = Tiles;
        ui->Panel2->setCurrentIndex(Tiles);
        ui->SpChg->setChecked(true);
    }
    pointAt(&TblHme5);
    // Catches up on the setup that failed in the constructor because the tables could not be read.
    if (!fieldsReady_)
        setUpFields();
    TblHme5.Open();
    enableSorts(false);
    UpdateCaption();
}

// Rereads whatever item lists are open. Queries hold a finished result, so they are closed and run
// again.
void TFrmGid2::RefreshItems()
{
    if (TblGHin.Active())
        TblGHin.Refresh();
    for (Query *q : {&QryHin1, &QryHin2}) {
        if (q->Active()) {
            q->Close();
            q->Open();
        }
    }
}

// Switching the sorts off also ticks the code order, which is the order the next item list begins
// with.
void TFrmGid2::enableSorts(bool on)
{
    ui->SpSortCD->setEnabled(on);
    ui->SpSortHin->setEnabled(on);
    if (!on)
        ui->SpSortCD->setChecked(true);
}

// Takes the filter off but leaves its text in place. Callers that keep the item list on show
// refresh or reposition it themselves.
void TFrmGid2::removeSearch()
{
    if (TblGHin.Filtered())
        TblGHin.SetFiltered(false);
    searching_ = false;
}

// Back to code order when the item list stands in part-number order.
void TFrmGid2::toCodeOrder()
{
    if (!TblGHin.IndexName().isEmpty()) {
        ui->SpSortCD->setChecked(true);
        TblGHin.SetIndexName(QString());
    }
}

// ---- GoToCode ---------------------------------------------------------------------------------

void TFrmGid2::GoToCode(int code)
{
    // Code 0 leads to the classification list, a code from hin::FirstClass to hin::LastClass to
    // the items of that classification, and any other code to a single item. A running search is
    // dropped in each case.
    const bool toClassList = code == 0 && !ShowsClassList();
    if (toClassList) {
        // Closed first, the item table drops the search filter without reading its rows again.
        SaveLayouts();
        TblGHin.Close();
    }
    removeSearch();
    if (code == 0) {
        if (!toClassList)
            return;
        TblGHin.SetIndexName(QString());
        // These two views do not draw from DsrGHin, so the classification list needs the tiles.
        if (display_ == ClassView || display_ == KindView) {
            display_ = Tiles;
            ui->Panel2->setCurrentIndex(Tiles);
            ui->SpChg->setChecked(true);
        }
        pointAt(&TblHme5);
        TblHme5.Open();
        if (display_ == Grid)
            LoadGridLayout();
        enableSorts(false);
        ui->SpBtn1->setEnabled(true);
        return;
    }
    if (code >= hin::FirstClass && code <= hin::LastClass) {
        // The kind view is ordered by kind and has no place for a classification, so the request
        // is refused with a beep.
        if (display_ == KindView) {
            ui::beep(ui::Beep::Default);
            return;
        }
        TblHme5.Open();
        TblHme5.FindKey({code});
        // Moving TblHme5 is enough in the class view, because QryHin2 follows its current row.
        if (display_ == ClassView)
            return;
        const bool itemList = DsrGHin.DataSet() == &TblGHin;
        if (itemList && TblGHin.Active() && !TblGHin.IsEmpty()
            && itemClassOf(TblGHin.FieldByName("fCD").AsInteger()) == code)
            return;
        // When the items are on show already, drawing is held back while index and range change.
        // Otherwise the table is attached only once its range is set, and its index was reset on
        // the way to the classification list.
        if (itemList) {
            TblGHin.DisableControls();
            toCodeOrder();
        }
        TblGHin.Open();
        // An item code is the classification times 1000 plus a number, so classification 12 covers
        // 12000 to 12999. The range works on the current index, which must therefore be the code
        // order.
        TblGHin.SetRange({code * 1000}, {code * 1000 + 999});
        TblGHin.First();
        if (!itemList) {
            SaveLayouts();
            pointAt(&TblGHin);
            if (display_ == Grid)
                LoadGridLayout();
        } else {
            TblGHin.EnableControls();
        }
        enableSorts(true);
        ui->SpChg->setEnabled(true);
        return;
    }
    const int classCode = itemClassOf(code);
    if (display_ == ClassView) {
        TblHme5.Open();
        if (TblHme5.FindKey({classCode}))
            QryHin2.Locate(QStringLiteral("fCD"), {code});
        return;
    }
    if (display_ == KindView) {
        TblHme5.Open();
        TblGHin.Open();
        // An item without a kind of its own goes by its classification's, so both are looked up.
        const int kind = itemKindOf(
            TblGHin.Lookup(QStringLiteral("fCD"), {code}, QStringLiteral("fHinsyu")).toInt(),
            TblHme5.Lookup(QStringLiteral("fCD"), {classCode}, QStringLiteral("fHinsyu")).toInt());
        if (kind != 0) {
            // Selecting the node runs the query of that kind; only then can the item be found in
            // QryHin1.
            SelectKindNode(kind);
            QryHin1.Locate(QStringLiteral("fCD"), {code});
        }
        return;
    }
    const bool itemList = DsrGHin.DataSet() == &TblGHin;
    TblGHin.DisableControls();
    if (itemList)
        toCodeOrder();
    TblGHin.Open();
    // Item 12345 opens the range 12000 to 12999 and is then sought in it; if it does not exist,
    // the list stands on its first row.
    TblGHin.SetRange({classCode * 1000}, {classCode * 1000 + 999});
    if (!TblGHin.FindKey({code}))
        TblGHin.First();
    if (!itemList) {
        SaveLayouts();
        pointAt(&TblGHin);
        if (display_ == Grid)
            LoadGridLayout();
    }
    // The classification table is moved along, so that a later change to the class view opens at
    // the same classification.
    TblHme5.Open();
    TblHme5.FindKey({classCode});
    TblGHin.EnableControls();
    enableSorts(true);
    ui->SpChg->setEnabled(true);
}

// ---- Picking -----------------------------------------------------------------------------------

int TFrmGid2::currentItemCode()
{
    // Returns 0 for "no item", which covers an empty or closed list and the classification list in
    // tiles or grid. Callers rely on 0 not being an item code.
    DataSet *ds = nullptr;
    switch (display_) {
    case Tiles:
    case Grid:
        ds = ShowsClassList() ? nullptr : &TblGHin;
        break;
    case ClassView:
        ds = &QryHin2;
        break;
    case KindView:
        ds = &QryHin1;
        break;
    }
    if (!ds || !ds->Active() || ds->IsEmpty())
        return 0;
    return ds->FieldByName("fCD").AsInteger();
}

// On the classification list a pick opens the classification's items instead of handing anything
// over. An item goes to the pick target, and the focus returns to the main window only if the
// target takes it.
void TFrmGid2::PickItem()
{
    if ((display_ == Tiles || display_ == Grid) && ShowsClassList()) {
        if (TblHme5.Active() && !TblHme5.IsEmpty())
            GoToCode(TblHme5.FieldByName("fCD").AsInteger());
        return;
    }
    const int code = currentItemCode();
    guide::PickTarget *target = guide::pickTarget();
    if (code == 0 || !target)
        return;
    if (target->PutItemPick(code))
        focusMain();
}

bool TFrmGid2::eventFilter(QObject *watched, QEvent *event)
{
    // Qt gives the viewport of a scroll area this object name; its parent is the list the event
    // belongs to.
    QWidget *list = qobject_cast<QWidget *>(watched);
    if (list && list->objectName() == u"qt_scrollarea_viewport")
        list = list->parentWidget();
    // The lists from which an item can be picked. The tree and the classification grid are left
    // out, so of the keys handled here they react to Escape alone.
    const bool isList = list == ui->DBCtrGrd2 || list == ui->HinGrd1 || list == ui->ZaiGrd1
        || list == ui->DbGrdHin1;
    // With Ctrl, Shift or Alt held, Escape and Enter are other keys.
    if (event->type() == QEvent::KeyPress && ui::plainKey(*static_cast<QKeyEvent *>(event))) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape && (isList || list == ui->TreeView1 || list == ui->HmeGrd1)) {
            focusMain();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isList) {
            ui::guarded([this] {
                // With no item to pick, Enter simply returns to the main window. The
                // classification list is excepted, because PickItem opens the classification
                // there.
                if (currentItemCode() == 0 && !ShowsClassList())
                    focusMain();
                else
                    PickItem();
            });
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && isList && list != ui->DBCtrGrd2) {
        // The tiles are excluded from this branch, since their dblClick signal already calls
        // PickItem and a second call would pick twice.
        ui::guarded([this] {
            if (currentItemCode() == 0 && !ShowsClassList())
                focusMain();
            else
                PickItem();
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Displays ----------------------------------------------------------------------------------

void TFrmGid2::SetDisplay(Display display)
{
    // Asking for the display already on does nothing, except for the kind view, whose tree is then
    // filled again from the kinds.
    if (display == display_ && display != KindView)
        return;
    if (display == Tiles || display == Grid) {
        // The item current in the class or kind view is remembered and sought again after the
        // change, so the user keeps his place. From tiles to grid the shared table keeps the row
        // by itself.
        int noted = 0;
        if (display_ == ClassView || display_ == KindView)
            noted = currentItemCode();
        // Still under the old display_, so the widths go to the file of the view being left.
        SaveLayouts();
        QryHin2.Close();
        display_ = display;
        if (display == Grid) {
            // One widget lets go of DsrGHin before the other takes it, and LoadGridLayout follows
            // once the grid is attached.
            ui->DBCtrGrd2->SetDataSource(nullptr);
            ui->HinGrd1->SetDataSource(&DsrGHin);
            LoadGridLayout();
        } else {
            ui->HinGrd1->SetDataSource(nullptr);
            ui->DBCtrGrd2->SetDataSource(&DsrGHin);
        }
        ui->Panel2->setCurrentIndex(display);
        ui->SpBtn4->setEnabled(display == Tiles);
        ui->SpBtn5->setEnabled(display == Tiles);
        ui->SpBtn1->setEnabled(true);
        enableSorts(!ShowsClassList());
        (display == Grid ? ui->SpGrid : ui->SpChg)->setChecked(true);
        if (noted != 0)
            GoToCode(noted);
        return;
    }
    if (display == ClassView) {
        SaveLayouts();
        int noted = 0;
        if ((display_ == Tiles || display_ == Grid) && !ShowsClassList())
            noted = currentItemCode();
        else if (display_ == KindView)
            noted = currentItemCode();
        ui->DBCtrGrd2->SetDataSource(nullptr);
        ui->HinGrd1->SetDataSource(nullptr);
        TblHme5.Open();
        // The classification is set before QryHin2 opens, so the query reads the right items at
        // once and the noted item can be found among them. Without a noted item the current
        // classification stays.
        if (noted != 0 && TblHme5.FieldByName("fCD").AsInteger() != itemClassOf(noted))
            TblHme5.FindKey({itemClassOf(noted)});
        QryHin2.Open();
        if (noted != 0)
            QryHin2.Locate(QStringLiteral("fCD"), {noted});
        display_ = ClassView;
        ui->Panel2->setCurrentIndex(ClassView);
        ui->SpView4->setChecked(true);
        ui->ZaiGrd1->setFocus();
    } else {
        ui::BusyCursor busy;
        SaveLayouts();
        // The tree has to be filled before SelectKindNode can look for the kind in it.
        FillKindTree();
        int item = 0;
        int kind = 0;
        TblHme5.Open();
        // The item and kind to show come from the display being left. A classification without a
        // current item contributes its default kind. From the kind view itself the kind stays 0,
        // so SelectKindNode leaves the present query alone and just the item is sought again.
        if (display_ == ClassView) {
            item = currentItemCode();
            kind = itemKindOf(item != 0 ? QryHin2.FieldByName("fHinsyu").AsInteger() : 0,
                              TblHme5.FieldByName("fHinsyu").AsInteger());
        } else if (display_ == Tiles || display_ == Grid) {
            if (!ShowsClassList() && TblGHin.Active() && !TblGHin.IsEmpty()) {
                item = TblGHin.FieldByName("fCD").AsInteger();
                kind = itemKindOf(TblGHin.FieldByName("fHinsyu").AsInteger(),
                                  TblHme5
                                      .Lookup(QStringLiteral("fCD"), {itemClassOf(item)},
                                              QStringLiteral("fHinsyu"))
                                      .toInt());
            } else if (!TblHme5.IsEmpty()) {
                kind = TblHme5.FieldByName("fHinsyu").AsInteger();
            }
        } else {
            item = currentItemCode();
        }
        ui->DBCtrGrd2->SetDataSource(nullptr);
        ui->HinGrd1->SetDataSource(nullptr);
        QryHin2.Close();
        display_ = KindView;
        SelectKindNode(kind);
        if (item != 0 && QryHin1.Active())
            QryHin1.Locate(QStringLiteral("fCD"), {item});
        ui->Panel2->setCurrentIndex(KindView);
        ui->SpView5->setChecked(true);
        ui->DbGrdHin1->setFocus();
    }
    // Reached from class and kind view alone: the step back, the column counts and the two sorts
    // act on tiles and grid, so they are switched off here.
    ui->SpBtn1->setEnabled(false);
    ui->SpBtn4->setEnabled(false);
    ui->SpBtn5->setEnabled(false);
    enableSorts(false);
}

// ---- Kind view ---------------------------------------------------------------------------------

void TFrmGid2::FillKindTree()
{
    QryHsy1.Close();
    QryHsy1.Open();
    std::vector<std::pair<int, QString>> kinds;
    for (QryHsy1.First(); !QryHsy1.Eof(); QryHsy1.Next())
        kinds.emplace_back(QryHsy1.FieldByName("fCD").AsInteger(),
                           QryHsy1.FieldByName("fMei").AsString());
    // Clearing and filling the tree would otherwise report changes of the current node and run a
    // kind query for each.
    const QSignalBlocker block(ui->TreeView1);
    ui->TreeView1->clear();
    for (const KindNode &top : KindTree(kinds)) {
        // The nodes are owned by the tree or by their parent node, and clear() deletes them on the
        // next filling.
        auto *node = new QTreeWidgetItem(ui->TreeView1, {top.text});
        for (const KindNode &child : top.children)
            new QTreeWidgetItem(node, {child.text});
    }
}

// The kind code is the text before the first blank, as KindTree wrote it: "101 xyz" queries kind
// 101. Codes of up to five characters are accepted. The node is null when the tree has no current
// one.
void TFrmGid2::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const QString text = node->text(0);
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0 && blank <= 5)
        QueryKind(text.left(blank).toInt());
}

// Kind 0 means there is nothing to select. A kind missing from the tree falls back to the first
// top node, so some list is shown, and an empty tree changes nothing.
void TFrmGid2::SelectKindNode(int kind)
{
    if (kind == 0)
        return;
    QTreeWidgetItem *found = nullptr;
    for (QTreeWidgetItemIterator it(ui->TreeView1); *it && !found; ++it) {
        const QString text = (*it)->text(0);
        if (text.left(text.indexOf(u' ')) == QString::number(kind))
            found = *it;
    }
    if (!found)
        found = ui->TreeView1->topLevelItem(0);
    if (!found)
        return;
    // Making the current node current again sends no signal, so the query is started directly in
    // that case.
    if (ui->TreeView1->currentItem() == found)
        TreeView1Change(found);
    else
        ui->TreeView1->setCurrentItem(found);
}

// Works in two steps: QryHme1 collects the classifications having this default kind, then the SQL
// of QryHin1 is written from that list.
void TFrmGid2::QueryKind(int kind)
{
    QryHme1.Close();
    QryHme1.ParamByName(QStringLiteral("fHsyCD")).SetAsInteger(kind);
    QryHme1.Open();
    QList<int> classes;
    for (QryHme1.First(); !QryHme1.Eof(); QryHme1.Next())
        classes.append(QryHme1.FieldByName("fCD").AsInteger());
    QryHin1.Close();
    QryHin1.SQL() = KindQuerySql(kind, classes);
    QryHin1.Open();
    QryHme1.Close();
}

// ---- Search and sort ---------------------------------------------------------------------------

void TFrmGid2::ShowSearch(bool on)
{
    // The panel's own state is checked as well as the flag, because right after setup the flag can
    // already say hidden while the panel is not.
    if (on == searchShown_ && ui->Panel1->isHidden() != on)
        return;
    // The window grows and shrinks by the panel's height, so the list keeps its size: with a panel
    // of 80 a window of 500 becomes 580 and goes back to 500.
    const int panel = ui->Panel1->maximumHeight();
    searchShown_ = on;
    ui->Panel1->setVisible(on);
    if (on) {
        resize(width(), height() + panel);
        ui->Edit1->setFocus();
        return;
    }
    if (height() > panel)
        resize(width(), height() - panel);
    // Hiding the panel also ends the search, since its conditions would no longer be visible; the
    // refresh brings the other rows back.
    ui::guarded([this] {
        if (searching_) {
            removeSearch();
            TblGHin.Refresh();
        }
    });
    switch (display_) {
    case Grid:
        ui->HinGrd1->setFocus();
        break;
    case ClassView:
        ui->ZaiGrd1->setFocus();
        break;
    default:
        ui->DBCtrGrd2->setFocus();
        break;
    }
}

void TFrmGid2::SearchStart()
{
    // Price bounds are numbers: anything else is refused here, before any row is looked at.
    GuideSearch next;
    for (auto [edit, bound] :
         {std::pair {ui->Edit5, &next.lowPrice}, std::pair {ui->Edit6, &next.highPrice}}) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        // Thousands separators are accepted, so "1,200" is read as 1200. On bad input the method
        // returns with search_ and the list untouched, because the conditions are gathered in next
        // first.
        const double value = QString(text).remove(u',').toDouble(&ok);
        if (!ok) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("\r\n単価の範囲には数値を入力してください。"),
                      ui::BoxKind::Warning, ui::Buttons::Ok, this);
            edit->setFocus();
            edit->selectAll();
            return;
        }
        *bound = value;
    }
    next.prefix = ui->Edit1->text();
    next.name = ui->EdMei->text();
    for (QLineEdit *e : {ui->Edit2, ui->Edit3, ui->Edit4}) {
        if (!e->text().isEmpty())
            next.contains.append(e->text());
    }
    ui->SpSortCD->setEnabled(true);
    // With no condition left, a running search is removed; otherwise the list stays as it is.
    if (next.empty()) {
        if (searching_) {
            removeSearch();
            if (TblGHin.Active())
                TblGHin.Refresh();
        }
        return;
    }
    ui->SpChg->setEnabled(true);
    // Assigned before the filter is switched on, because OnFilterRecord tests the rows against
    // search_.
    search_ = next;
    PartNoRangeEnd = next.prefix.isEmpty() ? QByteArray() : next.rangeEnd();
    // The filter goes on before the classification's range comes off, so that the item
    // table is read once over all items, under the filter. A search on a search has no range.
    const bool wasOpen = TblGHin.Active();
    // Only an open table already filtered by a search is known to have no range; in the other
    // cases a range of GoToCode may still apply.
    const bool mayBeRanged = !(searching_ && wasOpen && TblGHin.Filtered());
    searching_ = true;
    TblGHin.DisableControls();
    const QString narrowing = next.narrowingFilter();
    // If just a price or a contained part changed, the filter text is the same and setting it
    // would change nothing. The rows are then reread by Refresh here or, where a range may apply,
    // by CancelRange or Open below.
    if (TblGHin.Filtered() && TblGHin.Filter() == narrowing) {
        if (!mayBeRanged)
            TblGHin.Refresh(); // the record filter's conditions changed
    } else {
        TblGHin.SetFilter(narrowing);
        TblGHin.SetFiltered(true);
    }
    if (!wasOpen)
        TblGHin.Open();
    else if (mayBeRanged)
        TblGHin.CancelRange();
    TblGHin.First();
    TblGHin.EnableControls();
    // The result consists of items, so tiles or grid turn from the classifications to the item
    // table. The layout is saved first, while the classifications still determine the file.
    if (ShowsClassList()) {
        SaveLayouts();
        pointAt(&TblGHin);
        if (display_ == Grid)
            LoadGridLayout();
    }
    // Class and kind view cannot show the filtered table, so the result appears in the grid. The
    // data source is disabled meanwhile, which keeps the grid from following rows before its
    // columns are set.
    if (display_ == ClassView || display_ == KindView) {
        DsrGHin.SetEnabled(false);
        SaveLayouts();
        QryHin2.Close();
        display_ = Grid;
        ui->HinGrd1->SetDataSource(&DsrGHin);
        LoadGridLayout();
        ui->Panel2->setCurrentIndex(Grid);
        ui->SpBtn1->setEnabled(true);
        ui->SpGrid->setChecked(true);
        DsrGHin.SetEnabled(true);
    }
    ui->SpSortHin->setEnabled(true);
}

// Returns an item code only if the search leaves exactly one row whose whole part number equals
// the text, apart from case. "AB1" with both AB1 and AB10 present gives 0, and the two rows stay
// on show for the user to choose. On success GoToCode replaces the search by the item's
// classification. The other search boxes take part, as SearchStart reads them too.
int TFrmGid2::LookUpPartNumber(const QString &text)
{
    ui->Edit1->setText(text);
    SearchStart();
    if (DsrGHin.DataSet() != &TblGHin || !TblGHin.Active() || TblGHin.RecordCount() != 1)
        return 0;
    TblGHin.First();
    if (TblGHin.FieldByName("fHinban").AsString().compare(text, Qt::CaseInsensitive) != 0)
        return 0;
    const int code = TblGHin.FieldByName("fCD").AsInteger();
    GoToCode(code);
    return code;
}

void TFrmGid2::SortBy(bool byPartNo)
{
    if (!TblGHin.Active())
        return;
    const QString field = byPartNo ? QStringLiteral("fHinban") : QStringLiteral("fCD");
    const bool hasRows = !TblGHin.IsEmpty();
    // The value is noted in the field of the new order and sought again after the index change, so
    // the current row stays in view. An empty list has nothing to note.
    const QVariant noted = hasRows ? TblGHin.FieldByName(field).Value() : QVariant();
    TblGHin.DisableControls();
    // "ix2" puts the items in part-number order, and an empty index name puts them back in code
    // order.
    TblGHin.SetIndexName(byPartNo ? QStringLiteral("ix2") : QString());
    if (hasRows)
        TblGHin.Locate(field, {noted});
    TblGHin.EnableControls();
    (byPartNo ? ui->SpSortHin : ui->SpSortCD)->setChecked(true);
    if (display_ == Grid)
        ui->HinGrd1->setFocus();
    else
        ui->DBCtrGrd2->setFocus();
}
