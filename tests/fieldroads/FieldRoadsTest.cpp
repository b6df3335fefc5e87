// Every declared field × every road that writes it × the values its rule gives: the cases are
// made from the declaration itself (FieldRule over the table catalog), so a field declared
// tomorrow is walked without a row written for it. What each road does with a value outside
// the field's rule is its one policy:
// - typed or pasted, and every write of any road (the table layer: as text, as a number, or
//   appended by a load): refused naming the field's caption, the value before kept; a value
//   with more decimals than the field keeps too (the typed helpers round before they write);
// - a file opened (.zk7 through the document): kept when it fits, else brought into the rule,
//   said in the one warning with the caption, the estimate then marked changed;
// - the line text import and the item text import: kept when it fits, else brought and said
//   in the run's warning (a figure beyond an item field's range stops the item run by name).
// Not walked here: the settings record and the commands, whose checks their own tests cover.
#include "core/EngineFixture.h"

#include "core/FieldRules.h"
#include "document/EstimateDocument.h"
#include "document/EstimatePrompts.h"
#include "document/TestView.h"
#include "exchange/ItemText.h"
#include "exchange/LineImport.h"
#include "files/Zmio7.h"
#include "platform/db/DbError.h"
#include "platform/text/Cp932.h"
#include "support/CaseNames.h"

#include <QFile>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr qint64 U = 10000; // units of a whole number in a rule's range

// ---- The values a rule gives ---------------------------------------------------------------

enum class Value {
    Fits, // the widest the field holds: its range's high end, its width, a code of its list
    Rounds, // one decimal more than the road keeps
    BeyondRange, // one more than the range's high end
    BetweenPieces, // one more than the high end of a range's first piece (a line's code 1000)
    BeyondWidth, // one byte wider than the field
    OutsideList, // a code the list does not hold (letters for a code of digits)
    OutsideShiftJis, // an en dash, as copied text brings it
    NaN,
    Infinite,
};

const char *valueName(Value v)
{
    switch (v) {
    case Value::Fits:
        return "Fits";
    case Value::Rounds:
        return "Rounds";
    case Value::BeyondRange:
        return "BeyondRange";
    case Value::BetweenPieces:
        return "BetweenPieces";
    case Value::BeyondWidth:
        return "BeyondWidth";
    case Value::OutsideList:
        return "OutsideList";
    case Value::OutsideShiftJis:
        return "OutsideShiftJis";
    case Value::NaN:
        return "NaN";
    case Value::Infinite:
        return "Infinite";
    }
    return "";
}

constexpr Value kValues[]
    = {Value::Fits,        Value::Rounds,      Value::BeyondRange,     Value::BetweenPieces,
       Value::BeyondWidth, Value::OutsideList, Value::OutsideShiftJis, Value::NaN,
       Value::Infinite};

bool isNumber(const FieldDomain &d)
{
    return d.kind == FieldDomain::Kind::Number;
}

bool isTextField(const FieldDef &def)
{
    return def.type == FieldType::String || def.type == FieldType::Memo;
}

// The highest code of a list of digit codes, plus one.
QString codeOutside(const FieldDomain &d)
{
    qint64 highest = 0;
    for (const FieldChoice &c : d.choices)
        highest = std::max(highest, c.code.toLongLong());
    return QString::number(highest + 1);
}

// A whole number within the range to put decimals after.
qint64 wholeWithin(const FieldDomain &d)
{
    if (!d.hasRange())
        return 1;
    if (d.low <= U && U < d.high)
        return 1;
    return d.low / U;
}

