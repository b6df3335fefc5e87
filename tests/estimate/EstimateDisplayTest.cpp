/*
 * Checks what an estimate window shows, by putting values into its tables and reading back the
 * text, size and visibility of its widgets. A test makes a window from the fixture, changes cover
 * fields, levels or lines, and then calls ShowLevel, RefreshDisplay or triggers a menu item, since
 * these carry the stored values to the screen. Layout files and master rows are written before the
 * step that reads them, in several tests before the window exists. Private steps are reached
 * through windowAccess, and scripted dialogs supply answers and record the boxes shown.
 */
#include "EstimateFixture.h"

#include "estimate/ColumnLayout.h"
#include "files/ColumnLayoutFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>

namespace {

class EstimateDisplayTest : public EstimateFixture { };

// ---- Level display -------------------------------------------------------------------------

TEST_F(EstimateDisplayTest, TheTotalsBarShowsTheCoverOrTheLevelRow)
{
    // Three levels are set up but only level 1 gets a level row, the line on level 0 whose fHinCD
    // is "1". Level 2 has neither a level row nor lines, which the third part of the test depends
    // on.
    TFrmMis *window = NewEstimate(*FrmDbm);
    setCover(window, "fKMei", QStringLiteral("新築工事"));
    setCover(window, "fKin", 1234567);
    setCover(window, "fGenka", 7654);
    addLevel(window, 1, 0, {{"fPNo", 98}, {"fLayout", 4}});
    addLevel(window, 2, 0, {{"fPrtFlg", 1}});
    addLevel(window, 3, 0);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1")},
             {"fMei", QStringLiteral("仮設工事")},
             {"fMTan", QStringLiteral("2500.6")},
             {"fMGen", QStringLiteral("1800")}});
    addLine(window, 1, 1, {{"fHinCD", QStringLiteral("1001")}});
    addLine(window, 1, 2, {{"fHinCD", QStringLiteral("1002")}});

    // Level 0 takes its totals from the cover as stored and does not add up the lines: the bar
    // shows 1,234,567 although the only line on level 0 has a price of 2500.6. The figures carry a
    // trailing blank, while fTeiKin, which was not set, shows as a plain 0.
    window->ShowLevel(0);
    EXPECT_EQ(window->ui->LTitle1->text(), QStringLiteral("合  計"));
    EXPECT_EQ(window->ui->LKouName->text(), QStringLiteral("新築工事"));
    EXPECT_EQ(window->ui->LKin->text(), QStringLiteral("1,234,567 "));
    EXPECT_EQ(window->ui->LGen->text(), QStringLiteral("7,654 "));
    EXPECT_EQ(window->ui->LTKin->text(), QStringLiteral("0"));
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("1"));

    // For a level the bar reads the level row instead of the cover. The price 2500.6 is rounded to
    // 2,501, the cost is 1,800, and the line table then holds just the two lines of level 1.
    window->ShowLevel(1);
    EXPECT_EQ(window->ui->LTitle1->text(), QStringLiteral("項目計"));
    EXPECT_EQ(window->ui->LKouNo->text(), QStringLiteral("1"));
    EXPECT_EQ(window->ui->LKouName->text(), QStringLiteral("仮設工事"));
    EXPECT_EQ(window->ui->LKin->text(), QStringLiteral("2,501 "));
    EXPECT_EQ(window->ui->LGen->text(), QStringLiteral("1,800 "));
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("2"));
    EXPECT_EQ(window->Document().TblMei.RecordCount(), 2);
    EXPECT_EQ(window->ui->LMHead->text(), QStringLiteral("明細ﾍｯﾀﾞ："));
    EXPECT_EQ(window->ui->LPNo->text(), QStringLiteral("項目  ﾚｲｱｳﾄ：4"));

    // A level without its level row keeps the bar's figures but shows its own lines.
    window->ShowLevel(2);
    // This name is left over from ShowLevel(1), so the order of the calls matters: going straight
    // from level 0 to level 2 would not leave it in the bar. With no lines on the level, the next
    // line to insert is number 1.
    EXPECT_EQ(window->ui->LKouName->text(), QStringLiteral("仮設工事"));
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("0"));
    EXPECT_EQ(windowAccess(window).NextInsertLine(), 1);
    EXPECT_EQ(window->ui->LMHead->text(), QStringLiteral("内訳印刷しない"));
    EXPECT_TRUE(window->ui->LPNo->isHidden());

    // Level 3 was added with no fields of its own, so its page setting shows the text for
    // automatic, where level 1 with fPNo 98 and fLayout 4 named its layout.
    window->ShowLevel(3);
    EXPECT_EQ(window->ui->LPNo->text(), QStringLiteral("自動"));
}

