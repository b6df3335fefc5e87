/*
 * Checks that an engine operation on one estimate rounds by that estimate's own cover after the
 * engine has worked on another. The fixture stores two covers with different rounding; the
 * parameterized test first totals the other estimate, then runs one entry of kEntries on Key. Each
 * entry calls a different engine method and hands back the amount it produced, read from a stored
 * row, an unposted record or a totals array. One expected value serves them all, because 3 × 333.5
 * = 1000.5 gives 1001 rounded half up but 1000 truncated.
 */
#include "EngineFixture.h"

#include <functional>

namespace {

// Each operation takes its rules from the cover of its own key: whatever an operation on
// another estimate did before changes nothing.
class EngineContext : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        cover(); // half up
        cover({{"fKinHa", 2}}, Other); // truncate
        level(0, 0);
        level(1, 0);
        levelRow(0, 1, 1, "3", "3");
        item(1, 1, "333.5");
        addRow("Z9KIS.DB",
               {{"fCD1", 100},
                {"fCD2", 5001},
                {"fSyuTai", 2},
                {"fSiki1", "K"},
                {"fMaru1", "0"},
                {"fKeiKu", 3},
                {"fKeiKu2", 2}});
        // Code 5001 and fHinsyu 100 match the formula record above. Its formula K totals the rows
        // above, here just the level row, so the price equals that row's amount.
        line(0, 2, QStringLiteral("5001"), int(LineKind::AutoFormula),
             {{"fHinsyu", 100}, {"fMSu", "1"}, {"fGSu", "1"}});
        // The engine's own formula table is left on this record for the entries that call
        // EvalKisFormula or SumKisRanges directly.
        dbm->TblKis.Open();
        ASSERT_TRUE(dbm->TblKis.FindKey({100, 5001}));
    }

public:
    static constexpr const char *Other = "FrmMis1";
    using EngineTest::folder;
    using EngineTest::Key;
    Fixed levelRowAmount() { return lineNumber(0, 1, "fKin"); }
    Fixed autoPrice() { return lineNumber(0, 2, "fMTan"); }
};

struct ContextEntryCase {
    const char *name;
    // Runs the operation on Key and returns the amount it rounded: 3 x 333.5.
    std::function<Fixed(EngineContext &, TFrmDbm &)> run;
};

void PrintTo(const ContextEntryCase &c, std::ostream *os)
{
    *os << c.name;
}

class EngineContextTest : public EngineContext,
                          public ::testing::WithParamInterface<ContextEntryCase> { };

TEST_P(EngineContextTest, RoundsAsItsOwnCoverSaysAfterAnotherEstimate)
{
    // Other has a cover but no levels or lines, so what this run can leave behind is its
    // truncating rule.
    dbm->SumLevel(QString::fromLatin1(Other), 0);
    EXPECT_EQ(GetParam().run(*this, *dbm), F("1001"));
}

const ContextEntryCase kEntries[] = {
    {"RecalcLevelLines",
     [](EngineContext &t, TFrmDbm &m) {
         m.RecalcLevelLines(EngineContext::Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
         return t.autoPrice();
     }},
    {"EvalKisFormula",
     [](EngineContext &t, TFrmDbm &m) {
         Table window(t.folder, QStringLiteral("Z9MEISAI.DB"));
         window.Open();
         window.FindKey({EngineContext::Key, 0, 2});
         window.Edit();
         m.EvalKisFormula(EngineContext::Key, 0, window, 2);
         // The result is read from the record being edited. It is never posted, so the stored row
         // would still show the old price.
         return Fixed::parse(window.FieldByName(QStringLiteral("fMTan")).AsString());
     }},
    {"SumKisRanges",
     [](EngineContext &, TFrmDbm &m) {
         TFrmDbm::KisTotals totals {};
         m.SumKisRanges(EngineContext::Key, 0, totals, 2);
         return totals[0];
     }},
    {"PropagateToParent",
     [](EngineContext &t, TFrmDbm &m) {
         TFrmDbm::TotalVector oldValues {}, newValues {};
         // The change from 0 to 333.5 goes in on level 1 and comes out, times quantity 3, on its
         // row in level 0.
         newValues[0] = F("333.5");
         m.PropagateToParent(EngineContext::Key, 1, oldValues, newValues, {}, {});
         return t.levelRowAmount();
     }},
    {"SumLevel",
     [](EngineContext &t, TFrmDbm &m) {
         m.SumLevel(EngineContext::Key, 1);
         return t.levelRowAmount();
     }},
    {"RecalcEstimate",
     [](EngineContext &t, TFrmDbm &m) {
         m.RecalcEstimate(EngineContext::Key, 0);
         return t.levelRowAmount();
     }},
    {"RecalcLevel",
     [](EngineContext &t, TFrmDbm &m) {
         // The item of level 1 becomes 3 × 333.5.
         Table lines(t.folder, QStringLiteral("Z9MEISAI.DB"));
         lines.Open();
         lines.FindKey({EngineContext::Key, 1, 1});
         lines.Edit();
         lines.FieldByName(QStringLiteral("fMSu")).SetAsString(QStringLiteral("3"));
         lines.FieldByName(QStringLiteral("fMTan")).SetAsString(QStringLiteral("333.5"));
         lines.Post();
         m.RecalcLevel(EngineContext::Key, 0, 1, 0);
         // The engine writes through its own tables, so this one has to reread the rows before the
         // amount is fetched.
         lines.Refresh();
         lines.FindKey({EngineContext::Key, 1, 1});
         return Fixed::parse(lines.FieldByName(QStringLiteral("fKin")).AsString());
     }},
    {"CalcLineAmounts",
     [](EngineContext &t, TFrmDbm &m) {
         m.SumLevel(EngineContext::Key, 1);
         Table window(t.folder, QStringLiteral("Z9MEISAI.DB"));
         window.Open();
         window.FindKey({EngineContext::Key, 0, 1});
         window.Edit();
         // Wipes the amount SumLevel has just stored, so 1001 can only come from CalcLineAmounts.
         window.FieldByName(QStringLiteral("fKin")).SetAsString(QStringLiteral("0"));
         m.CalcLineAmounts(EngineContext::Key, window);
         return Fixed::parse(window.FieldByName(QStringLiteral("fKin")).AsString());
     }},
};

INSTANTIATE_TEST_SUITE_P(EntryPoints, EngineContextTest, ::testing::ValuesIn(kEntries),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
