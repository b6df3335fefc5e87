/*
 * Runs the engine's recalculations over estimates stored as a cover (Z9KENMEI.DB), levels
 * (Z9KBN.DB) and lines (Z9MEISAI.DB), then compares the stored results. FullRecalc builds one bill
 * with wrong totals and checks it against hand-worked figures and against the other ways of
 * reaching the same totals. ChangedLevel reuses that bill to show that recalculating one changed
 * level equals recalculating the whole estimate. Amounts flow upward: lines give sum lines and
 * level totals, a level's totals become the prices of its row in the level above, and level 0
 * feeds the cover. The remaining tests cover single lines, composite prices, formulas and refused
 * input.
 */
#include "EngineFixture.h"

#include "core/FieldRules.h"
#include "core/LineVocabulary.h"
#include "platform/db/Collation.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- The full recalculation of a whole estimate, against figures worked out by hand

// A figure of the estimate: "K.field" (the cover), "B<level>.field" (a level's record) or
// "M<level>.<row>.field" (a line), followed by "=" and its value.
struct Expected {
    std::string where;
    // Borrowed pointer into the static map of parseExpected, which outlives the tests that use it.
    const char *field;
    QVariantList key;
    const char *table;
    Fixed value;
};

// Splits at the equals sign first, so a decimal point in the value isn't taken for a separator.
// "M1.3.fKin=0" becomes table Z9MEISAI.DB, key FrmMis, 1, 3, field fKin and value 0.
Expected parseExpected(const char *text)
{
    const QString s = QString::fromUtf8(text);
    const QString left = s.section(u'=', 0, 0);
    const QStringList parts = left.split(u'.');
    Expected e;
    e.where = left.toStdString();
    e.value = Fixed::parse(s.section(u'=', 1));
    // A std::map doesn't move its entries when others are added, so a pointer handed out earlier
    // stays valid. A name met again yields the text already kept.
    static std::map<std::string, std::string> names; // keeps the field names alive
    const std::string field = parts.last().toStdString();
    e.field = names.emplace(field, field).first->second.c_str();
    const QString head = parts.first();
    if (head == u"K") {
        e.table = "Z9KENMEI.DB";
        e.key = {QStringLiteral("FrmMis")};
    } else if (head.startsWith(u'B')) {
        e.table = "Z9KBN.DB";
        e.key = {QStringLiteral("FrmMis"), head.mid(1).toInt()};
    } else {
        // Whatever starts with neither K nor B is read as a line, so the text needs a row number
        // as its second part.
        e.table = "Z9MEISAI.DB";
        e.key = {QStringLiteral("FrmMis"), head.mid(1).toInt(), parts[1].toInt()};
    }
    return e;
}

struct RecalcCase {
    const char *name;
    // 1 rounds half up, 2 truncates and 3 rounds up: 3086.25 becomes 3086, 3086 and 3087.
    int amountRounding; // the cover's fKinHa
    // The same three choices, kept as a text, for tax and tax-included prices: 109.89 becomes
    // 109.9, 109.8 and 109.9, with one decimal.
    const char *taxRounding; // the cover's fZHasu
    // 1 multiplies the unit cost by fGSu, 2 by the estimate quantity fMSu.
    int costRule; // GSyori
    int taxMode; // what the caller passes: 1 on opening, the cover's fZSyori from the menu
    // With 0 the cover's fNyukin is rebuilt from the payment lines; with 1 it keeps what was typed
    // there.
    int paymentEntry; // the cover's fNyuKu
    std::vector<const char *> expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name on a failure; without
// it the struct would be printed as raw bytes.
void PrintTo(const RecalcCase &c, std::ostream *os)
{
    *os << c.name;
}

// Figures every case shares: lines the recalculation leaves alone, labour-factor totals, the
// cost columns of a cost kind.
const std::vector<const char *> CommonFigures = {
    "M1.3.fKin=0", // price-text line: the amount an earlier version left goes
    "M1.3.fSouKin=0", // its tax-included amount was null
    "M1.5.fKin=999", // a note carries nothing
    "M3.1.fKin=1", // a detached level is not reached
    "M0.6.fKin=5000", // a payment keeps its amount
    "M0.6.fSouTan=0",
    "M0.1.fBuKin=1", // 2.5 × 0.4
    "M0.1.fBuGen=1.2", // 3 × 0.4
    "M0.3.fBuKin=4.5",
    "M0.3.fZai=0", // cost kind 9900, code 5001 in labour pair 1
    "M0.3.fRGen=750",
    "M1.2.fBuKin=2.5", // composite 1.25 × 2
    "B1.fTKake1=0.3", // the composite line only in the totals with composite lines
    "B1.fTKake2=0.3",    "B1.fTKakeF1=2.8", "B1.fTKakeF2=2.8",
    "M1.7.fBuKin=2.8",   "M1.7.fBuGen=2.8", "M0.2.fKake=2.8",
    "M0.2.fMasTan=0.45", // 1.5 × 0.3
    "M0.2.fMasGen=0.6", // 2 × 0.3
    "M0.2.fMKake4=4.2", // 1.5 × 2.8
    "M0.2.fMKake5=5.6", // 2 × 2.8
    "M0.2.fMKake1=0",    "M0.5.fBuKin=9.7", "M0.5.fBuGen=11.3",
    "K.fBuKin=5.95", // 1 + 0.45 + 4.5
    "K.fBuGen=6.3", // 1.2 + 0.6 + 4.5
    "K.fBuKin2=9.7", // 1 + 4.2 + 4.5
    "K.fBuGen2=11.3",    "K.fTeiKin=0",
};

// A bill opened with wrong stored totals everywhere:
//   level 0: item (kind 100, 2.5 / 3 at 1234.5 / 1000.3, factor 0.4), level row → 1
//            (1.5 / 2), cost-kind item 5001 (3 at 333.3 / 250), tax over 1-3, subtotal over
//            1-4, payment 5000
//   level 1: level-name line, composite line (1.25 at 800.5 / 600, factor 2), price-text line
//            an earlier version left with an amount of 700 (it goes), item with unit "％"
//            (15 at 1234 / 1000), note, level row → 2 (0.5), subtotal over 1-6
//   level 2: item (3.333 at 99.9 / 66.6)
//   level 3: detached
// Tax rate 10; the tax-included prices stored are those a tax-included estimate was typed with.
class FullRecalc : public EngineTest, public ::testing::WithParamInterface<RecalcCase> {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Puts code 5001 into pair 1, so that the cost-kind line of the bill counts as labour
        // (fRoumu on the line, fRKin on the cover).
        settings({{"fBunS1", 5000}, {"fBunE1", 5999}});
    }

    void settings(FieldValues values)
    {
        dbm->TblDrv.Edit();
        for (const auto &[name, value] : values)
            dbm->TblDrv.FieldByName(QString::fromLatin1(name)).SetValue(value);
        dbm->TblDrv.Post();
    }

