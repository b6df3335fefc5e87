// Every grid of the program at its columns' default widths, holding the widest figures its
// fields take: what a cell shows is its own text, whole or cut with the elision mark.
#include "app/ZMmain.h"
#include "core/links/GuideLink.h"
#include "estimate/EstimateFixture.h"
#include "files/ui/DirSel3.h"
#include "masters/ui/SetHin.h"
#include "masters/ui/ZM50Gid.h"
#include "masters/ui/ZM50Gid2.h"
#include "masters/ui/ZMHin.h"
#include "masters/ui/ZMTis.h"
#include "platform/ui/DbCtrlGrid.h"
#include "support/ModalDialogs.h"
#include "support/PaintedTexts.h"
#include "tools/MaterialSummary.h"
#include "tools/ui/ZMJyou.h"
#include "tools/ui/ZMKin.h"

#include "ui_ZMJyou.h"

#include <QAbstractButton>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

using testsupport::child;
using testsupport::whenShown;

// The window a case opens; the switch in the test has one branch for each value.
enum class Window {
    Summary,
    LineGrid,
    AmountDisplay,
    EstimateList,
    ItemsPage,
    SetWindow,
    Customers,
    Guides
};

struct FigureCellsCase {
    const char *name;
    Window window;
    std::vector<const char *> cut; // cells that cannot show their figure whole ("grid/column")
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const FigureCellsCase &c, std::ostream *os)
{
    *os << c.name;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. The part after the slash is what columnName returns: a field name for a DBGrid,
// the column's title for other tables.
const FigureCellsCase figureCellsCases[] = {
    {"Summary", Window::Summary, {"StrGrd1/見積数", "StrGrd1/粗利益"}},
    {"LineGrid", Window::LineGrid, {"DBGrd1/fMSu"}},
    {"AmountDisplay", Window::AmountDisplay, {}},
    {"EstimateList", Window::EstimateList, {}},
    {"ItemsPage", Window::ItemsPage, {"DBGrd5/fTanka"}},
    {"SetWindow", Window::SetWindow, {}},
    {"Customers", Window::Customers, {}},
    {"Guides", Window::Guides, {"HinGrd1/fTanka"}},
};

// The name a test gives a column: its field's, else its title.
QString columnName(const QTableView *view, int column)
{
    if (const auto *grid = qobject_cast<const DBGrid *>(view))
        return grid->Columns()[column].FieldName();
    // simplified() turns line breaks and runs of spaces in a title into single spaces, so the name
    // can be written on one line in the case table.
    return view->model()->headerData(column, Qt::Horizontal).toString().simplified();
}

// Every cell wholly in view of every grid the window shows is checked: it shows its own text,
// whole or its beginning and the mark, on one line within the cell. Returns the cells shown
// cut ("grid/column"), each once.
QStringList checkGrids(QWidget *window)
{
    QStringList cut;
    for (QTableView *view : window->findChildren<QTableView *>()) {
        // Grids on a tab page that is not in front are invisible and are passed over, so the
        // caller has to bring the page up first.
        if (!view->isVisible())
            continue;
        const auto drawn = testsupport::drawnTexts(view->viewport());
        const QAbstractItemModel *model = view->model();
        const auto *grid = qobject_cast<const DBGrid *>(view);
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex cell = model->index(row, column);
                const QRect room = view->visualRect(cell);
                const QString whole = cell.data().toString();
                // A cell partly scrolled out is clipped by the viewport and says nothing about its
                // own cutting, and an open editor covers the cell it edits. Hidden and empty cells
                // have nothing to compare.
                if (view->isRowHidden(row) || view->isColumnHidden(column) || whole.isEmpty()
                    || !view->viewport()->rect().contains(room)
                    || (grid && grid->EditorMode() && cell == view->currentIndex()))
                    continue;
                const auto shown = testsupport::cellShown(drawn, room);
                const QString where = view->objectName() + u'/' + columnName(view, column);
                // EXPECT rather than ASSERT, so one run reports each bad cell of the window and
                // the function can still return its list.
                EXPECT_TRUE(shown.fits && testsupport::honestlyShown(shown.text, whole))
                    << where.toStdString() << " row " << row << ": shows '"
                    << shown.text.toStdString() << "' for '" << whole.toStdString() << "'";
                if (shown.text != whole && !cut.contains(where))
                    cut << where;
            }
        }
    }
    // A control grid's texts each show one of the fields of its panels, within its box (as far
    // as it lies in the panel).
    for (DBCtrlGrid *tiles : window->findChildren<DBCtrlGrid *>()) {
        // Without a data set there are no field texts to compare the painted ones with.
        if (!tiles->isVisible() || !tiles->DataSource() || !tiles->DataSource()->DataSet())
            continue;
        DataSet &ds = *tiles->DataSource()->DataSet();
        QList<std::pair<QString, int>> texts; // each field's text and the width of its box
        // The panel's texts are looked up as DBText1 to DBText9; a number that is missing, or
        // whose field the data set lacks, is skipped.
        for (int n = 1; n <= 9; ++n) {
            const DBCtrlGridText *t = tiles->Text(QStringLiteral("DBText%1").arg(n));
            const Field *f = t ? ds.FindField(t->DataField()) : nullptr;
            if (!f)
                continue;
            for (int r = 1; r <= ds.RecordCount(); ++r) {
                // The field reads the current record, so the scope puts the data set on record r,
                // counted from 1, while its text is taken.
                DataSet::RecordScope scope(ds, r);
                // QRect::right() is the last pixel inside, hence the + 1. A box from 10 with a
                // width of 100 in a panel 80 wide counts as min(110, 80) - 10 = 70 pixels.
                texts.append({f->DisplayText(),
                              qMin(t->Geometry().right() + 1, tiles->PanelSize().width())
                                  - t->Geometry().left()});
            }
        }
        // A painted run is not traced back to its tile: it passes if it honestly shows the text of
        // one of the collected fields, from whichever record, and is at most one pixel wider than
        // that field's box.
        for (const auto &d : testsupport::textRuns(testsupport::drawnTexts(tiles->viewport()))) {
            const bool honest = std::any_of(texts.begin(), texts.end(), [&](const auto &t) {
                return testsupport::honestlyShown(d.text, t.first)
                    && d.rect.width() <= t.second + 1;
            });
            EXPECT_TRUE(honest) << tiles->objectName().toStdString() << ": shows '"
                                << d.text.toStdString()
                                << "' wider than its box or as no text of its own";
        }
    }
    // Holds table cells only; a text cut in a control grid is checked above but not listed.
    return cut;
}

