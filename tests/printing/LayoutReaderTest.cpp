/*
 * Checks how TFrmQr0 turns binary layout files into page settings, band heights and named
 * components. A case builds records byte by byte, writes them to a file in its own folder, loads
 * that file with LoadLayout or LoadOldLayout, then reads the form's fields or looks components up
 * by name. Records take effect in file order, so several cases depend on which record stands
 * before which. The two formats differ in record size and units: the current one stores tenths of
 * a millimetre as integers, the old one millimetres as floats. The number handed to the loaders
 * after the path is a resolution in dots per inch, which matters where widths are stored in
 * pixels.
 */
#include "LayoutFixture.h"

#include "core/ZMGlobals.h"
#include "printing/QRLineGrid.h"
#include "printing/ZMHiroiGrid.h"
#include "printing/ZMMeisaiGridEx.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr0.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

QString folder()
{
    // In the running case's home.
    const QString dir = testsupport::homeDir() + QStringLiteral("/layouts");
    // mkpath also succeeds when the folder exists, so a case may call this for as many files as it
    // needs.
    QDir().mkpath(dir);
    return dir;
}

QString current(const QString &name, const QList<RecordBytes> &records)
{
    // A name used again replaces the earlier file, as in the loop over paper codes, so a layout
    // has to be loaded before its name is written anew.
    return writeLayout(folder() + QLatin1Char('/') + name + QStringLiteral(".rp6"), records);
}

QString old(const QString &name, const QList<RecordBytes> &records)
{
    // The different extension lets an old and a current file share a base name; the peek test has
    // both under "peek".
    return writeLayout(folder() + QLatin1Char('/') + name + QStringLiteral(".zrp"), records);
}

// A report form on an estimate window whose print title is `title`.
class EstimateForm : public TFrmQr0 {
public:
    // The title decides which company name record the loader takes: 2 picks the names of record
    // kind 2. A plain TFrmQr0 stands for a form without an estimate window.
    explicit EstimateForm(int title) : title_(title) { }

protected:
    int EstimatePrintTitle() const override { return title_; }

private:
    int title_;
};

// A data-item label slot of a kind 7 record.
void itemSlot(RecordBytes &r, int i, int band, int pk, int code, int left, int width, int align = 0,
              int suffix = 0)
{
    // Fields lie in parallel arrays of three slots, so i runs from 0 to 2. For i = 1 the band is
    // byte 2, the page kind byte 5 and the left edge bytes 9 and 10; i = 3 would write its band
    // over the page kind of slot 0.
    r.u8(1 + i, band).u8(4 + i, pk).i16(7 + 2 * i, left).i16(13 + 2 * i, 10);
    r.i16(19 + 2 * i, width).i16(25 + 2 * i, 50).i16(31 + 2 * i, code).u8(37 + i, align);
    r.text(40 + 32 * i, QStringLiteral("ＭＳ 明朝")).i32(136 + 4 * i, 10);
    r.i16(190 + 2 * i, suffix);
}

} // namespace

