// A calculator's result put into the cell the user stands in (範囲計算, 経費計算, 労務計算 and the
// figure calculators of the lines page, PutLineFigure) × every line field with a declared
// range: a result the field holds is put; one beyond it refuses before anything is written,
// naming the field and the line. The cases are made from the line's declaration.
#include "core/EngineFixture.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "document/LinePrices.h"
#include "platform/db/DbError.h"
#include "support/CaseNames.h"

namespace calculatorroad {

constexpr qint64 U = 10000;

struct CellCase {
    QString field;
    bool beyond; // one whole beyond the high end of the field's range, else that end
};

void PrintTo(const CellCase &c, std::ostream *os)
{
    *os << c.field.toStdString() << (c.beyond ? " beyond" : " fits");
}

QList<CellCase> cases()
{
    QList<CellCase> all;
    const QString table = QString::fromLatin1(fieldrule::Lines);
    const QStringList key = catalogDef(table).indexes.first().fields;
    for (const FieldDef &def : catalogDef(table).fields) {
        const FieldDomain *rule = FieldRule(table, def.name);
        // The line's place is no figure a calculator gives.
        if (key.contains(def.name, Qt::CaseInsensitive))
            continue;
        if (!rule || rule->kind != FieldDomain::Kind::Number || !rule->hasRange())
            continue;
        all.append({def.name, false});
        all.append({def.name, true});
    }
    return all;
}

class CalculatorRoadTest : public EngineTest, public ::testing::WithParamInterface<CellCase> {
protected:
    static std::string held(Table &line)
    {
        QStringList values;
        for (int i = 0; i < line.FieldCount(); ++i)
            values << line.Fields(i).FieldName() + u'=' + line.Fields(i).AsString();
        return values.join(u' ').toStdString();
    }
};

TEST_P(CalculatorRoadTest, PutsWhatTheCellHoldsAndRefusesTheRestBeforeWriting)
{
    const CellCase &c = GetParam();
    const FieldDomain &rule = *FieldRule(QString::fromLatin1(fieldrule::Lines), c.field);
    cover();
    level(0, 0);
    line(0, 1, QStringLiteral("1001"), 0, {{"fMSu", "1"}, {"fMTan", "100"}});
    Table lines(folder, QString::fromLatin1(fieldrule::Lines));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({Key, 0, 1}));
    lines.Edit();
    const std::string before = held(lines);
    const Fixed value = Fixed::fromRaw(c.beyond ? rule.high + U : rule.high);
    QString refused;
    try {
        EXPECT_TRUE(PutLineFigure(lines, lines.FieldByName(c.field), {1, 10, 1}, value));
    } catch (const DbError &e) {
        refused = e.Message();
    } catch (const NumberError &e) {
        refused = e.message();
    }
    if (!c.beyond) {
        EXPECT_EQ(refused, QString());
        EXPECT_EQ(engine::num(lines.FieldByName(c.field)), value);
    } else {
        EXPECT_TRUE(refused.startsWith(LinePlace(0, 1) + QStringLiteral(" : ")))
            << refused.toStdString();
        EXPECT_TRUE(refused.contains(rule.caption)) << refused.toStdString();
        EXPECT_EQ(held(lines), before);
    }
    lines.Cancel();
}

INSTANTIATE_TEST_SUITE_P(LineFields, CalculatorRoadTest, ::testing::ValuesIn(cases()),
                         [](const auto &info) {
                             return testsupport::caseName(info.param.field.toStdString(),
                                                          info.param.beyond ? "Beyond" : "Fits");
                         });

} // namespace calculatorroad