class FigureCells : public EstimateFixtureOn<TFrmMain>,
                    public ::testing::WithParamInterface<FigureCellsCase> {
protected:
    // Four characters ten times over, 40 in all, which makes 80 bytes at two bytes a character.
    const QString longName = QStringLiteral("異形棒鋼").repeated(10);

    void SetUp() override
    {
        // Both makers are in place before the base set-up builds the main window, so that the
        // guides can be made with it.
        guide::CodeGuideMaker = CreateCodeGuide;
        InstallMaterialGuideMaker();
        EstimateFixtureOn<TFrmMain>::SetUp();
        addRow(folders.work, QStringLiteral("Z9hink.DB"),
               {{"fCD", 1}, {"fMei", QStringLiteral("ﾃﾞﾌｫﾙﾄ")}, {"fPath", folders.items}});
        // Takes the master registered just above under fCD 1, whose path is the folder the items
        // below are written to.
        setItemMasterInUse(1);
        addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
               {{"fCD", 150}, {"fMei", QStringLiteral("鋼材")}});
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 90}, {"fHinsyu", 150}, {"fMei", QStringLiteral("分類90")}});
        // The widest an item holds: a five-digit code, a name of 80 bytes, prices of 13 characters,
        // a quantity of 6 digits and 3 decimals.
        for (int code : {90998, 90999})
            addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
                   {{"fCD", code},
                    {"fHinsyu", 150},
                    {"fMei", longName},
                    {"fHinSu1", 999999.999},
                    {"fTanka", -9999999999.9},
                    {"fGenka", -9999999999.9},
                    {"fTeika", -9999999999.9},
                    {"fSetFlg", code == 90998 ? QStringLiteral("1") : QStringLiteral("2")}});
        // Makes 90999 a part of the set 90998 at the widest factor, which gives the set window a
        // row to show.
        addRow(folders.items, QStringLiteral("Z9HINSET.DB"),
               {{"fCD", 90998}, {"fGyo", 1}, {"fHinCD", 90999}, {"fbai", 999999.999}, {"fKu1", 0}});
        addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
               {{"fTeiCD", 9999},
                {"fTei1", longName.left(32)},
                {"fTRitsu", 300},
                {"fHasu", 1},
                {"fCD2", 999}});
    }

    void TearDown() override
    {
        // The reverse of SetUp: the base takes the windows down while the makers still stand, and
        // only then are they emptied, so that later tests do not inherit them.
        EstimateFixtureOn<TFrmMain>::TearDown();
        guide::CodeGuideMaker = {};
        guide::MaterialGuideMaker = {};
    }

    // An estimate whose lines hold the widest figures a line takes: a quantity of 999,999.999
    // at 1 and the widest price, once at 1 and once at a quantity that makes an amount of 13
    // digits (the gross profits as wide, their total 9,999,990,999,900).
    TFrmMis *estimate()
    {
        TFrmMis *w = shownNewEstimate();
        const auto line = [&](int row, const char *quantity, const char *price) {
            // The item code alternates with the row: 90999, 90998, 90999. The quantity goes into
            // both fMSu and fGSu and the cost price is 0, so the gross profit is the whole amount
            // and as wide as it.
            addLine(w, 0, row,
                    {{"fHinCD", QStringLiteral("%1").arg(90998 + row % 2)},
                     {"fGyoKu", 0},
                     {"fHinsyu", 150},
                     {"fMei", longName},
                     {"fMSu", QString::fromLatin1(quantity)},
                     {"fGSu", QString::fromLatin1(quantity)},
                     {"fTani", QStringLiteral("m")},
                     {"fMTan", QString::fromLatin1(price)},
                     {"fMGen", QStringLiteral("0")}});
        };
        line(1, "999999.999", "1");
        line(2, "1", "9999999999.9");
        // 998.999 times 9,999,999,999.9 is about 9,989,989,999,900, which has 13 digits. With
        // about 10,000,000,000 and 1,000,000 from the lines above, the total is 9,999,990,999,900.
        // A quantity of 999.999 would push that total to 14 digits.
        line(3, "998.999", "9999999999.9");
        // The lines carry only quantities and prices; the amounts and totals the grids show are
        // worked out here.
        w->Recalculate();
        return w;
    }

    // In the modal window the command shows, `act` runs; the window is then closed.
    template<class Dialog>
    static void inDialog(const std::function<void()> &command, std::function<void(Dialog *)> act)
    {
        // Registered before the command, which does not return while the modal window is open. An
        // ASSERT that fails inside act leaves only act, so reject() still runs and the command can
        // end.
        whenShown<Dialog>([act](Dialog *dialog) {
            act(dialog);
            dialog->reject();
        });
        command();
    }
};

