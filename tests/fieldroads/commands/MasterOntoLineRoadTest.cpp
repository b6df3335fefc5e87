// A master's values onto a line (an item's code typed into a line, a kind typed into it) × the
// line fields' declared ranges: a master figure the line's field holds is taken; one beyond it
// (an older master's, kept as it was read) refuses the completion before anything is written,
// naming the line's field and the item or kind. The values are made from the line fields'
// rules, so a range changed tomorrow is walked as it stands. (The bulk conversions, 再計算,
// 金額設定, the set expansion and the cover's price rate have their tables in the estimate's
// tests: ToolCommandsTest, AmountSettingChecks, LineEntryTest.)
#include "core/EngineFixture.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineEntry.h"
#include "platform/db/DbError.h"
#include "support/CaseNames.h"

namespace masterontoline {

constexpr qint64 U = 10000;

// Where a line field's figure comes from.
struct Source {
    const char *master; // the master table
    const char *field; // its field
    const char *lineField; // the line's field it reaches
};

// The item master's figures (at the cover's price rate of 100 %, prices as the item's) and the
// kind's rates, which a line takes where the item gives none.
constexpr Source kSources[] = {
    {"Z9HINMEI.DB", "fHinSu1", "fMSu"},   {"Z9HINMEI.DB", "fHinSu1", "fGSu"},
    {"Z9HINMEI.DB", "fTanka", "fMTan"},   {"Z9HINMEI.DB", "fGenka", "fMGen"},
    {"Z9HINMEI.DB", "fTeika", "fTeiTan"}, {"Z9HINMEI.DB", "fRi1", "fRitsu1"},
    {"Z9HINMEI.DB", "fRi2", "fRitsu2"},   {"Z7HINCD.DB", "fRi1", "fRitsu1"},
    {"Z7HINCD.DB", "fRi2", "fRitsu2"},    {"Z7HINCD.DB", "fHokyu", "fHokyu"},
};

struct OntoLineCase {
    Source source;
    bool beyond; // one whole beyond the line field's range, else its high end
};

void PrintTo(const OntoLineCase &c, std::ostream *os)
{
    *os << c.source.master << '.' << c.source.field << " → " << c.source.lineField
        << (c.beyond ? " beyond" : " fits");
}

QList<OntoLineCase> cases()
{
    QList<OntoLineCase> all;
    for (const Source &source : kSources) {
        const FieldDomain *rule = FieldRule(QString::fromLatin1(fieldrule::Lines),
                                            QString::fromLatin1(source.lineField));
        // A line field without a range of its own takes what its type holds.
        if (!rule || !rule->hasRange())
            continue;
        all.append({source, false});
        all.append({source, true});
    }
    return all;
}

std::string caseName(const ::testing::TestParamInfo<OntoLineCase> &info)
{
    const OntoLineCase &c = info.param;
    QString master = QString::fromLatin1(c.source.master);
    master.remove(QStringLiteral(".DB"));
    return testsupport::caseName(master.toStdString(), c.source.field, c.source.lineField,
                                 c.beyond ? "Beyond" : "Fits");
}

struct NoAsking : ItemLineHost {
    int ChooseLineFactor() override { return 1; }
    std::optional<int> ChooseFormulaFactor(const QString &) override { return std::nullopt; }
};

class MasterOntoLineTest : public EngineTest, public ::testing::WithParamInterface<OntoLineCase> {
protected:
    static constexpr int Code = 1001;
    static constexpr int Kind = 200;

    void SetUp() override
    {
        EngineTest::SetUp();
        cover();
        level(0, 0);
        rules.priceBasis = 1;
        rules.priceRate = 100;
        rules.priceRounding = 1;
        rules.taxRate = 10;
        rules.taxRounding = 1;
        rules.priceDigits = 1;
        rules.quantityRounding = 1;
        rules.quantityDigits = 3;
        rules.factorChoice = 1;
    }