// The totals boxes show the largest amounts whole, in width and height, with this system's
// fonts. Typed lines take the cover's totals to at most 922,337,203,685,477 (the engine's
// widest amount) and a level's to 9,999,999,999,999 (its level row's price holds 13
// characters): the wider amounts here reach the cover only from a file.
TEST_F(EstimateDisplayTest, TheTotalsBoxesShowTheLargestAmountsWhole)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    // Pairs each cover field with the label that shows it, so that a failure can name the field
    // and all four boxes get the same amounts.
    const struct {
        const char *field;
        QLabel *box;
    } totals[] = {{"fKin", window->ui->LKin},
                  {"fGenka", window->ui->LGen},
                  {"fSouKin", window->ui->LSKin},
                  {"fTeiKin", window->ui->LTKin}};
    // The cases are 16 digits long, one of them with a minus in front. The last is even because
    // doubles of this size are 2 apart: 9999999999999999 could not be held and would become
    // 10000000000000000, one digit longer.
    for (double amount : {1e15, -1e15, 9999999999999998.0}) {
        for (const auto &total : totals)
            setCover(window, total.field, amount);
        window->ShowLevel(0);
        for (const auto &total : totals) {
            const QLabel *box = total.box;
            // Measures the text as shown, including the commas and the trailing blank, against the
            // inside of the label. A label cuts off text that does not fit without reporting it,
            // so its text alone would not reveal the loss.
            EXPECT_LE(QFontMetricsF(box->font()).horizontalAdvance(box->text()),
                      box->contentsRect().width())
                << total.field << ' ' << box->text().toStdString();
            // Fixed in height too (a new amount does not lay the window out): a line fits.
            EXPECT_LE(QFontMetricsF(box->font()).height(), box->contentsRect().height())
                << total.field;
        }
    }
    // The cover still holds the last amount of the loop. All 16 digits must come out exactly,
    // which shows that formatting does not round the amount to fewer digits.
    EXPECT_EQ(window->ui->LKin->text(), QStringLiteral("9,999,999,999,999,998 "));
}

// The windows' font as the program sets it, for the case's duration.
struct ProgramFont {
    // The member below is initialized before this body runs, although it is declared later, so it
    // already holds the earlier font when setFont replaces it. The destructor puts that font back,
    // also when a failed assertion leaves the test early.
    ProgramFont()
    {
        ui::fonts::installSubstitutions();
        QApplication::setFont(ui::fonts::windowFont());
        QApplication::processEvents(); // the font reaches the windows made from now on
    }
    ~ProgramFont() { QApplication::setFont(before); }
    QFont before = QApplication::font();
};