// The value of the class for the field, as a road reads it (a text, or a real for NaN and
// INF); nullopt where the rule gives no such value. `decimals`: what the road keeps.
std::optional<QVariant> valueFor(const FieldDomain &d, const FieldDef &def, Value v, int decimals)
{
    const bool text = isTextField(def);
    switch (v) {
    case Value::Fits:
        if (isNumber(d))
            return d.hasRange() ? QVariant(dbdomain::unitsText(d.high)) : QVariant("12.5");
        if (d.kind == FieldDomain::Kind::Code)
            return QVariant(d.choices.first().code);
        if (d.kind == FieldDomain::Kind::Text && text)
            return QVariant(def.type == FieldType::Memo
                                ? QStringLiteral("覚え書き")
                                : QString(d.width, d.digitsOnly ? u'1' : u'a'));
        return std::nullopt;
    case Value::Rounds:
        if (!isNumber(d) || decimals >= 4)
            return std::nullopt;
        return QVariant(QString::number(wholeWithin(d)) + u'.' + QString(decimals, u'2') + u'5');
    case Value::BeyondRange:
        if (!isNumber(d) || !d.hasRange())
            return std::nullopt;
        return QVariant(dbdomain::unitsText(d.high + U));
    case Value::BetweenPieces:
        if (!isNumber(d) || d.pieces.size() < 2)
            return std::nullopt;
        return QVariant(dbdomain::unitsText(d.pieces.first().second + U));
    case Value::BeyondWidth:
        // A text the program writes from elsewhere (a file's path) keeps what fits.
        if (def.type != FieldType::String || d.width <= 0 || d.kind == FieldDomain::Kind::Code
            || d.keepsWhatFits)
            return std::nullopt;
        return QVariant(QString(d.width + 1, isNumber(d) || d.digitsOnly ? u'1' : u'a'));
    case Value::OutsideList:
        if (d.kind == FieldDomain::Kind::Code)
            return QVariant(codeOutside(d));
        if (d.digitsOnly)
            return QVariant(QStringLiteral("AB"));
        return std::nullopt;
    case Value::OutsideShiftJis:
        if (!text || !d.shiftJis || isNumber(d) || d.kind == FieldDomain::Kind::Other)
            return std::nullopt;
        return QVariant(QStringLiteral("–"));
    case Value::NaN:
        if (!isNumber(d))
            return std::nullopt;
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    case Value::Infinite:
        if (!isNumber(d))
            return std::nullopt;
        return QVariant(std::numeric_limits<double>::infinity());
    }
    return std::nullopt;
}

// What the road keeps of a value that needs only rounding: the rule's rounding to `decimals`.
QString roundedTo(const FieldDomain &rule, const QVariant &value, int decimals)
{
    FieldDomain d = rule;
    d.decimals = decimals;
    QVariant rounded;
    EXPECT_EQ(dbdomain::refusal(d, value, &rounded), QString());
    return rounded.isValid() ? rounded.toString() : value.toString();
}

// Two texts of the same number (a real reads "999999.999" back as it may), or the same text.
bool sameValue(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    return okA && okB && std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(x));
}

QString shown(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return std::isnan(d) ? QStringLiteral("NaN") : d > 0 ? QStringLiteral("INF") : "-INF";
    }
    return v.toString();
}

// Whether the text names the field: its caption, or the caption without blanks as the
// estimate's warnings write it ("提出日月").
bool names(const QString &text, const FieldDomain &rule)
{
    return text.contains(rule.caption)
        || text.contains(QString(rule.caption).remove(u' ').remove(u'\u3000'));
}

bool excluded(const QString &table)
{
    // The clipboard copies are written by copying only, from rows their tables kept.
    return table.startsWith(u"Z9W", Qt::CaseInsensitive);
}

// ---- The roads -------------------------------------------------------------------------------

enum class Road { Typed, File, LineImport, ItemImport };

const char *roadName(Road r)
{
    switch (r) {
    case Road::Typed:
        return "Typed";
    case Road::File:
        return "File";
    case Road::LineImport:
        return "LineImport";
    case Road::ItemImport:
        return "ItemImport";
    }
    return "";
}