    // The master row holding the value, as an older master keeps it: no rule on the write.
    void master(const Source &source, const QVariant &value)
    {
        dbdomain::install({});
        addRow("Z9HINMEI.DB", {{"fCD", Code}, {"fMei", QStringLiteral("継手")}, {"fHinsyu", Kind}});
        addRow("Z7HINCD.DB", {{"fCD", Kind}, {"fMei", QStringLiteral("配管")}});
        setRow(source.master, {std::string_view(source.master) == "Z9HINMEI.DB" ? Code : Kind},
               {{source.field, value}});
        installFieldRules();
    }

    // What a line being entered holds, field by field.
    static QStringList held(Table &line)
    {
        QStringList values;
        for (int i = 0; i < line.FieldCount(); ++i)
            values << line.Fields(i).FieldName() + u'=' + line.Fields(i).AsString();
        return values;
    }

    LineEntryRules rules;
    NoAsking asking;
};

TEST_P(MasterOntoLineTest, TakesWhatTheLineHoldsAndRefusesTheRestBeforeWriting)
{
    const OntoLineCase &c = GetParam();
    const FieldDomain &rule = FieldRuleOf(fieldrule::Lines, c.source.lineField);
    const qint64 units = c.beyond ? rule.high + U : rule.high;
    master(c.source, units % U == 0 ? QVariant(units / U) : QVariant(double(units) / U));
    const bool byKind = std::string_view(c.source.master) == "Z7HINCD.DB";

    Table line(folder, QString::fromLatin1(fieldrule::Lines));
    line.Open();
    line.Append();
    line.FieldByName("fMisNo").SetAsString(QString::fromLatin1(Key));
    const QStringList before = held(line);
    QString refused;
    try {
        EXPECT_EQ(CompleteItemLine(*dbm, QString::fromLatin1(Key), 0, line, Code, 1, rules, false,
                                   false, asking),
                  ItemLineOutcome::Completed);
    } catch (const DbError &e) {
        refused = e.Message();
    } catch (const NumberError &e) {
        refused = e.message();
    }
    if (!c.beyond) {
        EXPECT_EQ(refused, QString());
        EXPECT_EQ(engine::num(line.FieldByName(c.source.lineField)).raw(), units);
    } else {
        // Named by the first line field the master's value reaches (a quantity reaches both).
        bool named = false;
        for (const Source &other : kSources)
            named = named
                || (qstrcmp(other.master, c.source.master) == 0
                    && qstrcmp(other.field, c.source.field) == 0
                    && refused.contains(FieldRuleOf(fieldrule::Lines, other.lineField).caption));
        EXPECT_TRUE(named) << refused.toStdString();
        EXPECT_TRUE(refused.contains(byKind ? QStringLiteral("品種ｺｰﾄﾞ %1").arg(Kind)
                                            : QStringLiteral("品ｺｰﾄﾞ %1").arg(Code)))
            << refused.toStdString();
        EXPECT_EQ(held(line), before);
    }
    line.Cancel();
}

INSTANTIATE_TEST_SUITE_P(Sources, MasterOntoLineTest, ::testing::ValuesIn(cases()), caseName);

// A kind typed into a line brings its rates where the line has none: a rate beyond the line's
// is refused naming the field and the kind, and the line keeps what it held.
TEST_F(MasterOntoLineTest, AKindsRateBeyondTheLineIsRefusedWhenTheKindIsTyped)
{
    master({"Z7HINCD.DB", "fRi2", "fRitsu2"}, 1000);
    Table line(folder, QString::fromLatin1(fieldrule::Lines));
    line.Open();
    line.Append();
    line.FieldByName("fRitsu1").SetAsInteger(0);
    const QStringList before = held(line);
    Table kinds(folder, QStringLiteral("Z7HINCD.DB"));
    kinds.Open();
    try {
        ApplyKindRates(line, kinds, Kind);
        ADD_FAILURE() << "taken: " << line.FieldByName("fRitsu2").AsString().toStdString();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("品種ｺｰﾄﾞ %1 : ").arg(Kind)))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(FieldRuleOf(fieldrule::Lines, "fRitsu2").caption));
    }
    EXPECT_EQ(held(line), before);
    line.Cancel();
}

} // namespace masterontoline