// At the window's default size every figure of the lines page's header shows whole, with 込
// (tax-included prices on the cover) and 定 (a layout with the list-price amount) or
// without: each box holds its 13-digit total and no part of the bar lies over another.
TEST_F(EstimateDisplayTest, TheHeaderShowsEveryFigureAtTheDefaultSize)
{
    // Must come before the window is made, because the widths measured below depend on the font
    // its widgets get.
    const ProgramFont font;
    // This is the file behind PatternItem(2). Its fTeiKin column is what makes the list-price
    // total appear, so pattern 2 covers the header with that total and pattern 0 the one without.
    ColumnLayoutFile::write(folders.work + QStringLiteral("Z8DRV2B12.DAT"),
                            {{QStringLiteral("fHinCD"), 46},
                             {QStringLiteral("fMei"), 244},
                             {QStringLiteral("fTeiKin"), 70}});
    main->resize(1600, 1000);
    TFrmMis *window = shownNewEstimate();
    // Kept for comparison in every combination: a header that only fits because the window has
    // grown would fail there.
    const QSize size = window->SubWindow()->size();
    window->Item("K3")->trigger();
    for (const char *field : {"fKin", "fGenka", "fSouKin", "fTeiKin"})
        setCover(window, field, -9999999999999.0);
    setCover(window, "fKMei", QStringLiteral("東京都千代田区丸の内一丁目本社ビル内装改修工事"));
    // Gives four combinations. Tax 3 adds the tax-included total and pattern 2 the list-price
    // total, so the bar is fullest with tax 3 and pattern 2 and has just two totals with tax 1 and
    // pattern 0.
    for (const int tax : {1, 3}) {
        for (const int pattern : {0, 2}) {
            setCover(window, "fZSyori", QString::number(tax));
            window->RefreshDisplay();
            window->PatternItem(pattern)->trigger();
            window->ShowLevel(0);
            QApplication::processEvents();
            EXPECT_EQ(window->SubWindow()->size(), size);
            const QWidget *bar = window->ui->Panel1;
            QList<const QWidget *> parts;
            for (const QWidget *part : bar->findChildren<QWidget *>()) {
                // Only visible widgets without child widgets are compared. A container always
                // overlaps its own children and would be reported as lying over them.
                if (part->isVisibleTo(bar) && !part->findChild<QWidget *>())
                    parts.append(part);
            }
            // Parts may sit in nested panels, where their own position is relative to the panel.
            // Mapping both to the bar makes the rectangles comparable.
            const auto placed = [bar](const QWidget *part) {
                return QRect(part->mapTo(bar, QPoint(0, 0)), part->size());
            };
            const std::string combination
                = "tax " + std::to_string(tax) + ", pattern " + std::to_string(pattern);
            for (const QWidget *part : parts) {
                EXPECT_TRUE(bar->contentsRect().contains(placed(part)))
                    << combination << ": " << part->objectName().toStdString();
                for (const QWidget *other : parts) {
                    EXPECT_TRUE(other == part || !placed(part).intersects(placed(other)))
                        << combination << ": " << part->objectName().toStdString() << " over "
                        << other->objectName().toStdString();
                }
            }
            // Price and cost show in all combinations; the other two totals are expected only
            // where the tax or the pattern calls for them. Their visibility is asserted first, as
            // a hidden box could have room and still show nothing.
            QList<const QLabel *> figures {window->ui->LKin, window->ui->LGen};
            if (tax == 3)
                figures.append(window->ui->LSKin);
            if (pattern == 2)
                figures.append(window->ui->LTKin);
            for (const QLabel *box : figures) {
                EXPECT_TRUE(box->isVisibleTo(bar)) << combination;
                EXPECT_TRUE(box->text().startsWith(u"-9,999,999,999,999")) << combination;
                EXPECT_LE(QFontMetricsF(box->font()).horizontalAdvance(box->text()),
                          box->contentsRect().width())
                    << combination << ": " << box->objectName().toStdString();
            }
        }
    }
}

// A new estimate whose default layout shows the list-price amount shows its total (定) at
// once, as the same estimate opened from its file does.
TEST_F(EstimateDisplayTest, ANewEstimateShowsTheListPriceTotalOfItsLayout)
{
    // Written before the window is made, since the new estimate takes its default layout from this
    // file. No ShowLevel or RefreshDisplay follows, so the total has to appear from creating the
    // estimate alone.
    ColumnLayoutFile::write(folders.work + QStringLiteral("Z8DRV2B.DAT"),
                            {{QStringLiteral("fHinCD"), 46}, {QStringLiteral("fTeiKin"), 70}});
    TFrmMis *window = NewEstimate(*FrmDbm);
    EXPECT_FALSE(window->ui->PnTei->isHidden());
}