    // Writes the bill described above the class. The totals start at values such as 1 that no
    // correct calculation gives, so a figure that was skipped shows up in the comparison.
    void buildBill(const RecalcCase &c)
    {
        // The cover's tax mode follows the case: 3 for prices taken back from tax-included ones,
        // otherwise 2. The 1 in fNyukin is also the value PaymentsOnTheCover expects to find
        // unchanged.
        cover({{"fPHyo", "2"},
               {"fKeiKu", "1"},
               {"fKinHa", c.amountRounding},
               {"fZHasu", c.taxRounding},
               {"fZSyori", QString::number(c.taxMode == 3 ? 3 : 2)},
               {"fNyuKu", c.paymentEntry},
               {"fKin", 1},
               {"fGenka", 1},
               {"fZai", 1},
               {"fZei", 1},
               {"fSouKin", 1},
               {"fNyukin", 1},
               {"fBuKin", 1},
               {"fBuKin2", 1}});
        // The second argument is the parent level, so level 2 hangs under 1 and level 1 under 0.
        level(0, 0);
        level(1, 0, {{"fTKin", 1.0}, {"fTSouKin", 1.0}, {"fTKakeF1", 1.0}});
        level(2, 1, {{"fTKin", 1.0}, {"fTGen", 1.0}});
        // The parent number 1000 belongs to no level of this bill, so no roll-up reaches level 3
        // and its line keeps an amount of 1 where 1 × 100 would give 100.
        addRow("Z9KBN.DB", {{"fMisNo", Key}, {"fKouNo", 3}, {"fOKouNo", 1000}, {"fFLG", 0}});

        // The quantity and price arguments are replaced by the fields that follow: 2.5 × 1234.5 =
        // 3086.25 for the amount and 3 × 1000.3 = 3000.9 for the cost.
        item(0, 1, "1", "1",
             {{"fHinsyu", 100},
              {"fTani", "m"},
              {"fMSu", "2.5"},
              {"fGSu", "3"},
              {"fMTan", "1234.5"},
              {"fMGen", "1000.3"},
              {"fKake", 0.4},
              {"fSouTan", 1375.0},
              {"fSouKin", 1.0},
              {"fZai", 9.0}});
        levelRow(0, 2, 1, "1.5", "2");
        // Spoils the row after it was made: its price has to come from level 1's total again, not
        // from the stored 5.
        setRow("Z9MEISAI.DB", {Key, 0, 2}, {{"fKin", "1"}, {"fMTan", "5"}, {"fMasTan", 9.0}});
        // The 1000 starts in the wrong column, fZai. The recalculation has to empty that and put
        // the amount in fRoumu.
        line(0, 3, QStringLiteral("5001"), 0,
             {{"fHinsyu", 9900},
              {"fMSu", "3"},
              {"fGSu", "3"},
              {"fMTan", "333.3"},
              {"fMGen", "250"},
              {"fKake", 1.5},
              {"fSouTan", 363.0},
              {"fKin", "1"},
              {"fZai", 1000.0}});
        // With half-up rounding the base over rows 1 to 3 is 3086 + 2030 + 1000 = 6116, kept in
        // fMasTan, and 10 percent of it, 611.6, gives a tax of 612. This rounding follows fZHasu,
        // so truncated tax gives 611 even where amounts round half up.
        sumLine(0, 4, LineKind::Tax, 1, 3);
        // Sums the lines and the tax, 6116 + 612 = 6728. Its tax-included sum leaves the tax line
        // out: 3395 + 2232 + 1100 = 6727.
        sumLine(0, 5, LineKind::Subtotal, 1, 4);
        setRow("Z9MEISAI.DB", {Key, 0, 4}, {{"fKin", "1"}});
        setRow("Z9MEISAI.DB", {Key, 0, 5}, {{"fKin", "1"}});
        // Lies outside the subtotal and stays out of the cover's amount; its 5000 goes to fNyukin.
        line(0, 6, QStringLiteral("91004"), int(LineKind::Payment), {{"fKin", "5000"}});

        line(1, 1, QStringLiteral("91000"), int(LineKind::LevelName),
             {{"fMei", QStringLiteral("内装工事")}});
        // Its labour, 1.25 × 2 = 2.5, counts in the totals fTKakeF1 and fTKakeF2 and not in
        // fTKake1 and fTKake2.
        line(1, 2, QStringLiteral("2001"), int(LineKind::Composite),
             {{"fHinsyu", 100},
              {"fMSu", "1.25"},
              {"fGSu", "1.25"},
              {"fMTan", "800.5"},
              {"fMGen", "600"},
              {"fKake", 2.0},
              {"fSouTan", 880.0}});
        // Loses its amount but keeps its labour: 2 × 0.15 = 0.3 is the whole of fTKake1 on level
        // 1, and with the composite line's 2.5 it makes the 2.8 of fTKakeF1.
        line(1, 3, QStringLiteral("1003"), int(LineKind::PriceText),
             {{"fHinsyu", 100},
              {"fKin", "700"},
              {"fZai", 700.0},
              {"fKinStr", "一式"},
              {"fMSu", "2"},
              {"fGSu", "2"},
              {"fKake", 0.15},
              {"fBuKin", 0.3},
              {"fBuGen", 0.3}});
        line(1, 4, QStringLiteral("1004"), 0,
             {{"fHinsyu", 100},
              {"fTani", "％"},
              {"fMSu", "15"},
              {"fGSu", "15"},
              {"fMTan", "1234"},
              {"fMGen", "1000"},
              {"fSouTan", 1320.0}});
        // The 999 stays stored but must not reach a total: level 1 is 1001 + 185 + 167 = 1353
        // without it.
        line(1, 5, QStringLiteral("91003"), int(LineKind::Note), {{"fKin", "999"}});
        // Takes level 2's total of 333 as its price: 333 × 0.5 = 166.5, stored as 167 when
        // rounding half up.
        levelRow(1, 6, 2, "0.5", "0.5");
        sumLine(1, 7, LineKind::Subtotal, 1, 6);

        // 3.333 × 99.9 = 332.9667 is rounded here first, and the rounded amount is what the levels
        // above multiply further.
        line(2, 1, QStringLiteral("1005"), 0,
             {{"fHinsyu", 120},
              {"fMSu", "3.333"},
              {"fGSu", "3.333"},
              {"fMTan", "99.9"},
              {"fMGen", "66.6"},
              {"fSouTan", 111.0}});
        line(3, 1, QStringLiteral("1006"), 0,
             {{"fHinsyu", 100}, {"fMSu", "1"}, {"fMTan", "100"}, {"fKin", "1"}});
    }

    // Reads a stored figure whatever its column type. Null and empty text count as 0, so an
    // expected "=0" also accepts a field that was cleared.
    Fixed figure(const Expected &e)
    {
        const QVariant v = value(e.table, e.key, e.field);
        if (v.isNull())
            return Fixed();
        if (v.typeId() == QMetaType::QString)
            return v.toString().isEmpty() ? Fixed() : Fixed::parse(v.toString());
        return Fixed::fromDouble(v.toDouble());
    }

    // Every field of the estimate's rows but the labour prices, numbers compared as numbers.
    using Rows = std::map<QString, QString>;
    // Takes a snapshot to compare whole estimates before and after a calculation. Keys look like
    // "Z9MEISAI.DB/1/4.fKin"; they leave the estimate's own key out, so rows of a second estimate
    // in the tables would overwrite those of the first.
    Rows everything()
    {
        Rows out;
        for (const char *name : {"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB"}) {
            Table t(folder, QString::fromLatin1(name));
            t.Open();
            for (t.First(); !t.Eof(); t.Next()) {
                QString rowKey = QString::fromLatin1(name);
                // The cover has neither field and a level just the first, so the row key grows
                // with the table's own key.
                for (const char *k : {"fKouNo", "fGyoNo"}) {
                    if (t.FindField(QString::fromLatin1(k)))
                        rowKey += u'/' + t.FieldByName(QString::fromLatin1(k)).AsString();
                }
                for (int i = 0; i < t.FieldCount(); ++i) {
                    Field &f = t.Fields(i);
                    if (f.FieldName() == u"fRouTan" || f.FieldName() == u"fRouGen")
                        continue;
                    QString text = f.AsString();
                    if (f.IsNumeric())
                        text = Fixed::fromDouble(f.AsFloat()).toString();
                    else if (f.IsText() && !text.isEmpty())
                        try {
                            // Brings number texts to one spelling, so that two ways of writing the
                            // same number compare equal. A text that is no number, such as a name,
                            // throws and is compared as it stands.
                            text = Fixed::parse(text).toString();
                        } catch (const NumberError &) { }
                    if (text.isEmpty())
                        text = QStringLiteral("0"); // null and empty count as 0
                    out[rowKey + u'.' + f.FieldName()] = text;
                }
            }
        }
        return out;
    }