struct RoadCase {
    Road road;
    QString table;
    QString field;
    Value value;
    QVariant written;
    // File road: where the value lies in the file.
    int recordType = 0;
    zmio::FieldSlot slot {};
    QString label {}; // the imports: what the dialog's grid calls the field
    // File road: the line is a level row, whose prices hold its level's totals (beyond an item
    // line's range, as wide as the field).
    bool levelRow = false;
};

void PrintTo(const RoadCase &c, std::ostream *os)
{
    *os << roadName(c.road) << (c.levelRow ? " level row " : " ") << c.table.toStdString() << '.'
        << c.field.toStdString() << ' ' << valueName(c.value) << " '"
        << shown(c.written).toStdString() << '\'';
}

std::string caseName(const ::testing::TestParamInfo<RoadCase> &info)
{
    const RoadCase &c = info.param;
    QString table = c.table;
    table.remove(QStringLiteral(".DB"), Qt::CaseInsensitive);
    if (c.levelRow)
        table += QStringLiteral("LevelRow");
    return testsupport::caseName(roadName(c.road), table.toStdString(), c.field.toStdString(),
                                 valueName(c.value));
}

const FieldDomain &ruleOf(const RoadCase &c)
{
    const FieldDomain *rule = FieldRule(c.table, c.field);
    if (!rule)
        qFatal("no rule");
    return *rule;
}

const FieldDef &defOf(const QString &table, const QString &field)
{
    for (const FieldDef &def : catalogDef(table).fields)
        if (def.name.compare(field, Qt::CaseInsensitive) == 0)
            return def;
    qFatal("no field");
}

// The estimate's key, level and line numbers place the record: a file's are its structure.
bool isKey(const QString &table, const QString &field)
{
    const TableDef &def = catalogDef(table);
    return !def.indexes.isEmpty() && def.indexes.first().primary
        && def.indexes.first().fields.contains(field, Qt::CaseInsensitive);
}

// Typed or pasted: every field a user meets (one with a caption) of every table but the
// clipboard copies.
QList<RoadCase> typedCases()
{
    QList<RoadCase> cases;
    for (const CatalogTable &table : tableCatalog()) {
        if (excluded(table.def.fileName))
            continue;
        for (const FieldDef &def : table.def.fields) {
            const FieldDomain *rule = FieldRule(table.def.fileName, def.name);
            if (!rule || rule->caption.isEmpty() || rule->kind == FieldDomain::Kind::Other)
                continue;
            for (Value v : kValues)
                if (const auto written = valueFor(*rule, def, v, rule->decimals))
                    cases.append({Road::Typed, table.def.fileName, def.name, v, *written});
        }
    }
    return cases;
}

// Whether the slot's encoding carries the value: a figure as the slot holds figures, a text
// within the slot's bytes.
bool slotCarries(const zmio::FieldSlot &slot, const QVariant &value)
{
    using zmio::Enc;
    const bool real = value.typeId() == QMetaType::Double;
    switch (slot.enc) {
    case Enc::Real:
    case Enc::RealText:
        return true;
    case Enc::Int8:
    case Enc::UInt8:
    case Enc::Int16:
    case Enc::UInt16:
    case Enc::Int32:
    case Enc::Int8Text:
    case Enc::Int16Text:
    case Enc::Int32Text:
    case Enc::UInt8Text: {
        if (real)
            return false;
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        if (!ok)
            return false;
        const int bits = slot.width * 8;
        const bool unsignedSlot
            = slot.enc == Enc::UInt8 || slot.enc == Enc::UInt16 || slot.enc == Enc::UInt8Text;
        const qint64 low = unsignedSlot ? 0 : -(qint64(1) << (bits - 1));
        const qint64 high = unsignedSlot ? (qint64(1) << bits) - 1 : (qint64(1) << (bits - 1)) - 1;
        return n >= low && n <= high;
    }
    case Enc::Text:
    case Enc::TextZ: {
        if (real)
            return false;
        const QString text = value.toString();
        const int room = slot.enc == Enc::TextZ ? slot.width - 1 : slot.width;
        return cp932::firstUnencodable(text) < 0 && cp932::byteLength(text) <= room;
    }
    default:
        return false;
    }
}

