// The settings a start reads (the settings record and the settings file's values) × the values
// their rules give: made from the declaration (FieldRule over the catalog's settings record and
// SettingsFileValues), so a setting declared tomorrow is walked without a row written for it.
// The start keeps what fits without a word, and brings the rest to what the rule gives in its
// place, said once in one warning naming the caption and the value read; kept so, the next
// start says nothing. (SettingsAtStartTest holds the warning's words for the values an older
// version is known to leave.)
#include "core/DataModuleFixture.h"

#include "core/FieldRules.h"
#include "core/SettingsGlobals.h"
#include "platform/text/Cp932.h"
#include "support/CaseNames.h"

#include <QLocale>

#include <limits>
#include <optional>

namespace settingsroad {

constexpr qint64 U = 10000; // units of a whole number in a rule's range

enum class Value {
    Fits, // the range's high end, the list's last code, a text of the full width
    BeyondRange, // one more than the range's high end
    BelowRange, // one less than its low end
    OutsideList, // a code of digits the list does not hold
    // A letter for a code or a count. (A figure that is no finite number no write of the table
    // layer stores, whatever the rules: a settings record cannot hold one.)
    NotANumber,
    BeyondWidth, // a text one byte wider than the value holds
};

const char *valueName(Value v)
{
    switch (v) {
    case Value::Fits:
        return "Fits";
    case Value::BeyondRange:
        return "BeyondRange";
    case Value::BelowRange:
        return "BelowRange";
    case Value::OutsideList:
        return "OutsideList";
    case Value::NotANumber:
        return "NotANumber";
    case Value::BeyondWidth:
        return "BeyondWidth";
    }
    return "";
}

struct SettingCase {
    bool inFile; // a value of the settings file, else a field of the settings record
    QString name;
    Value value;
    QVariant written;
};

QString shown(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QLocale::c().toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    return v.toString();
}

void PrintTo(const SettingCase &c, std::ostream *os)
{
    *os << (c.inFile ? "file " : "record ") << c.name.toStdString() << ' ' << valueName(c.value)
        << " '" << shown(c.written).toStdString() << '\'';
}

std::string caseName(const ::testing::TestParamInfo<SettingCase> &info)
{
    const SettingCase &c = info.param;
    return testsupport::caseName(c.inFile ? "File" : "Record", c.name.toStdString(),
                                 valueName(c.value));
}

const FieldDomain &ruleOf(const SettingCase &c)
{
    const FieldDomain *rule = FieldRule(
        QString::fromLatin1(c.inFile ? fieldrule::SettingsFile : fieldrule::Settings), c.name);
    if (!rule)
        qFatal("no rule");
    return *rule;
}

// The range a column of the type can hold at all, in units.
std::pair<qint64, qint64> typeRange(FieldType type)
{
    switch (type) {
    case FieldType::Short:
        return {-32768 * U, 32767 * U};
    case FieldType::Integer:
        return {qint64(std::numeric_limits<qint32>::min()) * U,
                qint64(std::numeric_limits<qint32>::max()) * U};
    default:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

// A number of units as the column holds it.
QVariant asColumn(FieldType type, qint64 units)
{
    if (type == FieldType::Float || type == FieldType::Currency)
        return double(units) / U;
    if (type == FieldType::String)
        return dbdomain::unitsText(units);
    return units / U;
}

QList<SettingCase> recordCases()
{
    QList<SettingCase> cases;
    const QString table = QString::fromLatin1(fieldrule::Settings);
    for (const FieldDef &def : catalogDef(table).fields) {
        const FieldDomain *rule = FieldRule(table, def.name);
        if (!rule)
            continue;
        const auto add = [&](Value v, const QVariant &written) {
            cases.append({false, def.name, v, written});
        };
        if (rule->kind == FieldDomain::Kind::Number) {
            const auto [typeLow, typeHigh] = typeRange(def.type);
            if (rule->hasRange()) {
                add(Value::Fits, asColumn(def.type, rule->high));
                if (rule->high < typeHigh)
                    add(Value::BeyondRange, asColumn(def.type, rule->high + U));
                if (rule->low > typeLow && !(rule->zeroIsEmpty && rule->low - U == 0))
                    add(Value::BelowRange, asColumn(def.type, rule->low - U));
            } else {
                add(Value::Fits, asColumn(def.type, 125 * U / 10));
            }
        } else if (rule->kind == FieldDomain::Kind::Code && def.type == FieldType::String) {
            qint64 highest = 0;
            for (const FieldChoice &choice : rule->choices)
                highest = std::max(highest, choice.code.toLongLong());
            add(Value::Fits, rule->choices.last().code);
            if (QString::number(highest + 1).size() <= def.size)
                add(Value::OutsideList, QString::number(highest + 1));
            add(Value::NotANumber, QStringLiteral("x"));
        }
    }
    return cases;
}

QList<SettingCase> fileCases()
{
    QList<SettingCase> cases;
    for (const QString &name : SettingsFileValues()) {
        const FieldDomain &rule = *FieldRule(QString::fromLatin1(fieldrule::SettingsFile), name);
        const auto add = [&](Value v, const QString &written) {
            cases.append({true, name, v, written});
        };
        if (rule.kind == FieldDomain::Kind::Code) {
            qint64 highest = 0;
            for (const FieldChoice &choice : rule.choices)
                highest = std::max(highest, choice.code.toLongLong());
            add(Value::Fits, rule.choices.last().code);
            add(Value::OutsideList, QString::number(highest + 1));
            add(Value::NotANumber, QStringLiteral("x"));
        } else if (rule.kind == FieldDomain::Kind::Text && rule.width > 0) {
            const QChar fill = rule.digitsOnly ? u'9' : u'あ';
            const int each = rule.digitsOnly ? 1 : 2;
            QString text(rule.width / each, fill);
            if (!rule.digitsOnly && rule.width % 2)
                text += u'a';
            add(Value::Fits, text);
            add(Value::BeyondWidth, text + (rule.digitsOnly ? u'9' : u'a'));
            if (rule.digitsOnly)
                add(Value::NotANumber, QStringLiteral("12a"));
        }
    }
    return cases;
}

QList<SettingCase> allCases()
{
    return recordCases() + fileCases();
}

class SettingsRoadTest : public DataModuleFixture,
                         public ::testing::WithParamInterface<SettingCase> {
protected:
    // The value as an older version or an editor leaves it: no rule kept on the write.
    void write(const SettingCase &c) const
    {
        if (c.inFile) {
            SettingsStore().writeString(c.name, c.written.toString());
            return;
        }
        dbdomain::install({});
        Table settings(folders.work, QString::fromLatin1(fieldrule::Settings));
        settings.Open();
        settings.Edit();
        settings.FieldByName(c.name).SetValue(c.written);
        settings.Post();
        installFieldRules();
    }

    QVariant stored(const SettingCase &c) const
    {
        if (c.inFile)
            return SettingsStore(SettingsStore::ReadOnly).readString(c.name);
        Table settings(folders.work, QString::fromLatin1(fieldrule::Settings));
        settings.Open();
        return settings.FieldByName(c.name).Value();
    }

    QString start() const
    {
        Table settings(folders.work, QString::fromLatin1(fieldrule::Settings));
        settings.Open();
        SettingsStore file;
        return KeepSettingsInRules(settings, file);
    }
};

TEST_P(SettingsRoadTest, KeepsWhatFitsAndBringsTheRestSaidOnce)
{
    const SettingCase &c = GetParam();
    const FieldDomain &rule = ruleOf(c);
    for (const QString &name : SettingsFileValues())
        SettingsStore().deleteValue(name);
    write(c);
    // What the older version left is there to be read.
    ASSERT_EQ(shown(stored(c)), shown(c.written));

    const QString warning = start();
    const QVariant now = stored(c);

    if (c.value == Value::Fits) {
        EXPECT_EQ(warning, QString());
        EXPECT_EQ(now.toString(), c.written.toString());
        return;
    }
    EXPECT_TRUE(warning.startsWith(
        QStringLiteral("次の初期設定の値はその項目に入らないため、変えて読み込みました。\r\n")
        + rule.caption + QStringLiteral(" '") + shown(c.written) + u'\''))
        << warning.toStdString();
    EXPECT_EQ(warning.count(QStringLiteral(" → ")), 1) << warning.toStdString();
    EXPECT_TRUE(warning.endsWith(QStringLiteral("初期設定で確かめてください。")));
    // What it keeps is within the rule: what a text holds of it, else the rule's default.
    EXPECT_EQ(dbdomain::refusal(rule, now), QString()) << now.toString().toStdString();
    if (c.value == Value::BeyondWidth)
        EXPECT_EQ(now.toString(), cp932::leftBytes(c.written.toString(), rule.width));
    else if (rule.fallback.isNull())
        EXPECT_TRUE(now.isNull() || now.toString().isEmpty()) << now.toString().toStdString();
    else
        EXPECT_EQ(now.toString(), rule.fallback.toString());
    // Kept so: the next start says nothing.
    EXPECT_EQ(start(), QString());
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsRoadTest, ::testing::ValuesIn(allCases()), caseName);

} // namespace settingsroad