    // The everyday path after the lines of a level changed, level by level from the bottom.
    void rollUpFromTheBottom()
    {
        // Deepest level first, because a level row takes its price from the stored totals of the
        // level below it. Within a level the order matters too: line amounts, then the sum lines
        // over them, then the level's own totals.
        for (int n : {2, 1, 0}) {
            dbm->RecalcLevelLines(Key, n, 0, TFrmDbm::FormulaLines::AfterEdit);
            dbm->RecalcSumLines(Key, n);
            dbm->SumLevel(Key, n);
        }
    }
};

// Goes through three stages: the spoilt bill is recalculated and compared with the hand-worked
// figures, the other paths must then change nothing, and finally the roll-up has to repair totals
// spoilt once more.
TEST_P(FullRecalc, GivesTheHandComputedFiguresAndAgreesWithTheRollUp)
{
    const RecalcCase c = GetParam();
    GSyori = quint8(c.costRule);
    buildBill(c);
    // CheckLevelTotals answers -1 when totals and lines agree, otherwise the number of a level
    // that doesn't. The bill has to start out wrong, or the later -1 would prove nothing.
    ASSERT_NE(dbm->CheckLevelTotals(Key), -1);

    // Starts at the top level; the last argument 0 keeps the prices of composite lines as entered.
    dbm->RecalcLevel(Key, 0, c.taxMode, 0);

    std::vector<const char *> figures = CommonFigures;
    figures.insert(figures.end(), c.expected.begin(), c.expected.end());
    for (const char *text : figures) {
        const Expected e = parseExpected(text);
        EXPECT_EQ(figure(e), e.value) << e.where;
    }
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
    // The host has to be told that the cover's figures changed.
    EXPECT_TRUE(host.coversChanged.contains(QString::fromLatin1(Key)));

    // The same lines give the same totals on every path: recalculating again, the everyday
    // roll-up, and the recomputation after loading older files change nothing.
    const Rows recalculated = everything();
    dbm->RecalcLevel(Key, 0, c.taxMode, 0);
    EXPECT_EQ(everything(), recalculated);
    rollUpFromTheBottom();
    EXPECT_EQ(everything(), recalculated);
    dbm->RecalcEstimate(Key, 0);
    EXPECT_EQ(everything(), recalculated);

    // Totals spoilt again are rebuilt by the roll-up from the bottom alone.
    setRow("Z9KENMEI.DB", {Key}, {{"fKin", 1}, {"fZei", 1}, {"fSouKin", 1}});
    // One stored total of each sort is spoilt: cover, level record, level row and subtotal.
    // Quantities and prices of the ordinary lines stay intact, since the totals are rebuilt from
    // them.
    setRow("Z9KBN.DB", {Key, 1}, {{"fTKin", 1.0}, {"fTKakeF2", 1.0}});
    setRow("Z9MEISAI.DB", {Key, 0, 2}, {{"fKin", "1"}, {"fMKake5", 1.0}});
    setRow("Z9MEISAI.DB", {Key, 1, 7}, {{"fKin", "1"}});
    rollUpFromTheBottom();
    EXPECT_EQ(everything(), recalculated);
}