// The fields a .zk7 keeps in its cover, line and level records, with the values their slots
// can carry (a file holds Shift-JIS only, and a text no wider than its slot).
QList<RoadCase> fileCases()
{
    const zmio::EstimateFormat &format = zmio::Zk7Format();
    const std::pair<int, const zmio::RecordLayout *> layouts[] = {
        {zmio::rtHeader1, &format.header1},
        {zmio::rtHeader2, &format.header2},
        {zmio::rtLine, &format.line},
        {zmio::rtLevel, &format.level},
    };
    QList<RoadCase> cases;
    for (const auto &[type, layout] : layouts) {
        const QString table = layout->schema().table();
        for (const zmio::FieldSlot &slot : layout->fields()) {
            if (slot.dest != zmio::Dest::Row
                || (slot.rules & (zmio::WriteOnly | zmio::BackupOnly | zmio::OnlyOnLevelRow)))
                continue;
            const QString field = QString::fromLatin1(slot.field);
            const FieldDomain *rule = FieldRule(table, field);
            if (!rule || rule->caption.isEmpty() || rule->kind == FieldDomain::Kind::Other
                || isKey(table, field))
                continue;
            const FieldDef &def = defOf(table, field);
            for (Value v : kValues) {
                const auto written = valueFor(*rule, def, v, rule->decimals);
                if (!written || !slotCarries(slot, *written))
                    continue;
                RoadCase c {Road::File, table, field, v, *written};
                c.recordType = type;
                c.slot = slot;
                cases.append(c);
            }
        }
    }
    // A level row's prices: what its level's totals may hold in their place (an item line's
    // range passed: kept), and what is still too wide for the field.
    const QString lines = format.line.schema().table();
    const RowDomain *row = RowRule(lines);
    for (const zmio::FieldSlot &slot : format.line.fields()) {
        const QString field = QString::fromLatin1(slot.field);
        if (slot.dest != zmio::Dest::Row || !row || !row->governs(field))
            continue;
        const FieldDomain &rule = *FieldRule(lines, field);
        const FieldDef &def = defOf(lines, field);
        for (Value v : {Value::BeyondRange, Value::BeyondWidth}) {
            const auto written = valueFor(rule, def, v, rule.decimals);
            if (!written || !slotCarries(slot, *written))
                continue;
            RoadCase c {Road::File, lines, field, v, *written};
            c.recordType = zmio::rtLine;
            c.slot = slot;
            c.levelRow = true;
            cases.append(c);
        }
    }
    return cases;
}

// The decimals the line import reads a figure to: the numeric box's three, or the field's
// own where it keeps fewer.
int lineImportDecimals(const FieldDomain &rule)
{
    return std::min(3, rule.decimals);
}

// The line text import: the fields its dialog offers; a file is Shift-JIS text, and its
// figures are read as the numeric box reads them (three decimals at most).
QList<RoadCase> lineImportCases()
{
    QList<RoadCase> cases;
    const QString table = QStringLiteral("Z9MEISAI.DB");
    for (const lineimport::LineField &offered : lineimport::LineFields()) {
        const FieldDomain *rule = FieldRule(table, offered.field);
        // The code and kind take the dialog's defaults (LineImportDefaultsTest).
        if (!rule || rule->kind == FieldDomain::Kind::Other || offered.field == u"fHinCD"
            || offered.field == u"fHinsyu")
            continue;
        const FieldDef &def = defOf(table, offered.field);
        const int decimals = lineImportDecimals(*rule);
        for (Value v : kValues) {
            if (v == Value::OutsideShiftJis || (v == Value::Rounds && decimals >= 3))
                continue;
            if (const auto written = valueFor(*rule, def, v, decimals)) {
                RoadCase c {Road::LineImport, table, offered.field, v, *written};
                c.label = offered.label;
                cases.append(c);
            }
        }
    }
    return cases;
}