// The default columns show the largest figures an estimate holds at a level whole (an amount
// of 13 digits with its commas and a minus, which a level row shows as its price and cost),
// also in the tax-included columns, and every kind code; in the grid's font, bold as a level
// row may be drawn. A width of the user's own stays as it is.
TEST_F(EstimateDisplayTest, TheDefaultColumnsShowTheLargestFiguresWhole)
{
    const ProgramFont font;
    TFrmMis *window = NewEstimate(*FrmDbm); // the installation's default layout
    const QVariant amount = -9999999999999.0;
    // The amounts have 13 digits and a minus, 18 characters with commas, as in -9,999,999,999,999.
    // The unit price and cost have 12 digits. The second line is there for the kind code 9900.
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1")},
             {"fMei", QStringLiteral("仮設工事")},
             {"fMSu", QStringLiteral("1")},
             {"fMTan", QStringLiteral("-999999999999")},
             {"fMGen", QStringLiteral("-999999999999")},
             {"fSouTan", amount},
             {"fKin", QStringLiteral("-9999999999999")},
             {"fGen", amount},
             {"fSouKin", amount}});
    addLine(window, 0, 2,
            {{"fHinCD", QStringLiteral("90001")},
             {"fMei", QStringLiteral("諸経費")},
             {"fHinsyu", 9900},
             {"fKin", QStringLiteral("11785600")}});
    window->Document().TblKen.Edit();
    window->Document().TblKen.FieldByName("fZSyori").SetText(QStringLiteral("3")); // 消費税込み
    window->Document().TblKen.Post();
    window->ShowLevel(0);
    QApplication::processEvents();

    DBGrid *grid = window->LineGrid();
    // Bold text is usually wider than regular text, so the measurement uses it even if the cells
    // at hand are drawn in the regular weight.
    QFont bold = grid->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QStringList shown;
    for (int column = 0; column < grid->Columns().Count(); ++column) {
        const QString field = grid->Columns()[column].FieldName();
        // Columns for which WidestFigure gives nothing, such as names, have no widest figure to
        // hold and are left out.
        if (WidestFigure(field).isEmpty())
            continue;
        shown.append(field);
        for (int row = 0; row < 2; ++row) {
            const QModelIndex cell = grid->model()->index(row, column);
            const QString text = cell.data().toString();
            // The room is the cell's width less 4 pixels. elidedText returns the text unchanged
            // only when it fits; otherwise it ends in an ellipsis and the comparison fails.
            const int room = grid->visualRect(cell).width() - 1 - 3;
            EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, room), text)
                << field.toStdString() << " row " << row;
        }
    }
    // Guards the loop above: if columns were missing from the layout or skipped, it would pass
    // without measuring them. The list also fixes the order of the columns.
    EXPECT_EQ(shown,
              QStringList({"fMTan", "fSouTan", "fMGen", "fKin", "fSouKin", "fGen", "fHinsyu"}));
    const auto text = [grid](int row, const char *field) {
        return grid->model()
            ->index(row, grid->Columns().IndexOf(QString::fromLatin1(field)))
            .data();
    };
    EXPECT_EQ(text(0, "fKin"), QStringLiteral("-9,999,999,999,999"));
    EXPECT_EQ(text(0, "fSouKin"), QStringLiteral("-9,999,999,999,999"));
    EXPECT_EQ(text(1, "fHinsyu"), QStringLiteral("9900"));

    // Narrowed by the user and stored: kept.
    grid->Columns()[grid->Columns().IndexOf(QStringLiteral("fKin"))].SetWidth(50);
    // The width must be stored before the layout is applied again, as applying reads the stored
    // columns. 50 pixels is too narrow for the 13-digit amount, so a column widened to fit its
    // figure would show up here.
    window->SaveGridLayout();
    layout::ApplyLineGridColumns(*FrmDbm, LayoutKind::Estimate);
    EXPECT_EQ(grid->Columns()[grid->Columns().IndexOf(QStringLiteral("fKin"))].Width(), 50);
}

// A submission date without an era shows its western year whole, beside its 年.
TEST_F(EstimateDisplayTest, TheSubmissionYearShowsWhole)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    // Without an era the year is written with four digits, 2026, which needs more room than a year
    // counted within an era.
    setCover(window, "fNengo2", QString());
    setCover(window, "fYY2", 2026);
    window->ShowLevel(0);
    const QLineEdit *year = window->ui->EditTeiYY;
    ASSERT_EQ(year->text(), QStringLiteral("2026"));
    // The text area of a line edit is narrower than the widget: the style's frame and 2 more
    // pixels are taken off on each side before the text is compared.
    const int frame = year->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, year);
    EXPECT_LE(QFontMetricsF(year->font()).horizontalAdvance(year->text()),
              year->width() - 2 * (frame + 2));
    EXPECT_GE(window->ui->Label3->x(), year->geometry().right());
    EXPECT_GE(window->ui->EditTeiMM->x(), window->ui->Label3->geometry().right());
}

TEST_F(EstimateDisplayTest, TheTaxIncludedTotalShowsOnlyForTaxIncludedPrices)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    // Shown first and then hidden, so both changes are seen on the same window. isHidden reads the
    // widget's own hidden state and does not depend on the window being on screen.
    windowAccess(window).ShowTaxIncludedTotal(3);
    EXPECT_FALSE(window->ui->LSKin->isHidden());
    EXPECT_FALSE(window->ui->LbSKin->isHidden());
    for (int mode : {1, 2}) {
        windowAccess(window).ShowTaxIncludedTotal(mode);
        EXPECT_TRUE(window->ui->LSKin->isHidden());
        EXPECT_TRUE(window->ui->BeSKin->isHidden());
    }
}