// A rounding difference at the bottom travels up. Truncated, level 2 gives 332, its row 166, level
// 1 a total of 1351, that level's row 2026 (from 2026.5) and the cover 6722; half up the same
// chain is 333, 167, 1353, 2030 and 6728. After changing one line of the bill, follow this chain
// through all the cases.
INSTANTIATE_TEST_SUITE_P(
    Bills, FullRecalc,
    ::testing::Values(
        RecalcCase {
            "HalfUp",
            1,
            "1",
            1,
            1,
            0,
            {"M2.1.fMTan=99.9",   "M2.1.fSouTan=109.9", // 109.89
             "M2.1.fKin=333", // 332.9667
             "M2.1.fSouKin=366", // 366.2967
             "M2.1.fGen=222", // 221.9778
             "M2.1.fZai=333",     "M2.1.fZGen=222",     "B2.fTKin=333",       "B2.fTGen=222",
             "B2.fTSouKin=366",   "M1.2.fSouTan=880.6",
             "M1.2.fKin=1001", // 1000.625
             "M1.2.fSouKin=1101", "M1.2.fGen=750",      "M1.2.fZai=1001",     "M1.4.fSouTan=1357.4",
             "M1.4.fKin=185", // 18510 ÷ 100
             "M1.4.fSouKin=204", // 20361 ÷ 100
             "M1.4.fGen=150",     "M1.6.fMTan=333",     "M1.6.fMGen=222",     "M1.6.fSouTan=366",
             "M1.6.fKin=167", // 166.5
             "M1.6.fGen=111",     "M1.6.fZai=167",      "M1.6.fSouKin=183",   "M1.7.fKin=1353",
             "M1.7.fGen=1011",    "M1.7.fSouKin=1488",  "B1.fTKin=1353",      "B1.fTGen=1011",
             "B1.fTZai=1353",     "B1.fTSouKin=1488",   "M0.1.fMTan=1234.5",
             "M0.1.fSouTan=1358", // 1357.95
             "M0.1.fKin=3086", // 3086.25
             "M0.1.fSouKin=3395",
             "M0.1.fGen=3001", // 3 × 1000.3
             "M0.1.fZai=3086",    "M0.2.fMTan=1353",    "M0.2.fMGen=1011",    "M0.2.fSouTan=1488",
             "M0.2.fKin=2030", // 2029.5
             "M0.2.fGen=2022",    "M0.2.fSouKin=2232",  "M0.3.fSouTan=366.6",
             "M0.3.fKin=1000", // 999.9
             "M0.3.fSouKin=1100", "M0.3.fRoumu=1000",   "M0.4.fMasTan=6116",  "M0.4.fKin=612",
             "M0.5.fKin=6728",    "M0.5.fGen=5773",     "M0.5.fZai=5116",     "M0.5.fZGen=5023",
             "M0.5.fRoumu=1000",  "M0.5.fSouKin=6727",  "K.fKin=6728",        "K.fGenka=5773",
             "K.fZai=5116",       "K.fZGen=5023",       "K.fRKin=1000",       "K.fRGen=750",
             "K.fZei=612",        "K.fSouKin=6727",     "K.fNyukin=5000"}},
        RecalcCase {
            "Truncated",
            2,
            "2",
            1,
            1,
            0,
            {"M2.1.fSouTan=109.8", "M2.1.fKin=332",     "M2.1.fSouKin=365",  "M2.1.fGen=221",
             "M1.2.fSouTan=880.5", "M1.2.fKin=1000",    "M1.2.fSouKin=1100", "M1.4.fKin=185",
             "M1.4.fSouKin=203",   "M1.6.fMTan=332",    "M1.6.fMGen=221",    "M1.6.fSouTan=365",
             "M1.6.fKin=166",
             "M1.6.fGen=110", // 110.5
             "M1.6.fSouKin=182",   "M1.7.fKin=1351",    "M1.7.fGen=1010",    "M1.7.fSouKin=1485",
             "B1.fTKin=1351",      "B1.fTGen=1010",     "B1.fTSouKin=1485",  "M0.1.fSouTan=1357.9",
             "M0.1.fKin=3086",     "M0.1.fSouKin=3394", "M0.1.fGen=3000",    "M0.2.fMTan=1351",
             "M0.2.fKin=2026",     "M0.2.fGen=2020",    "M0.2.fSouKin=2227", "M0.3.fSouTan=366.6",
             "M0.3.fKin=999",      "M0.3.fSouKin=1099", "M0.3.fRoumu=999",   "M0.4.fMasTan=6111",
             "M0.4.fKin=611",      "M0.5.fKin=6722",    "M0.5.fGen=5770",    "M0.5.fZai=5112",
             "M0.5.fSouKin=6720",  "K.fKin=6722",       "K.fGenka=5770",     "K.fZai=5112",
             "K.fZGen=5020",       "K.fRKin=999",       "K.fRGen=750",       "K.fZei=611",
             "K.fSouKin=6720",     "K.fNyukin=5000"}},
        RecalcCase {
            "RoundedUp",
            3,
            "3",
            1,
            1,
            0,
            {"M2.1.fSouTan=109.9", "M2.1.fKin=333",      "M2.1.fSouKin=367",  "M2.1.fGen=222",
             "M1.2.fSouTan=880.6", "M1.2.fKin=1001",     "M1.2.fSouKin=1101",
             "M1.4.fKin=186", // 185.1 up
             "M1.4.fSouKin=204",   "M1.4.fGen=150",      "M1.6.fMTan=333",    "M1.6.fSouTan=367",
             "M1.6.fKin=167",      "M1.6.fGen=111",      "M1.6.fSouKin=184",  "M1.7.fKin=1354",
             "M1.7.fGen=1011",     "M1.7.fSouKin=1489",  "B1.fTKin=1354",     "B1.fTGen=1011",
             "B1.fTSouKin=1489",   "M0.1.fSouTan=1358",  "M0.1.fKin=3087",    "M0.1.fSouKin=3395",
             "M0.1.fGen=3001",     "M0.2.fMTan=1354",    "M0.2.fKin=2031",    "M0.2.fGen=2022",
             "M0.2.fSouKin=2234",  "M0.3.fSouTan=366.7", "M0.3.fKin=1000",    "M0.3.fSouKin=1101",
             "M0.4.fMasTan=6118",  "M0.4.fKin=612",      "M0.5.fKin=6730",    "M0.5.fGen=5773",
             "M0.5.fZai=5118",     "M0.5.fSouKin=6730",  "K.fKin=6730",       "K.fGenka=5773",
             "K.fZai=5118",        "K.fZGen=5023",       "K.fRKin=1000",      "K.fRGen=750",
             "K.fZei=612",         "K.fSouKin=6730",     "K.fNyukin=5000"}},
        // Costs on the estimate quantity; tax truncated while amounts round half up.
        RecalcCase {
            "CostOnEstimateQuantity",
            1,
            "2",
            2,
            1,
            0,
            {"M2.1.fSouTan=109.8", "M2.1.fKin=333",     "M2.1.fSouKin=366",  "M2.1.fGen=222",
             "M1.2.fSouTan=880.5", "M1.2.fSouKin=1101", "M1.4.fSouKin=204",  "M1.6.fSouKin=183",
             "B1.fTKin=1353",      "B1.fTGen=1011",     "B1.fTSouKin=1488",  "M0.1.fSouTan=1357.9",
             "M0.1.fSouKin=3395",
             "M0.1.fGen=2501", // 2.5 × 1000.3
             "M0.1.fZGen=2501",
             "M0.2.fGen=1517", // 1.5 × 1011
             "M0.2.fZGen=1517",    "M0.3.fSouKin=1100", "M0.4.fMasTan=6116", "M0.4.fKin=611",
             "M0.5.fKin=6727",     "M0.5.fGen=4768",    "K.fKin=6727",       "K.fGenka=4768",
             "K.fZai=5116",        "K.fZGen=4018",      "K.fRKin=1000",      "K.fRGen=750",
             "K.fZei=611",         "K.fSouKin=6727"}},
        // Prices taken back from the tax-included prices (the menu's recalculation on a
        // tax-included cover).
        RecalcCase {
            "PricesFromTaxIncluded",
            1,
            "1",
            1,
            3,
            0,
            {"M2.1.fMTan=100.9", // 111 ÷ 1.1
             "M2.1.fSouTan=111",  "M2.1.fKin=336",    "M2.1.fSouKin=370",  "M2.1.fGen=222",
             "M1.2.fMTan=800",    "M1.2.fSouTan=880", "M1.2.fKin=1000",    "M1.2.fSouKin=1100",
             "M1.4.fMTan=1200",   "M1.4.fKin=180",    "M1.4.fSouKin=198",  "M1.4.fGen=150",
             "M1.6.fMTan=336",    "M1.6.fSouTan=370", "M1.6.fKin=168",     "M1.6.fGen=111",
             "M1.6.fSouKin=185",  "M1.7.fKin=1348",   "M1.7.fSouKin=1483", "B1.fTKin=1348",
             "B1.fTGen=1011",     "B1.fTSouKin=1483", "M0.1.fMTan=1250",   "M0.1.fSouTan=1375",
             "M0.1.fKin=3125",
             "M0.1.fSouKin=3438", // 3437.5
             "M0.1.fGen=3001",    "M0.2.fMTan=1348",  "M0.2.fSouTan=1483", "M0.2.fKin=2022",
             "M0.2.fGen=2022",
             "M0.2.fSouKin=2225", // 2224.5
             "M0.3.fMTan=330",    "M0.3.fKin=990",    "M0.3.fSouKin=1089", "M0.3.fRoumu=990",
             "M0.4.fMasTan=6137", "M0.4.fKin=614",    "M0.5.fKin=6751",    "M0.5.fSouKin=6752",
             "K.fKin=6751",       "K.fGenka=5773",    "K.fZai=5147",       "K.fZGen=5023",
             "K.fRKin=990",       "K.fRGen=750",      "K.fZei=614",        "K.fSouKin=6752",
             "K.fNyukin=5000"}},
        // Payments typed on the cover stay as they were.
        RecalcCase {
            "PaymentsOnTheCover", 1, "1", 1, 1, 1, {"K.fKin=6728", "K.fZei=612", "K.fNyukin=1"}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- One line changed: the roll-up of its level against the full recalculation

// A change of the bill's lines as the window makes it: posted lines get their amounts from
// CalcLineAmounts before they are stored; then the level is recalculated from firstRow on.
struct LineChange {
    const char *name;
    int level;
    // Passed to RecalcChangedLevel; 0 takes in the whole level.
    int firstRow;
    // Naming the class here also declares it, which lets this struct stand before the fixture its
    // functions work on.
    std::function<void(class ChangedLevel &)> change;
    // What the estimate holds besides the bill before the change, if anything.
    std::function<void(class ChangedLevel &)> prepare = {};
};

// Borrows the bill and the snapshots of FullRecalc for plain TEST_F tests. These have no
// parameter, so GetParam must not be called here; the tests pass their own RecalcCase to
// buildBill.
class ChangedLevel : public FullRecalc {
public:
    // Posts the line (appended when the row has none) with the fields given.
    void post(int level, int row, FieldValues values)
    {
        Table t(folder, QStringLiteral("Z9MEISAI.DB"));
        t.Open();
        if (t.FindKey({Key, level, row})) {
            t.Edit();
        } else {
            // A new row needs its three key fields before anything is computed or stored.
            t.Append();
            t.FieldByName("fMisNo").SetValue(Key);
            t.FieldByName("fKouNo").SetValue(level);
            t.FieldByName("fGyoNo").SetValue(row);
        }
        for (const auto &[name, value] : values)
            t.FieldByName(QString::fromLatin1(name)).SetValue(value);
        // Both calculations write into the record being edited, so they come after the new values
        // are set and before Post.
        dbm->CalcLineAmounts(Key, t);
        dbm->CalcFactorProducts(t);
        t.Post();
    }
    // Changes fields of a line as they stand, computing nothing.
    void set(int level, int row, FieldValues values)
    {
        // Leaves the amounts stale on purpose, to prepare an estimate that a later recalculation
        // puts in order.
        setRow("Z9MEISAI.DB", {Key, level, row}, values);
    }
    // Item 1007 appended as row 8 of level 1.
    void appendItem()
    {
        // Row 8 lies behind the subtotal over rows 1 to 6, so its 2 × 450 = 900 has to reach the
        // level's totals while that subtotal stays as it was.
        post(1, 8,
             {{"fHinCD", "1007"},
              {"fGyoKu", 0},
              {"fHinsyu", 100},
              {"fMSu", "2"},
              {"fGSu", "3"},
              {"fMTan", "450"},
              {"fMGen", "300"},
              {"fSouTan", 495.0},
              {"fKake", 0.5}});
    }
    // The sum ranges are dealt with before the rows are renumbered, and the caller recalculates
    // the level after both.
    void remove(int level, int row)
    {
        dbm->DeleteLine(Key, level, row);
        dbm->ApplySumRangeDeltas(Key, level);
        dbm->RenumberLines(Key, level);
    }
    // Lets one test build the bill several times; without it the second build would meet rows with
    // the same keys.
    void emptyEstimate()
    {
        for (const char *name : {"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB"})
            Table(folder, QString::fromLatin1(name)).EmptyTable();
    }
};

// After each change the one recalculation of the changed level leaves every figure the full
// recalculation of the whole estimate would: nothing is left for it to mend.
TEST_F(ChangedLevel, LeavesWhatTheFullRecalculationGives)
{
    // Needs no expected figures, because the test compares two ways of calculating with each
    // other.
    const RecalcCase bill {"HalfUp", 1, "1", 1, 1, 0, {}};
    const LineChange changes[] = {
        // Two levels down, through a level row's quantity 0.5, a subtotal, another level row,
        // a tax line and a subtotal to the cover.
        {"QuantityDeepDown", 2, 1,
         [](ChangedLevel &t) {
             // 7.5 × 99.9 = 749.25 gives 749, and the level row above turns that into 749 × 0.5 =
             // 374.5, stored as 375.
             t.post(2, 1, {{"fMSu", "7.5"}, {"fGSu", "6"}});
         }},
        {"PriceUnderTaxAndSubtotal", 0, 1,
         [](ChangedLevel &t) {
             // The tax-included price is changed along with the price: 1300.7 × 1.1 = 1430.77,
             // kept as 1430.8.
             t.post(0, 1, {{"fMTan", "1300.7"}, {"fSouTan", 1430.8}});
         }},
        {"LineAppended", 1, 8, [](ChangedLevel &t) { t.appendItem(); }},
        {"TaxLineAppended", 1, 8,
         [](ChangedLevel &t) {
             // A tax line over rows 2 to 4, that is 1001 + 0 + 185 = 1186, gives a tax of 119.
             t.post(1, 8,
                    {{"fHinCD", "91002"},
                     {"fGyoKu", int(LineKind::Tax)},
                     {"fMSu", "2"},
                     {"fGSu", "4"}});
         }},
        {"SubtotalRangeChanged", 0, 5,
         [](ChangedLevel &t) {
             // Dropping row 1 from the range takes its 3086 out of the subtotal, 6728 - 3086 =
             // 3642, while the lines themselves stay the same.
             t.post(0, 5, {{"fMSu", "2"}, {"fGSu", "4"}});
         }},
        {"LineDeleted", 1, 0, [](ChangedLevel &t) { t.remove(1, 4); }},
        // Sum lines whose range starts at a row without a line, or reaches past the sum line
        // itself, over a level row that changes below them.
        {"UnderASubtotalFromRowZero", 2, 1,
         [](ChangedLevel &t) {
             t.post(2, 1, {{"fMSu", "7.5"}});
         },
         [](ChangedLevel &t) {
             // No line has row 0, and level 0 ends at row 6, so the range 0 to 10 overshoots on
             // both sides and also takes in the subtotal itself.
             t.set(0, 5, {{"fMSu", "0"}, {"fGSu", "10"}});
         }},
        {"UnderATaxLineFromRowZero", 2, 1,
         [](ChangedLevel &t) {
             t.post(2, 1, {{"fMSu", "7.5"}});
         },
         [](ChangedLevel &t) {
             // The upper end stays 3, so the tax base runs from the absent row 0 to row 3.
             t.set(0, 4, {{"fMSu", "0"}});
         }},
        {"BelowASubtotalReachingPastItself", 2, 1,
         [](ChangedLevel &t) {
             t.post(2, 1, {{"fMSu", "7.5"}});
         },
         [](ChangedLevel &t) {
             // Turns the note in row 5 into a subtotal over rows 1 to 7. Its range then holds
             // itself, the level row in row 6 that the change below alters, and the next subtotal.
             t.set(1, 5,
                   {{"fHinCD", "91001"},
                    {"fGyoKu", int(LineKind::Subtotal)},
                    {"fMSu", "1"},
                    {"fGSu", "7"}});
         }},
    };
    for (const LineChange &c : changes) {
        SCOPED_TRACE(c.name);
        emptyEstimate();
        buildBill(bill);
        // Runs before the first full recalculation, so that the snapshot taken next is already in
        // step with the prepared lines.
        if (c.prepare)
            c.prepare(*this);
        dbm->RecalcLevel(Key, 0, bill.taxMode, 0);
        const Rows before = everything();

        c.change(*this);
        // Gets the level and row of the change and has to carry the result up to the cover by
        // itself.
        dbm->RecalcChangedLevel(Key, c.level, c.firstRow);
        const Rows rolledUp = everything();
        // Guards the comparison below: a change without effect would make both paths agree for no
        // reason.
        EXPECT_NE(rolledUp, before);
        EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);

        // The full recalculation now serves as the reference, and finding anything to correct
        // means the shorter path missed it.
        dbm->RecalcLevel(Key, 0, bill.taxMode, 0);
        EXPECT_EQ(everything(), rolledUp);
    }
}

// The engine keeps the lines of the level it summed last and reads again only the rows written
// since. Whoever writes a line of that level, and however, the next recalculation of the
// level sums what is stored: its totals agree with its lines.
TEST_F(ChangedLevel, TheKeptLevelFollowsEveryWriterOfItsLines)
{
    const RecalcCase bill {"HalfUp", 1, "1", 1, 1, 0, {}};
    buildBill(bill);
    dbm->RecalcLevel(Key, 0, bill.taxMode, 0);
    // Writes to the database file through a separate SQLite connection, so nothing in dbm or Table
    // takes part in the change.
    const auto otherConnection = [this](const char *sql) {
        sqlite3 *db = nullptr;
        // ASSERT_EQ returns from the lambda alone, so the test itself goes on after a failure
        // here.
        ASSERT_EQ(sqlite3_open((folder + u'/' + Database::FileName()).toUtf8().constData(), &db),
                  SQLITE_OK);
        // Waits up to five seconds for a lock held by the engine's connection instead of failing
        // at once.
        sqlite3_busy_timeout(db, 5000);
        // Collations belong to a connection, not to the database file. A statement that needs one
        // fails in SQLite unless this connection has registered it.
        collation::registerAll(db);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    // Changes the key fields of a stored line, so the same record leaves one place and turns up in
    // another, possibly on a different level.
    const auto moveLine = [this](int level, int row, int toLevel, int toRow) {
        Table t(folder, QStringLiteral("Z9MEISAI.DB"));
        t.Open();
        ASSERT_TRUE(t.FindKey({Key, level, row}));
        t.Edit();
        t.FieldByName("fKouNo").SetValue(toLevel);
        t.FieldByName("fGyoNo").SetValue(toRow);
        t.Post();
    };
    // The changes build on each other without a fresh bill, so their order matters:
    // LineMovedWithin needs the row 9 that LineMovedIn brought, and a new entry has to fit the
    // rows present at that point.
    const LineChange changes[] = {
        {"AnotherComponent", 1, 0,
         [](ChangedLevel &t) {
             // Written through a Table of the test's own: 20 × 1234 ÷ 100 = 246.8 gives 247 where
             // 185 stood.
             t.post(1, 4, {{"fMSu", "20"}});
         }},
        {"AnotherConnection", 1, 0,
         [&](ChangedLevel &) {
             // Changes the stored amount without touching quantity or price. The level has to sum
             // 4321 as it stands.
             otherConnection("UPDATE \"Z9MEISAI.DB\" SET fKin='4321' WHERE fMisNo='FrmMis' "
                             "AND fKouNo=1 AND fGyoNo=4");
         }},
        {"RolledBackAfterTheEngineReadIt", 1, 0,
         [this](ChangedLevel &) {
             // The engine reads quantity 30 inside the transaction and the rollback takes it away
             // again. What the engine kept of row 4 must go too, or the next sum would hold an
             // amount that is no longer stored.
             Transaction tx(folder);
             post(1, 4, {{"fMSu", "30"}});
             dbm->RecalcChangedLevel(Key, 1, 0);
             tx.Rollback();
             // A further change to another row makes the level worth recalculating, so that
             // leftovers of the undone row 4 would show in the totals.
             post(1, 2, {{"fMSu", "3"}});
         }},
        {"LineAppended", 1, 8, [](ChangedLevel &t) { t.appendItem(); }},
        {"LineMovedIn", 1, 0, [&](ChangedLevel &) { moveLine(3, 1, 1, 9); }},
        {"LineMovedWithin", 1, 0, [&](ChangedLevel &) { moveLine(1, 9, 1, 10); }},
        {"LineMovedOut", 1, 0, [&](ChangedLevel &) { moveLine(1, 4, 3, 2); }},
        {"LineDeleted", 1, 0,
         [&](ChangedLevel &) {
             // The price-text line in row 3 has no amount, but its labour of 0.3 has to leave the
             // level's totals.
             otherConnection("DELETE FROM \"Z9MEISAI.DB\" WHERE fMisNo='FrmMis' AND fKouNo=1 "
                             "AND fGyoNo=3");
         }},
    };
    // Makes level 1 the level summed last before the first change, which is the state the whole
    // test is about.
    dbm->RecalcChangedLevel(Key, 1, 0);
    ASSERT_EQ(dbm->CheckLevelTotals(Key), -1);
    for (const LineChange &c : changes) {
        SCOPED_TRACE(c.name);
        const Rows before = everything();
        c.change(*this);
        dbm->RecalcChangedLevel(Key, c.level, c.firstRow);
        EXPECT_TRUE(everything() != before);
        EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
    }
}

// ---- One line's amounts, as line entry computes them

struct LineCase {
    const char *name;
    const char *code;
    int kind;
    const char *unit;
    const char *quantity;
    const char *costQuantity;
    const char *price;
    const char *cost;
    int costRule; // GSyori
    int percentRule; // the cover's fTaniPer
    int amountRounding; // the cover's fKinHa
    const char *amount;
    const char *costAmount;
    const char *taxIncluded; // fSouKin, of a tax-included price 1.1 × the price
};

class EditedLineAmountTest : public EngineTest, public ::testing::WithParamInterface<LineCase> { };

// Starts each line with 77 in amount and cost, so a line the calculation leaves alone can be told
// from one worked out as 0.
TEST_P(EditedLineAmountTest, ComputesTheAmountsOfTheLineBeingEdited)
{
    const LineCase c = GetParam();
    GSyori = quint8(c.costRule);
    cover({{"fTaniPer", c.percentRule}, {"fKinHa", c.amountRounding}});
    level(0, 0);
    line(0, 1, QString::fromLatin1(c.code), c.kind,
         {{"fHinsyu", 100},
          {"fTani", QString::fromUtf8(c.unit)},
          {"fMSu", c.quantity},
          {"fGSu", c.costQuantity},
          {"fMTan", c.price},
          {"fMGen", c.cost},
          {"fSouTan", Fixed::parse(c.price).toDouble() * 1.1},
          {"fKin", "77"},
          {"fGen", 77.0}});

    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({Key, 0, 1}));
    // CalcLineAmounts fills the open record, so the edit starts before it and Post stores the
    // result.
    lines.Edit();
    dbm->CalcLineAmounts(Key, lines);
    lines.Post();

    EXPECT_EQ(lineNumber(0, 1, "fKin"), F(c.amount));
    EXPECT_EQ(lineNumber(0, 1, "fGen"), F(c.costAmount));
    EXPECT_EQ(lineNumber(0, 1, "fSouKin"), F(c.taxIncluded));
    // An empty code converts to 0 and fails the test for more than 999, so a line without code
    // isn't expected to fill fZai; neither is a subtotal.
    const bool split = QByteArray(c.code).toInt() > 999 && c.kind != int(LineKind::Subtotal);
    EXPECT_EQ(lineNumber(0, 1, "fZai"), split ? F(c.amount) : F("0"));
}

// Percent: 5 × 12345 = 61725, divided by 100, is 617.25 and gives 617. Its tax-included side, 5 ×
// 13579.5 = 67897.5, rounds to 67898 first and ends at 679. Truncated: 3 × 333.3 = 999.9 gives
// 999. RoundedUp: 0.001 × 0.1 = 0.0001 still gives 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, EditedLineAmountTest,
    ::testing::Values(
        // quantity × price ÷ 100, rounded before and after the division
        LineCase {"Percent", "1001", 0, "％", "5", "5", "12345", "0", 1, 1, 1, "617", "0", "679"},
        LineCase {"PercentHalfWidth", "1001", 0, " % ", "15", "15", "1234", "0", 1, 1, 1, "185",
                  "0", "204"},
        LineCase {"PercentRuleOff", "1001", 0, "％", "15", "15", "1234", "0", 1, 0, 1, "18510", "0",
                  "20361"},
        LineCase {"CostOnCostQuantity", "1001", 0, "m", "2", "3", "10", "100", 1, 1, 1, "20", "300",
                  "22"},
        LineCase {"CostOnEstimateQuantity", "1001", 0, "m", "2", "3", "10", "100", 2, 1, 1, "20",
                  "200", "22"},
        LineCase {"Truncated", "1001", 0, "m", "3", "", "333.3", "0", 1, 1, 2, "999", "0", "1099"},
        LineCase {"RoundedUp", "1001", 0, "m", "0.001", "", "0.1", "0", 1, 1, 3, "1", "0", "1"},
        LineCase {"EmptyQuantityCountsZero", "1001", 0, "m", "", "", "500", "400", 1, 1, 1, "0",
                  "0", "0"},
        // A subtotal's fMSu and fGSu are its row range: its amounts are its range's.
        LineCase {"SubtotalLeftAlone", "91001", 5, "", "1", "3", "0", "0", 1, 1, 1, "77", "77",
                  "0"},
        LineCase {"NoCodeLeftAlone", "", 0, "", "2", "2", "10", "10", 1, 1, 1, "77", "77", "0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineTest, ALevelRowCarriesItsLevelAsTheRollUpDoes)
{
    cover({{"fZHasu", "2"}});
    level(0, 0);
    // Level 1 gets totals but no lines: the level row has to take over the stored totals, and
    // summing the level again would lose them.
    level(1, 0,
          {{"fTKin", 1000.0},
           {"fTGen", 600.0},
           {"fTZai", 1000.0},
           {"fTZGen", 600.0},
           {"fTZei", 33.3},
           {"fTSouKin", 1100.0},
           {"fTNyukin", 250.0},
           {"fTKakeF1", 1.5},
           {"fTKakeF2", 2.5},
           {"fTKake1", 1.0}});
    levelRow(0, 1, 1, "2", "2");
    // If the percent rule were applied, the amount would be 1000 × 2 ÷ 100 = 20 instead of 2000.
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fTani", "％"}});

    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({Key, 0, 1}));
    lines.Edit();
    dbm->CalcLineAmounts(Key, lines);
    dbm->CalcFactorProducts(lines);
    lines.Post();

    // The percent rule never applies to a level row.
    EXPECT_EQ(lineNumber(0, 1, "fMTan"), F("1000"));
    EXPECT_EQ(lineNumber(0, 1, "fMGen"), F("600"));
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("2000"));
    EXPECT_EQ(lineNumber(0, 1, "fGen"), F("1200"));
    EXPECT_EQ(lineNumber(0, 1, "fZGen"), F("1200"));
    EXPECT_EQ(lineNumber(0, 1, "fMKake1"), F("66")); // 66.6 with the tax rounding
    EXPECT_EQ(lineNumber(0, 1, "fSouTan"), F("1100"));
    EXPECT_EQ(lineNumber(0, 1, "fSouKin"), F("2200"));
    // The payments of the level below, 250 × 2 = 500, are carried as a text with four decimals.
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 1}, "fTanStr").toString(), QStringLiteral("500.0000"));
    EXPECT_EQ(lineNumber(0, 1, "fMasTan"), F("2"));
    // Each labour total is multiplied by the row's quantity 2: fTKakeF1 1.5 gives 3, fTKakeF2 2.5
    // gives 5, and fTKake1 1 gives the 2 in fMasTan. The factor fKake itself takes 1.5
    // unmultiplied.
    EXPECT_EQ(lineNumber(0, 1, "fMKake4"), F("3"));
    EXPECT_EQ(lineNumber(0, 1, "fBuGen"), F("5"));
    EXPECT_EQ(lineNumber(0, 1, "fKake"), F("1.5"));
}