TEST(LayoutReader, SettingsAloneGiveAnEmptyPageWithThePaperAndBands)
{
    const QString path = current(QStringLiteral("settings"), {currentSettings()});
    TFrmQr0 form;
    form.LoadLayout(path, 96);
    EXPECT_TRUE(form.Components().empty());
    EXPECT_EQ(form.ReportKind, 1);
    EXPECT_EQ(form.Page.Paper.id(), QPageSize::A4);
    EXPECT_FALSE(form.Page.Landscape);
    EXPECT_EQ(form.Page.LeftMargin, 100);
    EXPECT_EQ(form.Page.TopMargin, 100);
    EXPECT_EQ(form.Band1Height[1], 400);
    EXPECT_EQ(form.RowPitch, 80);
    // With page kind 1 current, the working height of band 1 equals that kind's entry in
    // Band1Height.
    EXPECT_EQ(form.QRBand1Height, 400);
    EXPECT_EQ(form.RowsPerPage[1], 20);
    EXPECT_EQ(form.RowsPerPage[2], 25);
    EXPECT_EQ(form.DateFormat, QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(form.YearFormat, QStringLiteral("yyyy"));
    EXPECT_FALSE(form.CoverPagePending);
    EXPECT_TRUE(form.Warnings.isEmpty());
}

TEST(LayoutReader, PaperCodesChooseSizeAndOrientation)
{
    struct Case {
        int code;
        QPageSize::PageSizeId id;
        bool landscape;
    };
    // The Custom id of code 12 is a filler and is not compared: for that code the paper has to be
    // invalid instead.
    for (const Case c : {Case {0, QPageSize::JisB5, false}, Case {6, QPageSize::JisB4, true},
                         Case {7, QPageSize::A3, true}, Case {12, QPageSize::Custom, false}}) {
        RecordBytes s = currentSettings();
        s.i16(4, c.code);
        TFrmQr0 form;
        form.LoadLayout(current(QStringLiteral("paper"), {s}), 96);
        if (c.code == 12)
            EXPECT_FALSE(form.Page.Paper.isValid()) << c.code; // the printer's own paper
        else
            EXPECT_EQ(form.Page.Paper.id(), c.id) << c.code;
        EXPECT_EQ(form.Page.Landscape, c.landscape) << c.code;
        // Orientation has to reach the printer settings as well as the page, so both are compared
        // with the same expectation.
        EXPECT_EQ(form.Printer.orientation == QPageLayout::Landscape, c.landscape) << c.code;
    }
}

TEST(LayoutReader, DataItemSlotsEndAtTheFirstUnusedBandAndTakeTheirSuffix)
{
    RecordBytes labels = currentRecord(7);
    itemSlot(labels, 0, 2, 1, 27, 100, 200);
    itemSlot(labels, 1, 1, 1, 30, 300, 200, 0, 2);
    // slot 2 unused; a further slot after it would be ignored
    RecordBytes more = currentRecord(7);
    // The same item in the same band as slot 1 of the first record. It can coexist with that label
    // because the other one carries suffix 2, which makes the names differ.
    itemSlot(more, 0, 1, 1, 30, 300, 200);
    itemSlot(more, 2, 3, 1, 33, 0, 100); // after an unused slot 1: ignored
    TFrmQr0 form;
    form.LoadLayout(current(QStringLiteral("slots"), {currentSettings(), labels, more}), 96);
    // A name is KPr, band, page kind, item in three digits and then the suffix if it is not 0.
    // Band 2, page kind 1, item 27 gives KPr21027; band 1, page kind 1, item 30, suffix 2 gives
    // KPr110302.
    EXPECT_TRUE(form.FindComponent(QStringLiteral("KPr21027")));
    EXPECT_TRUE(form.FindComponent(QStringLiteral("KPr110302")));
    EXPECT_TRUE(form.FindComponent(QStringLiteral("KPr11030")));
    // items 29 and 30 always get their text companion
    EXPECT_TRUE(form.FindComponent(QStringLiteral("KPr110302C")));
    EXPECT_FALSE(form.FindComponent(QStringLiteral("KPr31033")));
    const auto *quantity = form.Find<TZMQRLabel>(QStringLiteral("KPr21027"));
    ASSERT_TRUE(quantity);
    EXPECT_EQ(quantity->Parent, QRContainer::Band2);
    EXPECT_EQ(quantity->Caption, QStringLiteral(" "));
    EXPECT_EQ(quantity->Font.Name, QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(quantity->Left, 100);
}

TEST(LayoutReader, TwoLabelsOfOneItemWithoutSuffixEndTheLoad)
{
    RecordBytes labels = currentRecord(7);
    itemSlot(labels, 0, 2, 1, 27, 100, 200);
    // Both slots come to the name KPr21027, as suffix 0 adds nothing. Components are found by
    // name, so the clash ends the load; a different left edge does not tell them apart.
    itemSlot(labels, 1, 2, 1, 27, 300, 200);
    TFrmQr0 form;
    EXPECT_THROW(form.LoadLayout(current(QStringLiteral("dup"), {currentSettings(), labels}), 96),
                 LayoutError);
}

TEST(LayoutReader, BadFilesEndTheLoadWithAnError)
{
    TFrmQr0 a;
    EXPECT_THROW(a.LoadLayout(folder() + QStringLiteral("/missing.rp6"), 96), LayoutError);
    // A file that ends inside a record.
    const QString cut = current(QStringLiteral("cut"), {currentSettings()});
    QFile f(cut);
    f.open(QIODevice::Append);
    // Two bytes begin a record of kind 7 that should be 225 bytes long. The length is given so
    // that exactly these two are written.
    f.write("\x07\x02", 2);
    // Closing flushes the two bytes to disk; the loader opens the file by its path and could
    // otherwise see the whole file without the broken tail.
    f.close();
    TFrmQr0 b;
    EXPECT_THROW(b.LoadLayout(cut, 96), LayoutError);
    // A report kind that is no digit.
    RecordBytes s = currentSettings();
    s.u8(3, 'X');
    TFrmQr0 c;
    // A try block instead of EXPECT_THROW, because the error object itself is needed: it has to
    // carry the name of the file that failed.
    try {
        c.LoadLayout(current(QStringLiteral("kind"), {s}), 96);
        FAIL() << "no error";
    } catch (const LayoutError &e) {
        EXPECT_TRUE(e.fileName().endsWith(QStringLiteral("kind.rp6")));
    }
    // NUL reads as 1.
    s.u8(3, 0).u8(180, 0);
    TFrmQr0 d;
    d.LoadLayout(current(QStringLiteral("nul"), {s}), 96);
    // Byte 3 holds the report kind and byte 180 the title source, both as digit characters. Zero
    // bytes stand for '1' here, while a character such as 'X' is an error.
    EXPECT_EQ(d.ReportKind, 1);
    EXPECT_EQ(d.TitleSource, 1);
}

TEST(LayoutReader, PageKindsWithoutOwnDesignTakeTheDesignBefore)
{
    RecordBytes s = currentSettings();
    s.u8(34, 1).i16(22, 150).i16(24, 120); // band 4 in use
    s.u8(194, 1); // band 1 of page kind 2 has its own design
    s.i16(37, 0); // rows of page kind 2 as page kind 1
    RecordBytes table = currentRecord(15);
    table.text(1, QStringLiteral("見積内訳")); // kind 3 defined, own bands 1 and 2
    // Within the table, the values of page kinds 3 and 4 are neighbours: band 1 heights at 121 and
    // 123, row counts at 161 and 163. Kind 4 gets striking values below so that a wrong use of
    // them would show.
    table.i16(121, 555).i16(131, 66).i16(141, 77).i16(161, 30).u8(176, 1).u8(186, 1);
    // kind 4: empty name, whatever its values
    table.i16(123, 999).i16(163, 99).u8(177, 1);
    TFrmQr0 form;
    form.LoadLayout(current(QStringLiteral("kinds"), {s, table}), 96);

    // DesignKind is indexed by band, then page kind, and holds the page kind whose design the band
    // uses. Band 1 of page kind 2 has its own design, so its height is the stored 300, not the 400
    // of page kind 1.
    EXPECT_EQ(form.DesignKind[1][2], 2);
    EXPECT_EQ(form.Band1Height[2], 300);
    EXPECT_EQ(form.DesignKind[4][2], 1);
    // The 120 stored for page kind 2 is passed over, because without a design of its own the band
    // takes height and design together.
    EXPECT_EQ(form.Band4Height[2], 150); // page kind 1's height
    EXPECT_EQ(form.DesignKind[2][2], 1);
    EXPECT_EQ(form.RowsPerPage[2], 20);

    EXPECT_EQ(form.DesignKind[1][3], 3);
    EXPECT_EQ(form.Band1Height[3], 555);
    EXPECT_EQ(form.DesignKind[2][3], 3);
    EXPECT_EQ(form.RowHeight[3], 77);
    // The borrowing is followed to its end: page kind 2 took band 4 from page kind 1, so page kind
    // 3 gets 1 here, not 2.
    EXPECT_EQ(form.DesignKind[4][3], 1); // no own design: page kind 2's, height too
    EXPECT_EQ(form.Band4Height[3], 150);
    EXPECT_EQ(form.RowsPerPage[3], 30);

    // An unnamed page kind falls back to page kind 2, not to the named kind 3 just before it. Its
    // height is therefore 300 and its row count 20, not 555 and 30.
    for (int b : {1, 2, 3, 4})
        EXPECT_EQ(form.DesignKind[b][4], form.DesignKind[b][2]) << b;
    EXPECT_EQ(form.Band1Height[4], form.Band1Height[2]);
    EXPECT_EQ(form.RowsPerPage[4], form.RowsPerPage[2]);
}

TEST(LayoutReader, NoRowsOnTheFirstPageMakeItACoverPage)
{
    RecordBytes s = currentSettings();
    // Zero rows mean different things by page kind: on the first page they make a cover, on page
    // kind 2 they mean the row count of page kind 1.
    s.i16(35, 0);
    TFrmQr0 form;
    form.LoadLayout(current(QStringLiteral("cover"), {s}), 96);
    EXPECT_TRUE(form.CoverPagePending);
    EXPECT_EQ(form.RowsPerPage[2], 25);
}

TEST(LayoutReader, Band4ComponentsSitBelowBand1OfTheirPageKindAsReadSoFar)
{
    RecordBytes s = currentSettings();
    s.u8(34, 1).i16(22, 100);
    RecordBytes label = currentRecord(6);
    label.u8(1, 4).u8(2, 1).i16(3, 10).i16(5, 20).i16(7, 300).i16(9, 50);
    label.text(11, QStringLiteral("品名")).text(140, QStringLiteral("ＭＳ ゴシック")).i32(172, 9);
    // When this record is read, band 1 of page kind 3 still has height 0. The label keeps its own
    // top of 20, and the 500 from the later table does not move it.
    RecordBytes early = currentRecord(6); // page kind 3 before the page-kind table
    early.u8(1, 4).u8(2, 3).i16(5, 20).text(11, QStringLiteral("数量"));
    RecordBytes table = currentRecord(15);
    table.text(1, QStringLiteral("P3")).i16(121, 500);
    TFrmQr0 form;
    form.LoadLayout(current(QStringLiteral("band4"), {s, label, early, table}), 96);
    const auto *l = form.Find<TZMQRLabel>(QStringLiteral("LPr410"));
    ASSERT_TRUE(l);
    // Band 1 is 400 high and the label lies 20 below the start of band 4: 400 + 20 = 420. Band 4
    // has no container of its own here; its components belong to band 1.
    EXPECT_EQ(l->Top, 420);
    EXPECT_EQ(l->Parent, QRContainer::Band1);
    EXPECT_FALSE(l->WordWrap);
    const auto *e = form.Find<TZMQRLabel>(QStringLiteral("LPr431"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Top, 20);
}

TEST(LayoutReader, CompanyNamesComeFromTheRecordOfTheEstimatesPrintTitle)
{
    RecordBytes names1 = currentRecord(1);
    names1.text(1, QStringLiteral("見積用会社")).text(193, QStringLiteral("〃"));
    RecordBytes names2 = currentRecord(2);
    names2.text(1, QStringLiteral("請求用会社"));
    RecordBytes labels = currentRecord(7);
    itemSlot(labels, 0, 1, 1, 7, 0, 500);

    EstimateForm bill(2);
    bill.LoadLayout(current(QStringLiteral("names"), {currentSettings(), names1, names2, labels}),
                    96);
    EXPECT_EQ(bill.CompanyName[0], QStringLiteral("請求用会社"));
    // The repeat mark comes from record kind 1 even though this form takes its company names from
    // kind 2.
    EXPECT_EQ(bill.RepeatMark, QStringLiteral("〃"));
    EXPECT_EQ(bill.Find<TZMQRLabel>(QStringLiteral("KPr11007"))->Caption,
              QStringLiteral("請求用会社"));

    // Names after the labels leave those labels empty; no estimate window, no names.
    EstimateForm late(1);
    // The label caption is filled in while the label record is read, so names that follow it come
    // too late.
    late.LoadLayout(current(QStringLiteral("late"), {currentSettings(), labels, names1}), 96);
    EXPECT_EQ(late.Find<TZMQRLabel>(QStringLiteral("KPr11007"))->Caption, QString());
    TFrmQr0 none;
    none.LoadLayout(current(QStringLiteral("none"), {currentSettings(), names1, labels}), 96);
    EXPECT_EQ(none.CompanyName[0], QString());
}

struct SplitCase {
    // The item code, also the number in the label's name; 27 is the quantity, 28 the unit and 29
    // the price.
    int code;
    // 1 aligns right, 0 left; a left-aligned number is not split.
    int align;
    // Decimals of quantities and, in the next field, of prices; they are put into the globals
    // SuSyo and TanSyo for the load.
    int suSyo;
    int tanSyo;
    // True when the width follows the text: the main label then keeps its full width and moves
    // left to make room for the decimals.
    bool zmuto;
    // Whether the label ending in B, which takes the decimals, is expected; the next field says
    // the same for the companion ending in C.
    bool hasB;
    bool hasC;
};

class DecimalSplit : public ::testing::TestWithParam<SplitCase> { };

TEST_P(DecimalSplit, GivesRightAlignedNumbersADecimalCompanion)
{
    const SplitCase c = GetParam();
    // These globals outlive the case. They are put back right after the load, before the
    // assertions, so that a failing ASSERT_TRUE cannot leave them changed for the cases that
    // follow.
    const quint8 su = SuSyo, tan = TanSyo;
    SuSyo = quint8(c.suSyo);
    TanSyo = quint8(c.tanSyo);
    RecordBytes s = currentSettings();
    s.u8(50, 1);
    RecordBytes labels = currentRecord(7);
    itemSlot(labels, 0, 2, 1, c.code, 1000, 300, c.align);
    labels.u8(157, c.zmuto ? 1 : 0);
    TFrmQr0 form;
    form.LoadLayout(current(QStringLiteral("split"), {s, labels}), 96);
    SuSyo = su;
    TanSyo = tan;
    const QString name = QStringLiteral("KPr21%1").arg(c.code, 3, 10, QLatin1Char('0'));
    const auto *main = form.Find<TZMQRLabel>(name);
    ASSERT_TRUE(main);
    const auto *b = form.Find<TZMQRLabel>(name + QLatin1Char('B'));
    EXPECT_EQ(b != nullptr, c.hasB);
    EXPECT_EQ(form.FindComponent(name + QLatin1Char('C')) != nullptr, c.hasC);
    if (b) {
        EXPECT_GT(b->Width, 0);
        // The decimals adjoin the main label, and the pair ends at 1300 either way. If B were 60
        // wide, the fixed form would have the main label at 1000 with width 240, the following
        // form at 940 with width 300; B starts at 1240 in both.
        EXPECT_DOUBLE_EQ(b->Left, main->Left + main->Width);
        if (c.zmuto) {
            EXPECT_DOUBLE_EQ(main->Width, 300);
            EXPECT_DOUBLE_EQ(main->Left + b->Width, 1000);
        } else {
            EXPECT_DOUBLE_EQ(main->Left, 1000);
            EXPECT_DOUBLE_EQ(main->Width + b->Width, 300);
        }
    }
}

// Quantities look to suSyo and prices to tanSyo: with suSyo 3 and tanSyo 0 the price gets no B.
// Its C stays regardless, whereas the quantity's C comes and goes with its B.
INSTANTIATE_TEST_SUITE_P(
    Items, DecimalSplit,
    ::testing::Values(SplitCase {27, 1, 2, 1, false, true, true}, // quantity
                      SplitCase {27, 1, 2, 1, true, true, true}, // width follows the text
                      SplitCase {27, 0, 2, 1, false, false, false}, // left-aligned
                      SplitCase {27, 1, 0, 1, false, false, false}, // no quantity decimals
                      SplitCase {29, 1, 3, 1, false, true, true}, // price: its own C only
                      SplitCase {29, 1, 3, 0, false, false, true}, // no price decimals
                      SplitCase {28, 1, 3, 1, false, false, false}),
    [](const auto &info) {
        const auto &p = info.param;
        // Case names have to be unique within a suite. The first two cases differ in the last part
        // alone, so it cannot be dropped.
        return testsupport::caseName("Item", p.code, "Align", p.align, "SuSyo", p.suSyo, "TanSyo",
                                     p.tanSyo, p.zmuto ? "Follows" : "Fixed");
    }); // the unit never

TEST(LayoutReader, GridsTakeTheirColumnsAndPlaces)
{
    RecordBytes grids = currentRecord(8);
    // Edges are relative to the band: left 50, top 0, right 1800, bottom 1600. The loader adds
    // margins and band 1, because the grid ends up on the page and not in its band.
    grids.u8(1, 2).u8(3, 1).i16(5, 50).i16(9, 0).i16(13, 1800).i16(17, 1600);
    grids.u8(29, 0).i32(21, 0xE0FFFF).u8(55, 1).u8(57, 9); // horizontal pen style 9 → solid
    grids.u8(63, 3).u8(65, 20).i16(71, 96).i16(73, 192);
    RecordBytes detail = currentRecord(10);
    detail.u8(1, 0).u8(2, 2).u8(3, 1).i16(4, 0).i16(6, 0).i16(8, 1900).i16(10, 1600);
    detail.u8(33, 4).u8(34, 20);
    RecordBytes columns = currentRecord(10);
    // A column record holds column numbers from byte 2 and their widths from byte 8. Numbers count
    // from 1 while GetColumnWidth counts from 0, so column 1 with 300 is read back at index 0. The
    // third number, 1000, is a marker, and the 77 beside it is not a width.
    columns.u8(1, 1).i16(2, 1).i16(8, 300).i16(4, 2).i16(10, 900).i16(6, 1000).i16(12, 77);
    RecordBytes columns2 = currentRecord(10);
    columns2.u8(1, 1).i16(2, 3).i16(8, 400).i16(4, 4).i16(10, 555); // beyond 4 columns: ignored
    RecordBytes takeoff = currentRecord(12);
    takeoff.u8(2, 1).u8(3, 1).i16(4, 20).i16(6, 30).i16(8, 500).i16(10, 300).u8(33, 6).u8(34, 5);
    // Takeoff widths lie two bytes apart without column numbers; 45 and 47 belong to the columns
    // at index 4 and 5.
    takeoff.i16(45, 111).i16(47, 222);
    TFrmQr0 form;
    form.LoadLayout(current(QStringLiteral("grids"),
                            {currentSettings(), grids, detail, columns, columns2, takeoff}),
                    96);

    // The last digit is a running number over the components, shared by the grid types: 0 for this
    // grid, 1 for the detail grid, 2 for the takeoff grid.
    const auto *g = form.Find<TQRLineGrid>(QStringLiteral("GPr210"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Parent, QRContainer::Page); // band 2 of an estimate layout
    EXPECT_EQ(g->Left, 150);
    EXPECT_EQ(g->Top, 100 + 400); // top margin + band 1
    EXPECT_EQ(g->ColCount(), 3);
    EXPECT_FLOAT_EQ(g->GetColTenthMm(0), 254); // 96 pixels at 96 dpi
    EXPECT_FLOAT_EQ(g->GetColTenthMm(1), 508);
    EXPECT_FLOAT_EQ(g->GetColTenthMm(2), 64); // beyond the lines
    EXPECT_EQ(g->HorPen.style, print::PenStyle::Solid);
    // The colour is stored with blue in the high byte: 0xE0FFFF is red FF, green FF, blue E0.
    EXPECT_EQ(g->Brush.color, QColor(0xFF, 0xFF, 0xE0));

    const auto *m = form.Find<TZMMeisaiGridEx>(QStringLiteral("MPr211"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Parent, QRContainer::Page);
    EXPECT_EQ(m->Size.Left, 100);
    EXPECT_EQ(m->Size.Top, 500);
    EXPECT_DOUBLE_EQ(m->GetColumnWidth(0), 300);
    EXPECT_DOUBLE_EQ(m->GetColumnWidth(1), 900);
    // A marker above 999 ends a column record; the next record goes on with column 2.
    EXPECT_DOUBLE_EQ(m->GetColumnWidth(2), 400);
    EXPECT_DOUBLE_EQ(m->GetColumnWidth(3), 555);
    EXPECT_DOUBLE_EQ(m->GetColumnWidth(4), 0); // past the column count

    const auto *h = form.Find<TZMHiroiGrid>(QStringLiteral("HPr112"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Parent, QRContainer::Page);
    EXPECT_EQ(h->Size.Left, 120);
    // In band 1 the top margin alone is added: 100 + 30. The detail grid in band 2 also had the
    // 400 of band 1 added.
    EXPECT_EQ(h->Size.Top, 130);
    EXPECT_DOUBLE_EQ(h->GetColumnWidth(4), 111);
    EXPECT_DOUBLE_EQ(h->GetColumnWidth(5), 222);
}

TEST(LayoutReader, ZOrderDrawsLowerBandsAndZOrdersFirst)
{
    RecordBytes shapes = currentRecord(4);
    shapes.u8(1, 1).u8(8, 1).i16(155, 5); // SPr110, z 5
    shapes.u8(2, 1).u8(9, 1).i16(157, 2); // SPr111, z 2
    // The lowest z of the three, but in a higher band, so that the two sort keys disagree.
    shapes.u8(3, 2).u8(10, 1).i16(159, 0); // SPr212, band 2
    TFrmQr0 form;
    form.LoadLayout(current(QStringLiteral("z"), {currentSettings(), shapes}), 96);
    QStringList names;
    for (const TQRPrintable *c : form.Components())
        names.append(c->Name);
    // Band counts before z, so SPr212 comes last despite z 0, and z orders the two shapes of band
    // 1. The shapes have a stored width of 0, so taking off one pixel, 254/96 tenths of a
    // millimetre, leaves a negative width.
    EXPECT_EQ(names,
              (QStringList {QStringLiteral("SPr111"), QStringLiteral("SPr110"),
                            QStringLiteral("SPr212")}));
    // A rectangle is one screen pixel narrower and lower than stored.
    EXPECT_NEAR(form.Find<TQRShape>(QStringLiteral("SPr110"))->Width, -254.0 / 96, 1e-9);
}

// ---- Old format -------------------------------------------------------------------------

namespace {

RecordBytes oldSettings(int version)
{
    // The version at byte 139 selects the rules the loader applies to the other records, so cases
    // can vary it and leave the rest alone.
    RecordBytes r = oldRecord(0);
    r.i16(1, 5).f32(11, 12.25f).f32(15, 8.0f).i16(32, 18).i16(34, 24);
    r.f32(36, 7.5f).f32(40, 45.0f).f32(44, 30.0f).u8(138, '1').i16(139, version).u8(177, '2');
    r.text(48, QStringLiteral("次頁へ"));
    return r;
}

} // namespace

TEST(OldLayoutReader, MillimetresBecomeTenthsRoundedAwayFromZero)
{
    TFrmQr0 form;
    form.LoadOldLayout(old(QStringLiteral("mm"), {oldSettings(202)}), 96);
    EXPECT_EQ(form.Page.LeftMargin, 123); // 122.5 away from zero
    EXPECT_EQ(form.Page.TopMargin, 80);
    // The old format has one row height, 7.5 mm, for the first and the following pages, whereas
    // band 1 has separate heights of 45 and 30 mm.
    EXPECT_EQ(form.RowHeight[1], 75);
    EXPECT_EQ(form.RowHeight[2], 75);
    EXPECT_EQ(form.Band1Height[1], 450);
    EXPECT_EQ(form.Band1Height[2], 300);
    EXPECT_EQ(form.RowsPerPage[2], 24);
    EXPECT_EQ(form.TitleSource, 2);
    EXPECT_EQ(form.CarryForwardText, QStringLiteral("次頁へ"));
    EXPECT_TRUE(form.Page.Landscape);
    // Old files leave the date format empty; a current settings record without one gives
    // yyyy/mm/dd.
    EXPECT_TRUE(form.DateFormat.isEmpty());
}

struct OldGridCase {
    int version;
    // The resolution passed to the loader. For version 202 it has no effect on column widths,
    // which are reckoned at 96.
    int designDpi;
    int pixels;
    float tenthMm;
};

class OldRuledGrid : public ::testing::TestWithParam<OldGridCase> { };

TEST_P(OldRuledGrid, ColumnLinesUseTheDesignResolutionBeforeVersion202)
{
    const OldGridCase c = GetParam();
    RecordBytes grid = oldRecord(8);
    grid.u8(1, 1).u8(3, 1).f32(5, 10).f32(13, 5).f32(21, 180).f32(29, 40);
    grid.u8(79, 2).u8(81, 3).i16(87, c.pixels);
    TFrmQr0 form;
    form.LoadOldLayout(old(QStringLiteral("grid"), {oldSettings(c.version), grid}), c.designDpi);
    const auto *g = form.Find<TQRLineGrid>(QStringLiteral("GPr110"));
    ASSERT_TRUE(g);
    // 120 pixels at 120 dpi are one inch, 254 tenths of a millimetre. At 96 dpi they are 120 / 96
    // × 254 = 317.5, rounded to 318; version 202 gives that even when 120 dpi is passed.
    EXPECT_FLOAT_EQ(g->GetColTenthMm(0), c.tenthMm);
    // The stored pixel count is kept unchanged beside the converted width.
    EXPECT_EQ(g->ColPixels().value(0), c.pixels);
    // An estimate layout puts every grid on the page, band 1 clipped below the header.
    EXPECT_EQ(g->Parent, QRContainer::Page);
    EXPECT_EQ(g->Left, 123 + 100);
    EXPECT_EQ(g->Top, 80 + 50);
    EXPECT_EQ(g->ClipBottom, 80 + 450);
}

INSTANTIATE_TEST_SUITE_P(Versions, OldRuledGrid,
                         ::testing::Values(OldGridCase {201, 120, 120, 254},
                                           OldGridCase {201, 96, 120, 318},
                                           OldGridCase {202, 120, 120, 318}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName("Version", p.version, "Dpi", p.designDpi);
                         });

TEST(OldLayoutReader, OldLabelsTakeTheirOptionsByVersion)
{
    RecordBytes labels = oldRecord(7);
    // Old label slots hold floats four bytes apart, and the item code is a single byte from 55 on.
    // Slot 0 is item 30, 30 mm wide; slot 1 below is item 26 in the same band.
    labels.u8(1, 2).u8(4, 1).f32(7, 10).f32(19, 1).f32(31, 30).f32(43, 5).u8(55, 30).u8(58, 1);
    labels.text(61, QStringLiteral("ＭＳ 明朝")).i32(157, 10);
    labels.u8(2, 2).u8(5, 1).u8(56, 26).u8(191, 0);
    TFrmQr0 before;
    // The same label record is loaded under versions 199 and 200, so the differences come from the
    // version alone: 199 turns the thousands separator and word wrap on, 200 leaves them off where
    // the record has zeros.
    before.LoadOldLayout(old(QStringLiteral("v199"), {oldSettings(199), labels}), 96);
    const auto *amount = before.Find<TZMQRLabel>(QStringLiteral("KPr21030"));
    ASSERT_TRUE(amount);
    EXPECT_TRUE(amount->ThousandsSeparator);
    EXPECT_FALSE(amount->YenMark);
    EXPECT_TRUE(amount->WordWrap);
    EXPECT_EQ(amount->Width, 300);
    TFrmQr0 after;
    after.LoadOldLayout(old(QStringLiteral("v200"), {oldSettings(200), labels}), 96);
    EXPECT_FALSE(after.Find<TZMQRLabel>(QStringLiteral("KPr21030"))->ThousandsSeparator);
    EXPECT_FALSE(after.Find<TZMQRLabel>(QStringLiteral("KPr21026"))->WordWrap);
}

TEST(OldLayoutReader, PageTwoOwnsTheBandsItHasComponentsIn)
{
    RecordBytes label = oldRecord(6);
    label.u8(1, 3).u8(2, 2).text(19, QStringLiteral("合計"));
    TFrmQr0 form;
    form.LoadOldLayout(old(QStringLiteral("own"), {oldSettings(202), label}), 96);
    // Old files are shown here without an own-design flag: one label in band 3 of page kind 2 is
    // enough to give that band its own design. Band 1 has no such component and stays with page
    // kind 1.
    EXPECT_TRUE(form.PageTwoBand3);
    EXPECT_FALSE(form.PageTwoBand1);
    EXPECT_EQ(form.DesignKind[3][2], 2);
    EXPECT_EQ(form.DesignKind[1][2], 1);
    // Page kind 5 follows page kind 2, so it picks up the band 3 design found there.
    EXPECT_EQ(form.DesignKind[3][5], 2);
}

TEST(LayoutHeaderPeek, ReadsKindPaperAndVersion)
{
    RecordBytes s = currentSettings();
    s.u8(3, '3').i16(4, 10).i16(6, 2100).i16(8, 2970);
    const LayoutHeader h = PeekLayoutHeader(current(QStringLiteral("peek"), {s}));
    EXPECT_FALSE(h.oldFormat);
    // The peek returns the kind as the character in the file, not as a number like ReportKind.
    EXPECT_EQ(h.reportKind, QLatin1Char('3'));
    EXPECT_EQ(h.paperCode, 10);
    // The custom size is stored in tenths and given in millimetres: 2100 becomes 210.
    EXPECT_DOUBLE_EQ(h.customWidth, 210);
    const LayoutHeader o = PeekLayoutHeader(old(QStringLiteral("peek"), {oldSettings(201)}));
    EXPECT_TRUE(o.oldFormat);
    EXPECT_EQ(o.version, 201);
    EXPECT_EQ(o.paperCode, 5);
}