// The item text import: the fields of its grid (the name's second and third parts are parts
// of fMei).
QList<RoadCase> itemImportCases()
{
    QList<RoadCase> cases;
    const QString table = QStringLiteral("Z9HINMEI.DB");
    for (const itemtext::ImportField &offered : itemtext::ImportFields()) {
        const FieldDomain *rule = FieldRule(table, offered.field);
        if (!rule || rule->kind == FieldDomain::Kind::Other || offered.field == u"fCD")
            continue;
        const FieldDef &def = defOf(table, offered.field);
        for (Value v : kValues) {
            if (v == Value::OutsideShiftJis || (v == Value::Rounds && rule->decimals >= 3))
                continue;
            if (const auto written = valueFor(*rule, def, v, rule->decimals)) {
                RoadCase c {Road::ItemImport, table, offered.field, v, *written};
                c.label = offered.label;
                cases.append(c);
            }
        }
    }
    return cases;
}

// ---- Typed and pasted --------------------------------------------------------------------

class TypedRoadTest : public EngineTest, public ::testing::WithParamInterface<RoadCase> { };

// The table layer keeps every field's rule on every write, but for the range of a figure a
// level row holds a total in place of (an item line's prices): the rule across the line's
// fields keeps it once the row is written (RowRuleTest walks it).
bool keptByTheLayer(const RoadCase &c)
{
    const RowDomain *row = RowRule(c.table);
    return !(c.value == Value::BeyondRange && row && row->governs(c.field));
}

// The ways a value reaches a field: as text or a value (a typed cell, a paste), as the number it
// is (SetAsInteger, SetAsFloat: the engine's writes), and through a load's appender.
enum class Write { AsText, AsNumber, Appended };