TEST_F(EstimateDisplayTest, RefreshShowsCodeTextsDatesAndCalculationSettings)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    // Each code has a text to appear below: fZSyori 3 is tax included, fHasu 2 rounds down, fJyuKu
    // 2 is an order received, fPHyo 2 is a bill, fKinHa 3 rounds amounts up, and fTaniPer 1
    // divides by 100 when the unit is a percentage.
    setCover(window, "fZSyori", QStringLiteral("3"));
    setCover(window, "fHasu", 2);
    setCover(window, "fJyuKu", QStringLiteral("2"));
    setCover(window, "fPHyo", QStringLiteral("2"));
    setCover(window, "fKinHa", 3);
    setCover(window, "fTaniPer", 1);
    setCover(window, "fCrDate", QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    window->RefreshDisplay();
    window->ShowCalcSettings();
    EXPECT_EQ(window->ui->EditZei->text(), QStringLiteral("消費税込み"));
    EXPECT_EQ(window->ui->EditTanHa->text(), QStringLiteral("切り捨て"));
    EXPECT_EQ(window->ui->EditJMei->text(), QStringLiteral("受注"));
    EXPECT_EQ(window->ui->EdHyodai2->text(), QStringLiteral("請求書"));
    EXPECT_FALSE(window->Item("MnMeiPat")->isEnabled());
    EXPECT_FALSE(window->ui->LSKin->isHidden());
    const auto panel = [window](int n) {
        return window->ui->StBar5->findChild<QLabel *>(QStringLiteral("StBar5Panel%1").arg(n))
            ->text();
    };
    EXPECT_EQ(panel(0), QStringLiteral("作成　2024/03/05"));
    EXPECT_EQ(panel(3),
              QStringLiteral("[金額端数：切り上げ] [単位が％の場合、金額＝数量×単価÷100]"));
    EXPECT_EQ(window->ui->TabCtl1->tabText(0), QStringLiteral("メモ1"));

    // The setting changes while the window is already open, so the panel can only take its new
    // width if RefreshDisplay reads the setting again.
    SettingsStore().writeInteger(QStringLiteral("KenFSize"), 12);
    window->RefreshDisplay();
    EXPECT_EQ(window->ui->StBar5->findChild<QLabel *>(QStringLiteral("StBar5Panel0"))->width(),
              147);
}

// ---- Display patterns and composite mode ---------------------------------------------------

// Rows of a layout kind of the estimate.
int layoutRows(const QString &folder, const QString &key, int kind)
{
    // Reads the stored table through a Table of its own, not the window's grid, so only rows
    // already posted count. Using the same key and kind for both ends of the range limits
    // RecordCount to exactly that layout.
    Table grid(folder, QStringLiteral("Z7Grid.DB"));
    grid.Open();
    grid.SetRange({key, kind}, {key, kind});
    return grid.RecordCount();
}

TEST_F(EstimateDisplayTest, AUserPatternComesFromItsFileOnceAndThenFromTheEstimate)
{
    const QList<LayoutColumn> pattern {{QStringLiteral("fHinCD"), 50},
                                       {QStringLiteral("fMei"), 200},
                                       {QStringLiteral("fTeiKin"), 90}};
    ColumnLayoutFile::write(folders.work + QStringLiteral("Z8DRV2B12.DAT"), pattern);
    TFrmMis *window = NewEstimate(*FrmDbm);
    const int standard = window->LineGrid()->Columns().Count();
    EXPECT_EQ(window->LayoutKind(), LayoutKind::Estimate);

    window->PatternItem(2)->trigger();
    EXPECT_EQ(window->LayoutKind(), 12);
    EXPECT_EQ(window->LineGrid()->Columns().Count(), 3);
    EXPECT_FALSE(window->ui->PnTei->isHidden()); // the layout shows the list-price amount
    // This width is only in the grid so far. Switching to another pattern has to store it, which
    // the three rows of kind 12 and the width 321 read back later confirm.
    window->LineGrid()->Columns()[1].SetWidth(321);

    window->PatternItem(0)->trigger();
    EXPECT_EQ(window->LineGrid()->Columns().Count(), standard);
    EXPECT_TRUE(window->ui->PnTei->isHidden());
    EXPECT_EQ(layoutRows(folders.work, window->Key(), 12), 3);

    // The file changes; the estimate keeps its own stored pattern.
    ColumnLayoutFile::write(folders.work + QStringLiteral("Z8DRV2B12.DAT"), pattern.mid(0, 1));
    // The file now has one column, the estimate's stored copy three. Getting three columns with
    // the second at 321 shows that the stored copy wins over the file once it exists.
    window->PatternItem(2)->trigger();
    ASSERT_EQ(window->LineGrid()->Columns().Count(), 3);
    EXPECT_EQ(window->LineGrid()->Columns()[1].Width(), 321);
    EXPECT_EQ(window->CheckedPattern(), 2);
}