// Each branch fills its window, brings it into view and passes it to checkGrids, which does the
// checking of the cells; the list it returns is compared with the case's own at the end. Modal
// windows are checked from inside their own event loop.
TEST_P(FigureCells, EveryCellShowsItsOwnTextWholeOrCutWithTheMark)
{
    const FigureCellsCase &c = GetParam();
    QStringList cut;
    const auto mainCommand = [this](const char *name) {
        // Hands back a callable instead of triggering at once, so that inDialog can register its
        // handler first.
        return [this, name] { main->findChild<QAction *>(QString::fromLatin1(name))->trigger(); };
    };
    switch (c.window) {
    case Window::Summary: {
        TFrmMis *w = estimate();
        // K5 asks for the summary's conditions before it shows the page; the handler has to be
        // waiting to confirm them.
        whenShown<TFrmJyou>([](TFrmJyou *conditions) { conditions->ui->Button1->click(); });
        w->Item("K5")->trigger();
        if (const QString keep = qEnvironmentVariable("ZM_SHOTS"); !keep.isEmpty())
            w->SubWindow()->grab().save(keep + QStringLiteral("/summary-widths.png"));
        cut = checkGrids(w);
        break;
    }
    case Window::LineGrid: {
        TFrmMis *w = estimate();
        w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
        // estimate() puts its lines under level 0, so that is the level to show.
        w->ShowLevel(0);
        cut = checkGrids(w);
        break;
    }
    case Window::AmountDisplay: {
        TFrmMis *w = estimate();
        inDialog<TFrmKinH>([w] { w->Item("K6")->trigger(); },
                           [&cut](TFrmKinH *dialog) { cut = checkGrids(dialog); });
        break;
    }
    case Window::EstimateList: {
        TFrmMis *w = estimate();
        // The list shows estimates from files, so this one has to be saved before the list is
        // opened.
        ASSERT_EQ(saveAs(w, files + QStringLiteral("見積.zk7")), TFrmMis::SaveResult::Saved);
        // The zero timer fires once the command below has entered the dialog's event loop. The
        // refresh and the scan are called directly, so the rows are there when the grid is
        // checked, and reject() lets the command return.
        QTimer::singleShot(0, [&cut] {
            ASSERT_TRUE(FrmHyo3);
            FrmHyo3->RefreshList();
            FrmHyo3->RunScan();
            cut = checkGrids(FrmHyo3);
            FrmHyo3->reject();
        });
        mainCommand("Open2")();
        break;
    }
    case Window::ItemsPage:
        // This branch opens no estimate, so it shows the main window itself.
        main->show();
        inDialog<TFrmHin>(mainCommand("MnHin"), [&cut](TFrmHin *items) {
            items->TblHin.Last();
            cut = checkGrids(items);
        });
        break;
    case Window::SetWindow:
        main->show();
        inDialog<TFrmHin>(mainCommand("MnHin"), [&cut](TFrmHin *items) {
            // The click returns with the set window still open, so it is checked on the spot and
            // closed before inDialog rejects the item window.
            child<QAbstractButton>(items, "SpSet")->click();
            ASSERT_NE(FrmSet1, nullptr);
            cut = checkGrids(FrmSet1);
            FrmSet1->close();
        });
        break;
    case Window::Customers:
        main->show();
        inDialog<TFrmTis>(mainCommand("K8"),
                          [&cut](TFrmTis *customers) { cut = checkGrids(customers); });
        break;
    case Window::Guides: {
        shownNewEstimate();
        auto *materials = dynamic_cast<TFrmGid2 *>(guide::materialGuide());
        auto *codes = dynamic_cast<TFrmGid *>(guide::codeGuide());
        // A cast gives null when the guide was not made or is of another class; the test stops
        // here rather than use it.
        ASSERT_TRUE(materials && codes);
        materials->GoToCode(90);
        // Lets pending layout and paint events run, so the grid is checked as it stands after the
        // move.
        QApplication::processEvents();
        cut = checkGrids(materials); // the items as tiles
        // As a list, by classification and by kind.
        for (const char *display : {"SpGrid", "SpView4", "SpView5"}) {
            child<QAbstractButton>(materials, display)->click();
            // Comparing with a string_view compares the characters, not the two pointers. The
            // display by kind needs its node chosen, 150 being the kind of both wide items; the
            // other two go straight to item 90999.
            if (display == std::string_view("SpView5"))
                materials->SelectKindNode(150);
            else
                materials->GoToCode(90999);
            QApplication::processEvents();
            // The same cell may be added again from another display, which does no harm, as the
            // list is only searched.
            cut << checkGrids(materials);
        }
        codes->SetListKind(0);
        codes->ShowCodeList();
        cut << checkGrids(codes);
        break;
    }
    }
    // Only the listed cells are demanded: one that now shows its figure whole fails here, while a
    // further cell that is cut honestly passes.
    for (const char *expected : c.cut)
        EXPECT_TRUE(cut.contains(QString::fromUtf8(expected))) << expected << " shown whole";
}

INSTANTIATE_TEST_SUITE_P(Grids, FigureCells, ::testing::ValuesIn(figureCellsCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