TEST_P(TypedRoadTest, KeepsWhatFitsAndRefusesTheRestByCaption)
{
    const RoadCase &c = GetParam();
    const FieldDomain &rule = ruleOf(c);
    const FieldDef &def = defOf(c.table, c.field);
    if (!keptByTheLayer(c))
        GTEST_SKIP() << "the range of an item line, kept once the row is written";
    Table table(folder, c.table);
    table.Open();
    // The widest value that fits is the one a refusal keeps.
    const QVariant fits = *valueFor(rule, def, Value::Fits, rule.decimals);
    for (Write way : {Write::AsText, Write::AsNumber, Write::Appended}) {
        SCOPED_TRACE(int(way));
        std::optional<Table::Appender> rows;
        if (way == Write::Appended)
            rows.emplace(table);
        else
            table.Append();
        Field &field = table.FieldByName(c.field);
        const auto write = [&](const QVariant &value) {
            bool whole = false, real = false;
            const QString text = value.toString();
            const qint64 n = text.toLongLong(&whole);
            whole = whole && n >= INT_MIN && n <= INT_MAX; // what SetAsInteger takes
            const double d = value.toDouble(&real);
            const bool integerField
                = def.type == FieldType::Short || def.type == FieldType::Integer;
            if (way == Write::Appended) {
                if (value.typeId() == QMetaType::Double)
                    rows->setFloat(field.Index(), d);
                else
                    rows->setText(field.Index(), text);
            } else if (way == Write::AsNumber && integerField && whole) {
                field.SetAsInteger(int(n));
            } else if (way == Write::AsNumber && def.type == FieldType::Float && real) {
                field.SetAsFloat(d);
            } else if (value.typeId() == QMetaType::QString) {
                field.SetAsString(text);
            } else {
                field.SetValue(value);
            }
        };
        ASSERT_NO_THROW(write(fits));
        const QString before = field.AsString();
        if (way != Write::Appended) {
            ASSERT_TRUE(sameValue(before, fits.toString())) << before.toStdString();
        }
        if (c.value != Value::Fits) {
            try {
                write(c.written);
                ADD_FAILURE() << "stored '" << field.AsString().toStdString() << '\'';
            } catch (const DbError &e) {
                EXPECT_TRUE(names(e.Message(), rule)) << e.Message().toStdString();
            }
            if (way != Write::Appended) {
                EXPECT_EQ(field.AsString(), before);
            }
        }
        if (way != Write::Appended)
            table.Cancel();
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, TypedRoadTest, ::testing::ValuesIn(typedCases()), caseName);

// ---- A file opened ---------------------------------------------------------------------------

class QuietPrompts : public EstimatePrompts {
public:
    bool askRestoreLeftover(const zmio::SaveLeftovers &) override { return false; }
    void warn(const QString &text, bool) override { warnings << text; }
    void error(const QString &text) override { warnings << QStringLiteral("error ") + text; }
    void failed(const std::exception_ptr &) override { warnings << QStringLiteral("failed"); }
    bool askOverwriteChanged(const QString &, const QString &) override { return false; }
    bool askChangeTaxRate() override { return false; }
    QStringList warnings;
};

class FileRoadTest : public EngineTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    // An estimate of one level and one item line, saved as a .zk7 and gone from the tables;
    // with `levelRow`, its first line the level row of a level of that item line.
    QByteArray savedEstimate(bool levelRow)
    {
        static constexpr const char *Source = "Source";
        cover({{"fKMei", QStringLiteral("改修工事")}}, Source);
        level(0, 0, {}, Source);
        if (levelRow) {
            level(1, 0, {}, Source);
            line(0, 1, QStringLiteral("1"), 0,
                 {{"fMei", QStringLiteral("設備工事")},
                  {"fMSu", "1"},
                  {"fMTan", "200"},
                  {"fKin", "200"}},
                 Source);
        }
        line(levelRow ? 1 : 0, 1, QStringLiteral("1001"), 0,
             {{"fMei", QStringLiteral("床材")}, {"fMSu", "2"}, {"fMTan", "100"}, {"fKin", "200"}},
             Source);
        const QString path = folder + QStringLiteral("/saved.zk7");
        zmio::SaveEstimateFile(*dbm, path, QString::fromLatin1(Source), {});
        dbm->DeleteEstimateRows(QString::fromLatin1(Source));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The value written into the slot of the first record of the type, as the slot keeps it.
    static void putIntoSlot(QByteArray &bytes, const RoadCase &c)
    {
        using zmio::Enc;
        for (qsizetype at = 0; at + zmio::Zk7RecordSize <= bytes.size();
             at += zmio::Zk7RecordSize) {
            char *record = bytes.data() + at;
            if (quint8(record[0]) != c.recordType)
                continue;
            char *p = record + c.slot.offset;
            const QVariant &v = c.written;
            switch (c.slot.enc) {
            case Enc::Real:
            case Enc::RealText: {
                const double d
                    = v.typeId() == QMetaType::Double ? v.toDouble() : v.toString().toDouble();
                std::memcpy(p, &d, sizeof d);
                break;
            }
            case Enc::Text:
            case Enc::TextZ: {
                const QByteArray text = cp932::fromUnicode(v.toString());
                std::memset(p, 0, size_t(c.slot.width));
                std::memcpy(p, text.constData(), size_t(text.size()));
                break;
            }
            default: {
                const qint64 n = v.toString().toLongLong();
                for (int i = 0; i < c.slot.width; ++i)
                    p[i] = char((n >> (8 * i)) & 0xff);
                break;
            }
            }
            return;
        }
        ADD_FAILURE() << "no record of type " << c.recordType;
    }

    QString stored(const RoadCase &c)
    {
        Table table(folder, c.table);
        table.Open();
        const bool found = c.recordType == zmio::rtLine ? table.FindKey({Key, 0, 1})
            : c.recordType == zmio::rtLevel             ? table.FindKey({Key, 0})
                                                        : table.FindKey({Key});
        EXPECT_TRUE(found);
        return table.FieldByName(c.field).AsString();
    }
};

TEST_P(FileRoadTest, KeepsWhatFitsAndBringsTheRestSaidOnceAndMarkedChanged)
{
    const RoadCase &c = GetParam();
    const FieldDomain &rule = ruleOf(c);
    QByteArray bytes = savedEstimate(c.levelRow);
    putIntoSlot(bytes, c);
    const QString path = folder + QStringLiteral("/case.zk7");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    TestView view;
    document.SetView(&view);
    QuietPrompts prompts;
    ASSERT_TRUE(document.OpenFile(path, EstimateDocument::OpenMode::Normal, {}, prompts))
        << prompts.warnings.join(u'|').toStdString();
    document.FinishOpening(EstimateDocument::OpenMode::Normal, prompts);
    const QString kept = stored(c);
    const QString said = prompts.warnings.join(u'|');
    if (c.value == Value::Fits || (c.levelRow && c.value == Value::BeyondRange)) {
        EXPECT_TRUE(sameValue(kept, c.written.toString())) << kept.toStdString();
        EXPECT_FALSE(names(said, rule)) << said.toStdString();
    } else {
        if (c.value == Value::Rounds) {
            EXPECT_TRUE(sameValue(kept, roundedTo(rule, c.written, rule.decimals)))
                << kept.toStdString();
        }
        Table table(folder, c.table);
        table.Open();
        table.Append();
        EXPECT_EQ(table.FieldByName(c.field).DomainRefusal(kept), QString()) << kept.toStdString();
        ASSERT_EQ(prompts.warnings.size(), 1) << said.toStdString();
        EXPECT_TRUE(names(said, rule)) << said.toStdString();
        EXPECT_TRUE(document.IsModified());
    }
    document.ForgetChanges();
    document.Close();
    document.DeleteRows();
}

INSTANTIATE_TEST_SUITE_P(Fields, FileRoadTest, ::testing::ValuesIn(fileCases()), caseName);

// ---- The imports ----------------------------------------------------------------------------

// One CSV line of the value, its item quoted as the text export writes it.
QByteArray csvLine(const RoadCase &c)
{
    QString item = shown(c.written);
    item.replace(u'"', QStringLiteral("\"\""));
    return cp932::fromUnicode(u'"' + item + QStringLiteral("\"\r\n"));
}

class LineImportRoadTest : public EngineTest, public ::testing::WithParamInterface<RoadCase> { };

TEST_P(LineImportRoadTest, KeepsWhatFitsAndBringsTheRestSaidInTheWarning)
{
    const RoadCase &c = GetParam();
    const FieldDomain &rule = ruleOf(c);
    cover();
    level(0, 0);
    lineimport::Options options;
    options.rows = {{c.field, 1}};
    options.defaultCode = 2001;
    options.defaultKind = 100;
    options.fileName = QStringLiteral("lines.csv");
    lineimport::Result result;
    ASSERT_NO_THROW(
        result = lineimport::ImportLines(*dbm, csvLine(c), options, QString::fromLatin1(Key), 0));
    ASSERT_EQ(result.appended, 1);
    const QString kept
        = value("Z9MEISAI.DB", {Key, 0, 1}, c.field.toLatin1().constData()).toString();
    if (c.value == Value::Fits) {
        EXPECT_TRUE(sameValue(kept, c.written.toString())) << kept.toStdString();
        EXPECT_EQ(result.warning, QString());
        return;
    }
    if (c.value == Value::Rounds) {
        EXPECT_TRUE(sameValue(kept, roundedTo(rule, c.written, lineImportDecimals(rule))))
            << kept.toStdString();
    }
    Table table(folder, c.table);
    table.Open();
    table.Append();
    EXPECT_EQ(table.FieldByName(c.field).DomainRefusal(kept), QString()) << kept.toStdString();
    EXPECT_TRUE(result.warning.contains(c.label + QStringLiteral(" '") + shown(c.written)))
        << result.warning.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fields, LineImportRoadTest, ::testing::ValuesIn(lineImportCases()),
                         caseName);

// A line's code and kind take the dialog's defaults where the file gives no whole number of
// their ranges (1001 to 90999, 100 to 9999): kept when it is one, else the default, said.
TEST_F(EngineTest, LineImportDefaultsForCodeAndKindAreSaid)
{
    cover();
    level(0, 0);
    lineimport::Options options;
    options.rows = {{QStringLiteral("fHinCD"), 1}, {QStringLiteral("fHinsyu"), 2}};
    options.defaultCode = 2001;
    options.defaultKind = 100;
    const QByteArray file = "1002,150\r\nabc,32768\r\n,\r\n";
    lineimport::Result result;
    ASSERT_NO_THROW(result
                    = lineimport::ImportLines(*dbm, file, options, QString::fromLatin1(Key), 0));
    ASSERT_EQ(result.appended, 3);
    const auto stored = [&](int row, const char *field) {
        return value("Z9MEISAI.DB", {Key, 0, row}, field).toString();
    };
    EXPECT_EQ(stored(1, "fHinCD") + u' ' + stored(1, "fHinsyu"), QStringLiteral("1002 150"));
    EXPECT_EQ(stored(2, "fHinCD") + u' ' + stored(2, "fHinsyu"), QStringLiteral("2001 100"));
    EXPECT_EQ(stored(3, "fHinCD") + u' ' + stored(3, "fHinsyu"), QStringLiteral("2001 100"));
    EXPECT_EQ(result.warning,
              QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。\r\n"
                             "ﾌｧｲﾙ 2 行目 のコード 'abc' は 1001 から 90999 の範囲が許されます → "
                             "'2001'\r\n"
                             "ﾌｧｲﾙ 2 行目 の品種 '32768' は 100 から 9999 の範囲が許されます → "
                             "'100'"));
}