// A level whose lines sum beyond what the engine computes with is refused naming the total and
// the level, as the commands' refusals name their place, and its record keeps its totals.
TEST_F(EngineTest, ALevelSumBeyondTheEngineNamesTheLevel)
{
    cover();
    level(0, 0);
    // The 5 is a marker: it must still be there after the refusal, showing that no part of the sum
    // was stored.
    level(1, 0, {{"fTKin", 5.0}});
    levelRow(0, 1, 1, "1", "1");
    // Each price is accepted alone; ten of them make 999999999999990, which is where the sum is
    // refused.
    for (int row = 1; row <= 10; ++row)
        item(1, row, "99999999999999");
    try {
        dbm->SumLevel(Key, 1);
        // Reached when SumLevel returns normally, which would mean that the oversized total was
        // accepted.
        ADD_FAILURE() << "summed";
    } catch (const CommandRefusal &e) {
        EXPECT_EQ(e.message(), QStringLiteral("工事項目 1 : 項目 '金額' : 数値が大きすぎます"));
    }
    EXPECT_EQ(value("Z9KBN.DB", {Key, 1}, "fTKin").toDouble(), 5.0);
}

struct FactorProductCase {
    const char *name;
    const char *code;
    int kind;
    const char *quantity;
    const char *costQuantity;
    const char *estimateHours;
    const char *costHours;
};