TEST_F(EstimateDisplayTest, CompositeModeTakesPrecedenceOverTheBill)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    // The bill is set on the cover and stays set throughout, so leaving composite mode must return
    // to the bill layout and not to the plain estimate.
    setCover(window, "fPHyo", QStringLiteral("2"));
    EXPECT_EQ(window->LayoutKind(), LayoutKind::Bill);
    window->Item("MnFuEdit")->trigger();
    EXPECT_TRUE(window->Item("MnFuEdit")->isChecked());
    EXPECT_EQ(window->LayoutKind(), LayoutKind::Composite);
    EXPECT_FALSE(window->Item("MnMeiPat")->isEnabled());
    EXPECT_GT(layoutRows(folders.work, window->Key(), LayoutKind::Composite), 0);
    window->Item("MnFuEdit")->trigger();
    EXPECT_EQ(window->LayoutKind(), LayoutKind::Bill);
}

// The composite columns show the code and the formulas in words of a composite line's kind, the
// supplier column the supplier's name, each under its own title.
TEST_F(EstimateDisplayTest, LookedUpColumnsShowTheMastersTexts)
{
    // The texts are found through a chain: a line's fHinsyu 120 leads to the Z7HINCD row, its
    // fFTanCD 7 to the Z9FUK row, and there A*C is shown in words as 単価*歩1. The supplier takes a
    // single step, from fHatCD 3 to Z6HAT.
    addRow(folders.masters, QStringLiteral("Z6HAT.db"),
           {{"fCD", 3}, {"fMei", QStringLiteral("丸三商店")}});
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 120}, {"fMei", QStringLiteral("配管")}, {"fFTanCD", 7}});
    addRow(folders.masters, QStringLiteral("Z9FUK.DB"),
           {{"fCD", 7}, {"fSiki1", QStringLiteral("A*C")}, {"fSiki2", QStringLiteral("B*C")}});
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("12001")}, {"fGyoKu", 1}, {"fHinsyu", 120}, {"fHatCD", 3}});
    // Has the same fHinsyu as the first line and differs in fGyoKu, so its empty formula columns
    // come from the kind of line and not from a missing master row. It has no fHatCD, so the
    // supplier stays empty too.
    addLine(window, 0, 2, {{"fHinCD", QStringLiteral("12002")}, {"fGyoKu", 0}, {"fHinsyu", 120}});
    window->ShowLevel(0);
    window->Item("MnFuEdit")->trigger(); // the layout with the composite columns
    DBGridColumns &columns = window->LineGrid()->Columns();
    for (auto [field, title] :
         {std::pair {"fFTanCD", "複合単価ｺｰﾄﾞ"}, {"fFSiki1", "複合単価式（単価）"}}) {
        const int at = columns.IndexOf(QString::fromLatin1(field));
        ASSERT_GE(at, 0) << field;
        EXPECT_EQ(columns[at].TitleCaption(), QString::fromUtf8(title)) << field;
    }
    Table &lines = window->Document().TblMei;
    EXPECT_EQ(lines.FieldByName("fHatMei").DisplayLabel(), QStringLiteral("発注先名"));
    lines.First();
    EXPECT_EQ(lines.FieldByName("fHatMei").DisplayText(), QStringLiteral("丸三商店"));
    EXPECT_EQ(lines.FieldByName("fFTanCD").DisplayText(), QStringLiteral("7"));
    EXPECT_EQ(lines.FieldByName("fFSiki1").DisplayText(), QStringLiteral("単価*歩1"));
    EXPECT_EQ(lines.FieldByName("fFSiki2").DisplayText(), QStringLiteral("原価*歩1"));
    lines.Next(); // not a composite line
    EXPECT_TRUE(lines.FieldByName("fHatMei").DisplayText().isEmpty());
    EXPECT_TRUE(lines.FieldByName("fFTanCD").DisplayText().isEmpty());
    EXPECT_TRUE(lines.FieldByName("fFSiki1").DisplayText().isEmpty());
    window->Item("MnFuEdit")->trigger();
}