class ItemImportRoadTest : public EngineTest, public ::testing::WithParamInterface<RoadCase> { };

TEST_P(ItemImportRoadTest, KeepsWhatFitsAndBringsTheRestSaidInTheWarning)
{
    const RoadCase &c = GetParam();
    const FieldDomain &rule = ruleOf(c);
    Table items(folder, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    itemtext::ImportOptions options;
    options.kind = itemtext::Csv;
    options.quotedCsv = true;
    options.rows = {{c.field, 1, 0}};
    options.startCode = 1001;
    options.fileName = QStringLiteral("items.csv");
    const auto kept = [&] {
        items.Refresh();
        return items.FindKey({1001}) ? items.FieldByName(c.field).AsString()
                                     : QStringLiteral("<no item>");
    };
    itemtext::Counts counts;
    // A figure its field cannot hold as it is (the master keeps what it reads, four decimals or
    // whole numbers) stops the run at its record, by the field's name.
    const bool stops = isNumber(rule) && c.value != Value::Fits;
    try {
        counts = itemtext::Import(csvLine(c), options, items, nullptr);
        EXPECT_FALSE(stops) << "taken: '" << kept().toStdString() << '\'';
    } catch (const itemtext::ImportFailed &failed) {
        ASSERT_TRUE(stops) << failed.Message().toStdString();
        EXPECT_TRUE(failed.Message().contains(c.label)) << failed.Message().toStdString();
        EXPECT_EQ(kept(), QStringLiteral("<no item>"));
        return;
    }
    if (c.value == Value::Fits) {
        EXPECT_TRUE(sameValue(kept(), c.written.toString())) << kept().toStdString();
        EXPECT_EQ(counts.warning, QString());
        return;
    }
    EXPECT_EQ(items.FieldByName(c.field).DomainRefusal(kept()), QString()) << kept().toStdString();
    EXPECT_TRUE(counts.warning.contains(shown(c.written))) << counts.warning.toStdString();
    EXPECT_TRUE(counts.warning.contains(c.label) || counts.warning.contains(rule.caption))
        << counts.warning.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fields, ItemImportRoadTest, ::testing::ValuesIn(itemImportCases()),
                         caseName);

} // namespace