class FactorProductTest : public EngineTest,
                          public ::testing::WithParamInterface<FactorProductCase> { };

// Both products start at 9, so a 9 afterwards means the field wasn't written.
TEST_P(FactorProductTest, MultipliesTheQuantitiesThatAreThere)
{
    const FactorProductCase c = GetParam();
    line(0, 1, QString::fromLatin1(c.code), c.kind,
         {{"fMSu", c.quantity},
          {"fGSu", c.costQuantity},
          {"fKake", 0.25},
          {"fBuKin", 9.0},
          {"fBuGen", 9.0}});
    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({Key, 0, 1}));
    lines.Edit();
    dbm->CalcFactorProducts(lines);
    lines.Post();
    EXPECT_EQ(lineNumber(0, 1, "fBuKin"), F(c.estimateHours));
    EXPECT_EQ(lineNumber(0, 1, "fBuGen"), F(c.costHours));
}

// 2 × 0.25 = 0.5 and 3 × 0.25 = 0.75. An empty cost quantity leaves fBuGen at its old 9 rather
// than setting it to 0, and a level row and a tax line keep both values.
INSTANTIATE_TEST_SUITE_P(
    Lines, FactorProductTest,
    ::testing::Values(FactorProductCase {"Both", "1001", 0, "2", "3", "0.5", "0.75"},
                      FactorProductCase {"NoCostQuantity", "1001", 0, "2", "", "0.5", "9"},
                      FactorProductCase {"LevelRow", "5", 0, "2", "3", "9", "9"},
                      FactorProductCase {"TaxLine", "91002", 4, "1", "3", "9", "9"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Composite prices, formula lines and levels below the top

class RecalcPaths : public EngineTest {
protected:
    // The defaults stand for a recalculation from the top level, with prices before tax leading
    // and composite prices kept.
    void recalc(int level = 0, int taxMode = 1, int composite = 0)
    {
        dbm->RecalcLevel(Key, level, taxMode, composite);
    }
};

struct RecalcCompositeCase {
    const char *name;
    int option; // 0 keeps the price; 1 master values, 2 master unless 0, 3 the line's own
    const char *price;
    const char *taxIncluded;
    const char *cost;
};

class CompositeRecalcTest : public RecalcPaths,
                            public ::testing::WithParamInterface<RecalcCompositeCase> { };

TEST_P(CompositeRecalcTest, TakesThePriceFromTheFormulaWhenAsked)
{
    const RecalcCompositeCase c = GetParam();
    TanSyo = 0;
    cover({{"fTRitsu", 100}, {"fRoumu1", "20000"}});
    // The price formula is found in two steps: kind 100 names formula 7 here, and Z9FUK.DB holds
    // the formulas under that number.
    addRow("Z7HINCD.DB", {{"fCD", 100}, {"fFTanCD", 7}});
    // A is the price, B the cost, E the labour rate 20000 and T the labour factor; the option
    // decides whether A, B and T come from the master fields or from the line's own.
    addRow("Z9FUK.DB", {{"fCD", 7}, {"fSiki1", "A*1.05+E*T"}, {"fSiki2", "B*2"}, {"fMaru2", 1}});
    level(0, 0);
    line(0, 1, QStringLiteral("2001"), int(LineKind::Composite),
         {{"fHinsyu", 100},
          {"fKake1", 1},
          {"fMSu", "2"},
          {"fGSu", "2"},
          {"fMTan", "2000"},
          {"fMGen", "1234"},
          {"fMasTan", 1000.0},
          {"fMasGen", 0.0},
          {"fMKake1", 0.1},
          {"fKake", 0.2}});
    // Sets the composite option as the last argument; the prices are replaced before the amounts,
    // so the amount and the cover below follow the new price.
    recalc(0, 1, c.option);
    EXPECT_EQ(lineNumber(0, 1, "fMTan"), F(c.price));
    EXPECT_EQ(lineNumber(0, 1, "fSouTan"), F(c.taxIncluded));
    EXPECT_EQ(lineNumber(0, 1, "fMGen"), F(c.cost));
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F(c.price) * F("2"));
    EXPECT_EQ(coverNumber("fKin"), F(c.price) * F("2"));
    EXPECT_EQ(coverNumber("fGenka"), F(c.cost) * F("2"));
}

// The tax-included price follows the chosen price at 10 percent, 3050 giving 3355 and 6100 giving
// 6710. The formula's cost, 1234 × 2 = 2468, is rounded to 2470, while the kept cost 1234 isn't
// rounded.
INSTANTIATE_TEST_SUITE_P(
    Options, CompositeRecalcTest,
    ::testing::Values(RecalcCompositeCase {"Kept", 0, "2000", "2200", "1234"},
                      // 1000 × 1.05 + 20000 × 0.1; cost 0 × 2
                      RecalcCompositeCase {"MasterValues", 1, "3050", "3355", "0"},
                      // master price and factor, but the entered cost where the master cost is 0:
                      // 1234 × 2 rounded to tens
                      RecalcCompositeCase {"MasterUnlessZero", 2, "3050", "3355", "2470"},
                      // 2000 × 1.05 + 20000 × 0.2
                      RecalcCompositeCase {"EnteredValues", 3, "6100", "6710", "2470"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecalcPaths, FormulaLinesAreRecomputedBeforeTheSums)
{
    // The price formula takes a tenth of K, the amount of the line above, and fKeiKu 2 has it
    // recomputed in the full recalculation.
    addRow("Z9KIS.DB",
           {{"fCD1", 100},
            {"fCD2", 5001},
            {"fSyuTai", 2},
            {"fSiki1", "K*0.1"},
            {"fMaru1", 0},
            {"fKeiKu", 2},
            {"fKeiKu2", 1}});
    cover();
    level(0, 0);
    // The stored amount 1 is stale: a formula evaluated too early would give 0.1 instead of a
    // tenth of 4 × 2500 = 10000.
    line(0, 1, QStringLiteral("1001"), 0,
         {{"fHinsyu", 100}, {"fMSu", "4"}, {"fMTan", "2500"}, {"fKin", "1"}});
    line(0, 2, QStringLiteral("5001"), int(LineKind::Formula),
         {{"fHinsyu", 100}, {"fMSu", "1"}, {"fGSu", "1"}, {"fKin", "1"}});
    sumLine(0, 3, LineKind::Tax, 1, 2);
    recalc();
    // The formula sees the line above with its fresh amount.
    EXPECT_EQ(lineNumber(0, 2, "fMTan"), F("1000"));
    // The tax line then takes 10 percent of 10000 + 1000, which is 1100, and the cover gets 12100.
    // Summing before the formula would leave both too low.
    EXPECT_EQ(lineNumber(0, 2, "fKin"), F("1000"));
    EXPECT_EQ(lineNumber(0, 3, "fKin"), F("1100"));
    EXPECT_EQ(coverNumber("fKin"), F("12100"));
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
}

TEST_F(RecalcPaths, ALevelBelowTheTopCarriesItsChangeUpToTheCover)
{
    cover();
    level(0, 0);
    level(1, 0);
    level(2, 1);
    levelRow(0, 1, 1, "2", "2");
    levelRow(1, 1, 2, "3", "3");
    line(2, 1, QStringLiteral("1001"), 0, {{"fHinsyu", 100}, {"fMSu", "1"}, {"fMTan", "100"}});
    recalc(); // everything in step
    // Changes the price without recalculating, so levels 2, 1 and 0 are all out of date at this
    // point.
    setRow("Z9MEISAI.DB", {Key, 2, 1}, {{"fMTan", "150"}});

    // Started at level 1, the recalculation goes down to level 2 first and then up: 150, × 3 =
    // 450, × 2 = 900 on the cover.
    recalc(1);
    EXPECT_EQ(levelNumber(2, "fTKin"), F("150"));
    EXPECT_EQ(levelNumber(1, "fTKin"), F("450"));
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("900"));
    EXPECT_EQ(coverNumber("fKin"), F("900"));
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
}

// A price-text line shows its amount as a text: an amount an earlier version left in it (and
// its tax-included price and amount) goes, and the totals and their check count none.
TEST_F(RecalcPaths, APriceTextLineCarriesNoAmountIntoTheTotals)
{
    cover();
    level(0, 0);
    // The only line with an amount: 2 × 300 = 600, and 660 with tax, so anything above that on the
    // cover comes from the price-text line.
    item(0, 1, "1", "0", {{"fMSu", "2"}, {"fMTan", "300"}});
    line(0, 2, QStringLiteral("1003"), int(LineKind::PriceText),
         {{"fHinsyu", 100},
          {"fMSu", "2"},
          {"fKin", "450"},
          {"fSouTan", 330.0},
          {"fSouKin", 660.0},
          {"fKinStr", "別途"}});
    recalc();
    EXPECT_EQ(lineNumber(0, 2, "fKin"), Fixed());
    EXPECT_EQ(lineNumber(0, 2, "fSouKin"), Fixed());
    EXPECT_EQ(coverNumber("fKin"), F("600"));
    EXPECT_EQ(coverNumber("fSouKin"), F("660"));
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
    // Puts an amount back into the price-text line. The check then answers 0, the number of the
    // level it finds out of step.
    setRow("Z9MEISAI.DB", {Key, 0, 2}, {{"fKin", "500"}});
    EXPECT_EQ(dbm->CheckLevelTotals(Key), 0);
}

TEST_F(RecalcPaths, ALineThatIsNoNumberStopsItAndChangesNothing)
{
    cover({{"fKin", 5}});
    level(0, 0);
    // A valid line in front of the bad one: its amount would become 2 × 100 = 200 if results were
    // stored before the whole estimate had been read.
    line(0, 1, QStringLiteral("1001"), 0,
         {{"fHinsyu", 100}, {"fMSu", "2"}, {"fMTan", "100"}, {"fKin", "1"}});
    line(0, 2, QStringLiteral("1001"), 0,
         {{"fHinsyu", 100}, {"fMSu", "2"}, {"fMTan", "12a"}, {"fKin", "1"}});
    // The price "12a" can't be parsed, and the exception reaches the caller. Line and cover still
    // hold 1 and 5, so the estimate isn't left half recalculated.
    EXPECT_THROW(recalc(), NumberError);
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("1"));
    EXPECT_EQ(coverNumber("fKin"), F("5"));
}

TEST_F(RecalcPaths, AnEstimateWithoutCoverIsLeftAlone)
{
    level(0, 0);
    line(0, 1, QStringLiteral("1001"), 0, {{"fMSu", "2"}, {"fMTan", "100"}, {"fKin", "1"}});
    // With no cover record the call returns without an error, and the line keeps 1 instead of
    // getting 2 × 100 = 200.
    recalc();
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("1"));
}

} // namespace