TEST_F(EstimateDisplayTest, SavingTheLayoutDropsTheRowsBeyondTheGrid)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const int columns = window->LineGrid()->Columns().Count();
    ASSERT_GT(columns, 3);
    // Deleting index 0 twice removes the first two columns, as the others move up after the first
    // call. With 10 columns, 8 rows must remain; rows left over from a wider layout would make the
    // count too high.
    window->LineGrid()->Columns().Delete(0);
    window->LineGrid()->Columns().Delete(0);
    window->SaveGridLayout();
    EXPECT_EQ(layoutRows(folders.work, window->Key(), LayoutKind::Estimate), columns - 2);
}

// ---- Memo pages ----------------------------------------------------------------------------

TEST_F(EstimateDisplayTest, AMemoPageGetsItsRowOnFirstSelectionAndATitleOfSixteenBytes)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    // Selecting a page without a row only starts an insert with its page number. Nothing is stored
    // until the next page change posts it, so after returning to page 0 the table holds one row,
    // that of page 1.
    window->ui->TabCtl1->setCurrentIndex(1);
    EXPECT_EQ(window->Document().TblMem.State(), DataSetState::Insert);
    EXPECT_EQ(window->Document().TblMem.FieldByName("fPage").AsInteger(), 1);
    window->Document().TblMem.FieldByName("fMemo").SetAsString(QStringLiteral("二頁目"));
    window->ui->TabCtl1->setCurrentIndex(0);
    EXPECT_EQ(rowsOf("Z9memo.db", window->Key()), 1);
    EXPECT_EQ(window->Document().TblMem.State(),
              DataSetState::Insert); // page 0, posted by the next change
    EXPECT_EQ(window->Document().TblMem.FieldByName("fPage").AsInteger(), 0);

    // The answer has 11 characters of 2 bytes, 22 bytes in all. Cut to 16 bytes it keeps 8
    // characters, and both the tab and the remembered caption must hold this shortened title.
    dialogs.inputAnswers = {QStringLiteral("漢字十文字のタイトル名")};
    window->ui->SpTabMei->click();
    ASSERT_EQ(dialogs.inputs.size(), 1);
    EXPECT_EQ(dialogs.inputs[0].caption, QStringLiteral("メモ欄1のタイトル名入力"));
    EXPECT_EQ(dialogs.inputs[0].prompt,
              QStringLiteral("メモ欄1のタイトル名（漢字8文字以内）を入力して下さい"));
    EXPECT_EQ(dialogs.inputs[0].maxBytes, 16); // the box refuses what goes beyond
    EXPECT_EQ(window->ui->TabCtl1->tabText(0), QStringLiteral("漢字十文字のタイ"));
    EXPECT_EQ(window->Context().state.memoCaption1, QStringLiteral("漢字十文字のタイ"));
}

// ---- Totals check --------------------------------------------------------------------------

TEST_F(EstimateDisplayTest, TheTotalsCheckPassesAnEstimateWithAPricedPriceTextLine)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")}, {"fGyoKu", 0}, {"fKin", QStringLiteral("1000")}});
    addLine(window, 0, 2,
            {{"fHinCD", QStringLiteral("1002")}, {"fGyoKu", 7}, {"fKin", QStringLiteral("500")}});
    // CheckTotals returns false when the totals agree. The line with fGyoKu 7 counts as well, so
    // the lines give 1000 + 500 = 1500, the same as the cover.
    setCover(window, "fKin", 1500);
    EXPECT_FALSE(windowAccess(window).CheckTotals());
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    // 1000 is what the sum would be if the fGyoKu 7 line were left out, so this also fails a check
    // that ignores such lines. A difference returns true and shows one error box.
    setCover(window, "fKin", 1000);
    EXPECT_TRUE(windowAccess(window).CheckTotals());
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Error);
}

} // namespace
