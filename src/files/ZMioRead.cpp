// The codec's reader: the records of a file walked by the format's layouts, checked as they
// are read, into the in-memory estimate or a sink.
#include "files/ZMio.h"

#include "core/FieldRules.h"
#include "core/Fixed.h"
#include "core/TableCatalog.h"
#include "core/myLib50.h"
#include "files/ZMioReading.h"
#include "files/ZMioRecord.h"
#include "platform/text/Cp932.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>

namespace zmio {

using namespace record;

namespace {

const QString kDamaged = DamagedFileMessage();

} // namespace

QString DamagedFileMessage()
{
    return QStringLiteral("ﾌｧｲﾙが壊れているため読み込めません。");
}

QString CutOffWarning(const QString &filePath, qsizetype strayBytes)
{
    return QStringLiteral("ﾌｧｲﾙの終わりが欠けているようです。\r\n%1\r\n最後の %2 "
                          "ﾊﾞｲﾄは読み込まれませんでした。")
        .arg(filePath)
        .arg(strayBytes);
}

const QList<std::pair<int, bool>> &NumberColumns(const RowSchema &schema)
{
    static QHash<const RowSchema *, QList<std::pair<int, bool>>> cache;
    auto it = cache.find(&schema);
    if (it == cache.end()) {
        QList<std::pair<int, bool>> columns;
        for (const FieldDef &f : catalogDef(schema.table()).fields) {
            const int c = schema.indexOf(f.name);
            if (c < 0)
                continue;
            switch (f.type) {
            case FieldType::Short:
            case FieldType::Integer:
            case FieldType::AutoInc:
                columns << std::pair {c, true};
                break;
            case FieldType::Float:
            case FieldType::Currency:
                columns << std::pair {c, false};
                break;
            default:
                break;
            }
        }
        it = cache.insert(&schema, columns);
    }
    return *it;
}

namespace {

// What the reader keeps of a column's values, resolved once per schema from the field's
// declared rule (FieldRule): every value read is checked against it without looking the field
// up again, and only a value outside it is written out for the warning.
struct ColumnRule {
    bool inCatalog = false;
    int width = 0; // a text field's bytes; 0 for other fields
    double fitsBelow = 0; // a figure of smaller magnitude fits the width with four decimals
    bool range = false;
    qint64 low = 0, high = 0; // in units of 1/10000
    qint64 step = 1; // units of the last decimal the field keeps
    DomainRounding rounding = DomainRounding::HalfUp;
    const FieldDomain *pieces = nullptr; // a range of several pieces: the rule that has them
    bool code = false; // one of `codes`
    bool zeroIsEmpty = false; // a file keeps an empty code (or number) as 0, which stays
    QList<qint64> codes;
    QList<QByteArray> textCodes;
    bool digitsOnly = false;
    QVariant fallback; // the field's default
    QByteArray fallbackText; // the same as a file's text
    // The kinds of value (a bit by FileValue::Kind) the field takes whatever they hold, and
    // whether a figure needs only to be one the program counts: what keptAsRead knows at once.
    quint32 takesAny = ~0u;
    bool countableFits = true;
    qint64 wholeLow = 0, wholeHigh = -1; // whole numbers between them fit
    qsizetype textFitsUpTo = -1; // texts of no more bytes fit
    const FieldDomain *domain = nullptr; // a number kept as text: what its texts must be
    bool said = false; // a text too wide for the field is said (not a path the program writes)
};

constexpr quint32 kindBit(FileValue::Kind kind)
{
    return 1u << kind;
}

// What columnRules sets from the rest of the rule.
void resolveAtOnce(ColumnRule &rule)
{
    const bool plainNumber = !rule.code && !rule.range;
    // A whole number of 32 bits writes at most 11 characters.
    const bool integerTextFits = rule.width == 0 || rule.width >= 11;
    rule.countableFits = plainNumber && rule.step == 1 && rule.width == 0;
    rule.takesAny = kindBit(FileValue::Unset) | kindBit(FileValue::Null) | kindBit(FileValue::Flag)
        | kindBit(FileValue::Bytes) | kindBit(FileValue::String);
    // A code of digits takes no sign.
    if (plainNumber && !rule.digitsOnly)
        rule.takesAny |= kindBit(FileValue::Integer);
    if (plainNumber && !rule.digitsOnly && integerTextFits)
        rule.takesAny |= kindBit(FileValue::IntegerText);
    if (!rule.digitsOnly && !rule.code && rule.width == 0)
        rule.takesAny |= kindBit(FileValue::Text);
    if (!rule.digitsOnly && !rule.code && !rule.domain)
        rule.textFitsUpTo = rule.width > 0 ? rule.width : std::numeric_limits<qsizetype>::max();
    if (!rule.code) {
        // Of a text of `width` characters at most, whatever its sign.
        qint64 digits = std::numeric_limits<qint32>::max();
        if (rule.width > 0 && rule.width < 11) {
            digits = 1;
            for (int w = 1; w < rule.width; ++w)
                digits *= 10;
            --digits;
        }
        rule.wholeLow = rule.digitsOnly ? 0 : -digits;
        rule.wholeHigh = digits;
        if (rule.range) {
            // The whole numbers n of low <= n * 10000 <= high.
            rule.wholeLow = std::max(
                rule.wholeLow, rule.low >= 0 ? (rule.low + 9999) / 10000 : -(-rule.low / 10000));
            rule.wholeHigh
                = std::min(rule.wholeHigh,
                           rule.high >= 0 ? rule.high / 10000 : -((-rule.high + 9999) / 10000));
        }
        // Of a range of pieces, the widest is taken at once; the rest is asked of the rule.
        if (rule.pieces) {
            qint64 low = 1, high = 0;
            for (const auto &[from, to] : rule.pieces->pieces)
                if (to - from > high - low)
                    std::tie(low, high) = std::pair {from, to};
            rule.wholeLow
                = std::max(rule.wholeLow, low >= 0 ? (low + 9999) / 10000 : -(-low / 10000));
            rule.wholeHigh
                = std::min(rule.wholeHigh, high >= 0 ? high / 10000 : -((-high + 9999) / 10000));
        }
    } else {
        // Of a list of whole numbers, the longest run of consecutive codes is taken at once.
        QList<qint64> codes = rule.codes;
        if (rule.zeroIsEmpty)
            codes << 0;
        std::sort(codes.begin(), codes.end());
        for (qsizetype i = 0; i < codes.size();) {
            qsizetype j = i;
            while (j + 1 < codes.size() && codes[j + 1] <= codes[j] + 1)
                ++j;
            if (codes[j] - codes[i] > rule.wholeHigh - rule.wholeLow) {
                rule.wholeLow = codes[i];
                rule.wholeHigh = codes[j];
            }
            i = j + 1;
        }
    }
}

// Whether a figure of `units` lies outside the field's range (a number whose 0 stands for none
// keeps it).
bool beyondRange(const ColumnRule &rule, qint64 units)
{
    if (!rule.range || (units == 0 && rule.zeroIsEmpty))
        return false;
    return rule.pieces ? !rule.pieces->inRange(units) : units < rule.low || units > rule.high;
}

// The rule of the column of a catalogued field; `range`: with the field's range, which its
// table's rule across a row may keep instead (a level row's prices).
ColumnRule columnRule(const FieldDef &f, const FieldDomain *domain, bool range)
{
    ColumnRule rule;
    rule.inCatalog = true;
    rule.width = f.type == FieldType::String ? f.size : 0;
    rule.fitsBelow = rule.width > 6 ? std::pow(10.0, rule.width - 6) : 0;
    if (domain) {
        rule.said = !domain->keepsWhatFits;
        rule.fallback = domain->fallback;
        rule.fallbackText = cp932::fromUnicode(domain->fallback.toString());
        rule.digitsOnly = domain->digitsOnly;
        switch (domain->kind) {
        case FieldDomain::Kind::Number:
            rule.range = range && domain->hasRange();
            rule.low = domain->low;
            rule.high = domain->high;
            rule.zeroIsEmpty = domain->zeroIsEmpty;
            if (!domain->pieces.isEmpty())
                rule.pieces = domain;
            for (int d = std::clamp(domain->decimals, 0, 4); d < 4; ++d)
                rule.step *= 10;
            rule.rounding = domain->rounding;
            if (rule.width > 0)
                rule.domain = domain;
            break;
        case FieldDomain::Kind::Code:
            rule.code = true;
            rule.zeroIsEmpty = domain->zeroIsEmpty;
            for (const FieldChoice &choice : domain->choices) {
                bool whole = false;
                const qint64 n = choice.code.toLongLong(&whole);
                if (whole)
                    rule.codes << n;
                rule.textCodes << cp932::fromUnicode(choice.code);
            }
            break;
        default:
            break;
        }
    }
    resolveAtOnce(rule);
    return rule;
}

// The rule across a row's fields of the schema's table, as the reader keeps it: the column
// that tells a row's kind and, for each column whose range the rule keeps, its rule with the
// range.
struct RowColumns {
    const RowDomain *rule = nullptr;
    int kind = -1;
    struct Column {
        int column;
        ColumnRule ranged; // on the rows the rule holds for
        ColumnRule unranged; // on the other rows
    };
    QList<Column> columns;
};

const RowColumns &rowColumns(const RowSchema &schema)
{
    // Node-based: a reference given out stays while other schemas are added.
    static std::unordered_map<const RowSchema *, RowColumns> cache;
    auto it = cache.find(&schema);
    if (it == cache.end()) {
        RowColumns row;
        const CatalogTable *table = findCatalogTable(schema.table());
        row.rule = table ? ::RowRule(table->def.fileName) : nullptr;
        if (row.rule) {
            row.kind = schema.indexOf(row.rule->kindField);
            for (const FieldDef &f : table->def.fields) {
                const int c = schema.indexOf(f.name);
                if (c < 0 || row.kind < 0 || !row.rule->governs(f.name))
                    continue;
                const FieldDomain *domain = ::FieldRule(table->def.fileName, f.name);
                row.columns << RowColumns::Column {c, columnRule(f, domain, true),
                                                   columnRule(f, domain, false)};
            }
        }
        if (row.columns.isEmpty())
            row = {};
        it = cache.emplace(&schema, std::move(row)).first;
    }
    return it->second;
}

const QList<ColumnRule> &columnRules(const RowSchema &schema)
{
    static QHash<const RowSchema *, QList<ColumnRule>> cache;
    auto it = cache.find(&schema);
    if (it == cache.end()) {
        QList<ColumnRule> rules(schema.size());
        if (const CatalogTable *table = findCatalogTable(schema.table())) {
            const RowColumns &row = rowColumns(schema);
            for (const FieldDef &f : table->def.fields) {
                const int c = schema.indexOf(f.name);
                if (c < 0)
                    continue;
                rules[c] = columnRule(f, ::FieldRule(table->def.fileName, f.name), true);
                // A field whose range the rule across the row keeps is brought once the row is
                // read (KeepRowInRule): here every value passes.
                if (std::any_of(row.columns.cbegin(), row.columns.cend(),
                                [c](const RowColumns::Column &r) { return r.column == c; }))
                    rules[c].takesAny = ~0u;
            }
        }
        it = cache.insert(&schema, rules);
    }
    return *it;
}

// The figure brought to the decimals the field keeps, as the field rounds.
qint64 toStep(qint64 units, const ColumnRule &rule)
{
    const qint64 mag = units < 0 ? -units : units;
    const qint64 rest = mag % rule.step;
    qint64 out = mag - rest;
    if (rest != 0
        && (rule.rounding == DomainRounding::Up
            || (rule.rounding == DomainRounding::HalfUp && rest * 2 >= rule.step)))
        out += rule.step;
    return units < 0 ? -out : out;
}

// A real as the warning shows the value read.
QString readText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return NumberText(x);
}

// The largest magnitude of a real that Fixed holds (2^63 / 10000 is 922337203685477.5807;
// a real of that size moves in steps of 1/8): its largest whole amount and half of one more.
constexpr double kCountableLimit = 922337203685477.5;

// A figure the program counts: finite and within the range of its amounts.
std::optional<Fixed> countable(double x)
{
    if (!(std::fabs(x) <= kCountableLimit))
        return std::nullopt;
    // The whole part counted apart: x * 10000 of a figure of 14 digits is no longer a whole
    // number a double holds exactly (99999999999999 would count as ...990016).
    const double whole = std::trunc(x);
    return Fixed::fromRaw(std::int64_t(whole) * Fixed::Scale
                          + std::int64_t(std::nearbyint((x - whole) * Fixed::Scale)));
}

// The characters of a whole number's text.
int wholeChars(qint64 n)
{
    int chars = n < 0 ? 2 : 1;
    for (quint64 m = n < 0 ? 0 - quint64(n) : quint64(n); m >= 10; m /= 10)
        ++chars;
    return chars;
}

// The characters of the figure's text as NumberText writes it, without making the text for
// the whole numbers most figures are.
int figureChars(double x)
{
    if (std::fabs(x) < 1e15 && x == std::trunc(x))
        return wholeChars(qint64(x));
    char buf[32];
    return NumberChars(x, buf);
}

// A code of the field's list, as a file's text.
bool listedText(const ColumnRule &rule, QByteArrayView text)
{
    return std::any_of(rule.textCodes.cbegin(), rule.textCodes.cend(),
                       [text](const QByteArray &code) { return QByteArrayView(code) == text; });
}

// True when keepInField would leave the value as it is, without formatting or looking
// anything up; only a value it fails goes through keepInField, which says what it changed.
// The two must agree on every value.
bool checkedAsRead(const FileValue &v, const ColumnRule &rule)
{
    if (!rule.inCatalog)
        return true;
    const int width = rule.width;
    switch (v.kind) {
    case FileValue::Integer:
    case FileValue::IntegerText: {
        if (rule.code)
            return (v.integer == 0 && rule.zeroIsEmpty) || rule.codes.contains(v.integer);
        if (rule.digitsOnly && v.integer < 0)
            return false;
        const qint64 units = qint64(v.integer) * 10000;
        if (beyondRange(rule, units))
            return false;
        return v.kind == FileValue::Integer || width == 0 || wholeChars(v.integer) <= width;
    }
    case FileValue::Real:
    case FileValue::RealText: {
        const std::optional<Fixed> figure = countable(v.real);
        if (!figure)
            return false;
        const qint64 units = figure->raw();
        if (rule.code)
            return (units == 0 && rule.zeroIsEmpty)
                || (units % 10000 == 0 && rule.codes.contains(units / 10000));
        if (beyondRange(rule, units))
            return false;
        if (rule.step > 1 && units % rule.step != 0)
            return false;
        if (width == 0 || (std::fabs(v.real) < rule.fitsBelow && figure->toDouble() == v.real))
            return true;
        return figureChars(v.real) <= width;
    }
    case FileValue::Text:
        // A number kept as text is checked against its rule by keepInField.
        return !rule.domain && (width == 0 || v.text.size() <= width)
            && !(rule.digitsOnly
                 && std::any_of(v.text.begin(), v.text.end(),
                                [](char c) { return c < '0' || c > '9'; }))
            && !(rule.code && !(rule.zeroIsEmpty && v.text == "0") && !listedText(rule, v.text));
    case FileValue::Days:
        return DaysInRange(v.real);
    default:
        return true;
    }
}

// The test every value read passes: most at once by their kind, the rest by checkedAsRead.
[[gnu::always_inline]] inline bool keptAsRead(const FileValue &v, const ColumnRule &rule)
{
    if (rule.takesAny & kindBit(v.kind))
        return true;
    switch (v.kind) {
    case FileValue::Integer:
    case FileValue::IntegerText:
        if (v.integer >= rule.wholeLow && v.integer <= rule.wholeHigh)
            return true;
        break;
    case FileValue::Real:
    case FileValue::RealText:
        if (rule.countableFits)
            return std::fabs(v.real) <= kCountableLimit;
        break;
    case FileValue::Text:
        if (v.text.size() <= rule.textFitsUpTo)
            return true;
        break;
    default:
        break;
    }
    return checkedAsRead(v, rule);
}

void keepInField(FileValue &v, const ColumnRule &rule, const RowSchema &schema, int column,
                 KeptValues *kept)
{
    if (!rule.inCatalog)
        return;
    const int width = rule.width;
    auto change = [&](const QString &read, const QString &to, bool figure) {
        if (kept)
            kept->add(schema, column, read, to, figure);
    };
    // The field's default in place of the value, said with what was read.
    auto fallBack = [&](const QString &read, bool figure) {
        if (rule.fallback.isNull() || rule.fallback.toString().isEmpty()) {
            change(read, {}, figure);
            v.kind = FileValue::Null;
            return;
        }
        change(read, rule.fallback.toString(), figure);
        switch (v.kind) {
        case FileValue::Integer:
        case FileValue::IntegerText:
            v.integer = rule.fallback.toInt();
            break;
        case FileValue::Real:
        case FileValue::RealText:
            v.real = rule.fallback.toDouble();
            break;
        default:
            v.kind = FileValue::Text;
            v.text = rule.fallbackText;
            break;
        }
    };
    switch (v.kind) {
    case FileValue::Integer:
    case FileValue::IntegerText:
        if (rule.code) {
            if (!(v.integer == 0 && rule.zeroIsEmpty) && !rule.codes.contains(v.integer))
                fallBack(QString::number(v.integer), false);
        } else if (rule.digitsOnly && v.integer < 0) {
            fallBack(QString::number(v.integer), false);
        } else if (beyondRange(rule, qint64(v.integer) * 10000)) {
            // A file keeps an empty number as 0: where the range leaves 0 out, it stays empty
            // (not a line's code, which a saved line always has).
            if (v.integer == 0 && !rule.pieces)
                v.kind = FileValue::Null;
            else
                fallBack(QString::number(v.integer), false);
        } else if (v.kind == FileValue::IntegerText && width > 0 && wholeChars(v.integer) > width) {
            change(QString::number(v.integer), {}, false);
            v.kind = FileValue::Null;
        }
        break;
    case FileValue::Real:
    case FileValue::RealText: {
        const std::optional<Fixed> figure = countable(v.real);
        if (!figure) {
            change(readText(v.real), QStringLiteral("0"), true);
            v.real = 0.0;
            break;
        }
        if (rule.code) {
            const qint64 units = figure->raw();
            if (!(units == 0 && rule.zeroIsEmpty)
                && (units % 10000 != 0 || !rule.codes.contains(units / 10000)))
                fallBack(NumberText(v.real), true);
            break;
        }
        if (rule.range || rule.step > 1) {
            // Within the field's range at the decimals it keeps, brought to those decimals as
            // a typed figure is, else the field's default.
            const qint64 units = figure->raw();
            const qint64 inStep = units % rule.step == 0 ? units : toStep(units, rule);
            if (beyondRange(rule, inStep)) {
                fallBack(NumberText(v.real), true);
                break;
            }
            if (inStep != units) {
                const QString read = NumberText(v.real);
                v.real = Fixed::fromRaw(inStep).toDouble();
                change(read, Fixed::fromRaw(inStep).toString(), true);
            }
        }
        // A figure of a magnitude that fits the width keeps its text within it only at the four
        // decimals the program keeps: a real of more decimals (a tiny one) writes them all.
        const bool fits
            = std::fabs(v.real) < rule.fitsBelow && countable(v.real)->toDouble() == v.real;
        if (width > 0 && !fits && figureChars(v.real) > width) {
            // Taken to the four decimals the program keeps without a word; fewer only
            // when those do not fit.
            const Fixed value = Fixed::fromDouble(v.real);
            const std::optional<QString> fitted = FitDecimalText(value, width, 4);
            if (!fitted || *fitted != value.toString())
                change(NumberText(v.real), fitted.value_or(QStringLiteral("0")), true);
            v.real = fitted ? Fixed::parse(*fitted).toDouble() : 0.0;
        }
        break;
    }
    case FileValue::Text:
        if (rule.domain) {
            // A number kept as text holds a number within its rule (or a text in its place,
            // a price-text line's), else the field's default: at the decimals the field keeps,
            // as a figure read is, and within its range only where the column keeps it (not on
            // a row of the other kind of a rule across the row).
            const QString read = cp932::toUnicode(v.text);
            FieldDomain domain = *rule.domain;
            domain.entryDecimals = domain.decimals;
            if (!rule.range) {
                domain.low = 1;
                domain.high = 0;
            }
            const dbdomain::Brought brought = dbdomain::bring(domain, QVariant(read));
            if (brought.changed) {
                QString to = brought.value.toString();
                bool number = false;
                double real = to.toDouble(&number);
                if (!number || to.size() > width) {
                    to = QString::fromLatin1(rule.fallbackText);
                    real = to.toDouble(&number);
                }
                change(read, to, true);
                if (to.isEmpty()) {
                    v.kind = FileValue::Null;
                } else if (number) {
                    v.kind = FileValue::Real;
                    v.real = real;
                } else {
                    v.text = rule.fallbackText;
                }
                break;
            }
        }
        // A text longer than its column keeps what the column holds of it, said where the
        // user knows the field.
        if (width > 0 && v.text.size() > width) {
            const QByteArrayView read = v.text;
            v.text = cp932::wholeChars(v.text.first(width));
            if (rule.said)
                change(cp932::toUnicode(read), cp932::toUnicode(v.text), false);
            if (v.text.isEmpty()) {
                v.kind = FileValue::Null;
                break;
            }
        }
        if ((rule.digitsOnly
             && std::any_of(v.text.begin(), v.text.end(),
                            [](char c) { return c < '0' || c > '9'; }))
            || (rule.code && !(rule.zeroIsEmpty && v.text == "0") && !listedText(rule, v.text)))
            fallBack(cp932::toUnicode(v.text), false);
        break;
    case FileValue::Days:
        if (!DaysInRange(v.real)) {
            change(readText(v.real), {}, false);
            v.kind = FileValue::Null;
        }
        break;
    default:
        break;
    }
}

} // namespace

void KeepInField(FileValue &v, const RowSchema &schema, int column, KeptValues *kept)
{
    const ColumnRule &rule = columnRules(schema).at(column);
    if (!keptAsRead(v, rule))
        keepInField(v, rule, schema, column, kept);
}

void KeepRowInRule(FileRow &row, KeptValues *kept)
{
    // A read gives rows of one schema after another: its rule is found once.
    static thread_local const RowSchema *lastSchema = nullptr;
    static thread_local const RowColumns *lastColumns = nullptr;
    if (&row.schema() != lastSchema) {
        lastColumns = &rowColumns(row.schema());
        lastSchema = &row.schema();
    }
    const RowColumns &columns = *lastColumns;
    if (!columns.rule)
        return;
    // The row's kind: a whole number, or a text of one.
    const FileValue &kind = row.at(columns.kind);
    bool holds = true;
    switch (kind.kind) {
    case FileValue::Integer:
    case FileValue::IntegerText:
        holds = columns.rule->holdsRange(kind.integer);
        break;
    case FileValue::Unset:
    case FileValue::Null:
        break;
    default:
        holds = columns.rule->holdsRange(kind.toVariant());
        break;
    }
    for (const RowColumns::Column &c : columns.columns) {
        const ColumnRule &rule = holds ? c.ranged : c.unranged;
        if (FileValue &v = row[c.column]; !keptAsRead(v, rule))
            keepInField(v, rule, row.schema(), c.column, kept);
    }
}

QString LinePlace(int kouNo, int gyoNo)
{
    return QStringLiteral("工事項目 %1, 行 %2").arg(kouNo).arg(gyoNo);
}

QString LevelPlace(int kouNo)
{
    return QStringLiteral("工事項目 %1").arg(kouNo);
}

void KeptValues::add(const RowSchema &schema, int column, const QString &read, const QString &kept,
                     bool figure)
{
    QString caption = EstimateFieldCaption(schema.table(), schema.field(column));
    if (const FieldDomain *rule = ::FieldRule(schema.table(), schema.field(column));
        caption.isEmpty() && rule)
        caption = rule->caption;
    if (caption.isEmpty()) // a field the user sees nowhere
        caption = &schema == &CoverSchema() ? QStringLiteral("表紙の数値")
            : &schema == &LevelSchema()     ? QStringLiteral("工事項目の数値")
                                            : QStringLiteral("明細の数値");
    add(caption, {}, read, kept, figure);
}

void KeptValues::add(const QString &caption, const QString &where, const QString &read,
                     const QString &kept, bool figure)
{
    entries_ << Entry {caption, read, kept.isEmpty() ? QStringLiteral("空欄") : kept, where};
    figures_ = figures_ || figure;
}

void KeptValues::place(qsizetype from, const QString &where)
{
    for (qsizetype i = from; i < entries_.size(); ++i)
        entries_[i].where = where;
}

QString KeptValues::warning() const
{
    if (entries_.isEmpty())
        return {};
    // A file of many such values names the first ones: the box stays on the screen.
    constexpr qsizetype kShown = 20;
    QStringList lines {QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。")};
    for (qsizetype i = 0; i < std::min(kShown, entries_.size()); ++i) {
        const Entry &e = entries_[i];
        lines << (e.where.isEmpty() ? QString() : e.where + QStringLiteral(" の")) + e.caption
                + QStringLiteral("：") + e.read + QStringLiteral(" → ") + e.kept;
    }
    if (entries_.size() > kShown)
        lines << QStringLiteral("ほか %1 件").arg(entries_.size() - kShown);
    if (figures_)
        lines << QStringLiteral("金額が合わないときは、再計算してください。");
    return lines.join(QStringLiteral("\r\n"));
}

void ZeroNullNumbers(FileRow &row)
{
    for (const auto &[column, whole] : NumberColumns(row.schema())) {
        FileValue &v = row[column];
        if (v.kind != FileValue::Unset)
            continue;
        if (whole) {
            v.kind = FileValue::Integer;
            v.integer = 0;
        } else {
            v.kind = FileValue::Real;
            v.real = 0.0;
        }
    }
}

void DecodeSlot(const RecordLayout &layout, int slot, const char *rec, FileRow &row,
                EstimateData *data, KeptValues *kept)
{
    const QList<FieldSlot> &fields = layout.fields();
    const QList<ColumnRule> &rules = columnRules(row.schema());
    FileValue other;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldSlot &fs = fields[i];
        if (fs.rules & (BackupOnly | WriteOnly))
            continue;
        const char *p = rec + fs.offset + slot * fs.width;
        char reversed[8];
        if ((fs.rules & Reversed) && fs.width <= int(sizeof reversed)) {
            std::reverse_copy(p, p + fs.width, reversed);
            p = reversed;
        }
        const bool onlyNonZero = fs.rules & SetIfNonZero;
        FileValue &v = fs.dest == Dest::Row ? row[layout.column(i)] : other;
        switch (fs.enc) {
        case Enc::Int8:
        case Enc::UInt8:
        case Enc::Int16:
        case Enc::UInt16:
        case Enc::Int32:
        case Enc::Int8Text:
        case Enc::UInt8Text:
        case Enc::Int16Text:
        case Enc::Int32Text: {
            qint32 n = 0;
            switch (fs.enc) {
            case Enc::Int8:
            case Enc::Int8Text:
                n = qint8(*p);
                break;
            case Enc::UInt8:
            case Enc::UInt8Text:
                n = quint8(*p);
                break;
            case Enc::Int16:
            case Enc::Int16Text:
                n = load<qint16>(p);
                break;
            case Enc::UInt16:
                n = load<quint16>(p);
                break;
            default:
                n = load<qint32>(p);
                break;
            }
            if (onlyNonZero && n == 0)
                continue;
            v.kind = fs.enc == Enc::Int8Text || fs.enc == Enc::UInt8Text || fs.enc == Enc::Int16Text
                    || fs.enc == Enc::Int32Text
                ? FileValue::IntegerText
                : FileValue::Integer;
            v.integer = n;
            break;
        }
        case Enc::MbfSingle:
        case Enc::MbfSingleText:
        case Enc::MbfDouble:
        case Enc::MbfDoubleText: {
            const bool single = fs.enc == Enc::MbfSingle || fs.enc == Enc::MbfSingleText;
            double x = single ? double(MbfSingleToIeee(p)) : MbfDoubleToIeee(p);
            // Four decimals, halves to even (an MBF real is finite, and so is its product).
            x = std::nearbyint(x * 10000) / 10000;
            if (onlyNonZero && x == 0)
                continue;
            v.kind = fs.enc == Enc::MbfSingle || fs.enc == Enc::MbfDouble ? FileValue::Real
                                                                          : FileValue::RealText;
            v.real = x;
            break;
        }
        case Enc::Real:
        case Enc::RealText:
        case Enc::DateTime: {
            double x = loadDouble(p);
            if ((fs.rules & FourDecimals) && std::fabs(x) < 1e14)
                x = std::nearbyint(x * 10000) / 10000; // halves to even
            // A time to the millisecond, as the tables keep it and a save writes it back.
            if (fs.enc == Enc::DateTime && DaysInRange(x))
                x = DaysToTheMillisecond(x);
            if (onlyNonZero && x == 0)
                continue;
            v.kind = fs.enc == Enc::Real  ? FileValue::Real
                : fs.enc == Enc::RealText ? FileValue::RealText
                                          : FileValue::Days;
            v.real = x;
            break;
        }
        case Enc::Flag:
            v.kind = FileValue::Flag;
            v.flag = *p != 0;
            break;
        case Enc::Text:
        case Enc::TextZ:
            // Earlier editions cut texts by bytes: half a character at the end goes.
            v.text = cp932::wholeChars(slotBytes(p, fs.width));
            v.kind = v.text.isEmpty() ? FileValue::Null : FileValue::Text;
            break;
        case Enc::FirstChar:
            v.text = cp932::wholeChars(QByteArrayView(p, 1));
            v.kind = !v.text.isEmpty() && *p != 0 ? FileValue::Text : FileValue::Null;
            break;
        }
        switch (fs.dest) {
        case Dest::Row:
            if (const ColumnRule &rule = rules[layout.column(i)]; !keptAsRead(v, rule))
                keepInField(v, rule, row.schema(), layout.column(i), kept);
            break;
        case Dest::TreeHidden:
            if (data)
                data->window.treeHidden = v.toVariant().toInt();
            break;
        case Dest::LayoutKind:
            if (data)
                data->window.layoutKind = v.toVariant().toInt();
            break;
        case Dest::MemoCaption1:
            if (data)
                data->window.memoCaption1 = v.toVariant().toString();
            break;
        case Dest::MemoCaption2:
            if (data)
                data->window.memoCaption2 = v.toVariant().toString();
            break;
        case Dest::FormatVersion:
            if (data)
                data->formatVersion = v.toVariant().toInt();
            break;
        }
    }
}

namespace {

quint32 lineKey(int kouNo, int gyoNo)
{
    return quint32(quint16(kouNo)) << 16 | quint16(gyoNo);
}

// The sink of a whole read: everything into the in-memory estimate.
class DataSink : public EstimateSink {
public:
    explicit DataSink(EstimateData &data) : d_(data) { }

    void line(const FileRow &line) override
    {
        static const int kouCol = LineSchema().indexOf(u"fKouNo");
        static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
        index_.insert(lineKey(line.toInt(kouCol), line.toInt(gyoCol)), int(d_.lines.size()));
        d_.lines << line.toRow();
    }
    void lineUrl(int kouNo, int gyoNo, const QVariant &url) override
    {
        static const int urlCol = LineSchema().indexOf(u"fURL");
        d_.lines[index_.value(lineKey(kouNo, gyoNo))].setAt(urlCol, url);
    }
    void level(const FileRow &level) override { d_.levels << level.toRow(); }
    void layout(EmbeddedLayout &&layout) override { d_.layouts << std::move(layout); }

private:
    EstimateData &d_;
    QHash<quint32, int> index_;
};

class Reader {
public:
    Reader(QByteArrayView bytes, const EstimateFormat &format, const ReadOptions &options,
           EstimateSink *sink)
        : bytes_(bytes), f_(format), o_(options), count_(bytes.size() / format.recordSize),
          all_(d_), sink_(sink ? *sink : all_)
    { }

    EstimateData run();
    // The messages the user is shown though the file was read.
    const QStringList &warnings() const { return warnings_; }
    const KeptValues &kept() const { return kept_; }
    // The file ended inside the layout files kept at its end (said in the warnings).
    bool cutShort() const { return cutShort_; }

private:
    const char *record(qsizetype i) const { return bytes_.data() + i * f_.recordSize; }
    [[noreturn]] void refuse(const QString &detail) const
    {
        throw Refusal {kDamaged + QStringLiteral("\r\n(ﾚｺｰﾄﾞ %1) ").arg(at_ + 1) + detail};
    }

    void decodeSlot(const RecordLayout &layout, int slot, const char *rec, FileRow &row);
    void readHeader(const RecordLayout &layout, const char *rec);
    void readHeader1(const char *rec);
    void readHeader2(const char *rec);
    void readHeader3(const char *rec);
    void readLine(const char *rec);
    void flushLine();
    void readLevels(const char *rec);
    void readGridColumns(const char *rec);
    void readWindowGridColumns(const char *rec);
    void endGridKind();
    void readMemo(const char *rec);
    void readLineUrls(const char *rec);
    void readChunk(const char *rec, bool afterLine);
    QByteArray collectChunks(const char *tag, qint32 size, qsizetype firstBytes);
    bool layoutCutAtTheEnd(qint32 size, qsizetype firstBytes);
    void checkLevelTree() const;
    void finishGridColumns();
    void finishMemoPages();

    QByteArrayView bytes_;
    const EstimateFormat &f_;
    const ReadOptions &o_;
    qsizetype count_;
    qsizetype at_ = 0;

    EstimateData d_;
    DataSink all_;
    EstimateSink &sink_;
    bool header1_ = false, header2_ = false, header3_ = false;
    QSet<quint32> lineKeys_; // (fKouNo, fGyoNo) of the lines read so far
    // The line read last, whose pictures and link may follow it, and the row the next
    // line is read into: a line is handed over only once the next one has passed.
    FileRow lineRows_[2] = {FileRow(LineSchema()), FileRow(LineSchema())};
    FileRow *pendingLine_ = nullptr;
    int nextLine_ = 0;
    FileRow levelRow_ {LevelSchema()};
    struct LevelLink {
        int kouNo, parent;
        bool inUse;
    };
    QList<LevelLink> levels_; // in file order
    QSet<int> levelNumbers_;
    int gridKind_ = 1, gridNext_ = 1;
    QMap<int, QList<EstimateRow>> gridKinds_;
    QMap<int, bool> gridReplaced_;
    QMap<int, QByteArray> memoBytes_;
    QStringList warnings_;
    KeptValues kept_;
    bool cutShort_ = false; // the file ended inside its kept layout files
};

void Reader::decodeSlot(const RecordLayout &layout, int slot, const char *rec, FileRow &row)
{
    DecodeSlot(layout, slot, rec, row, &d_, &kept_);
}

void Reader::readHeader(const RecordLayout &layout, const char *rec)
{
    FileRow row(CoverSchema());
    decodeSlot(layout, 0, rec, row);
    row.applyTo(d_.cover);
}

void Reader::readHeader1(const char *rec)
{
    if (header1_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞが重複しています。"));
    header1_ = true;
    d_.cover.setValue(u"fMisNo", o_.key);
    readHeader(f_.header1, rec);
}

void Reader::readHeader2(const char *rec)
{
    if (!header1_ || header3_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞの順序が正しくありません。"));
    if (header2_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞが重複しています。"));
    header2_ = true;
    readHeader(f_.header2, rec);
    // An order status of 0 is read as undecided.
    const int jyuKu = d_.cover.schema().indexOf(u"fJyuKu");
    if (d_.cover.at(jyuKu).toString() == QLatin1String("0"))
        d_.cover.setAt(jyuKu, QStringLiteral("1"));
}

void Reader::readHeader3(const char *rec)
{
    if (!header1_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞの順序が正しくありません。"));
    if (header3_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞが重複しています。"));
    header3_ = true;
    readHeader(f_.header3, rec);
    for (const QString &field : f_.coverZeroFields)
        d_.cover.setValue(field, 0.0);
    if (o_.mode == ReadMode::EstimateFile)
        d_.cover.setValue(u"fPass", o_.filePath.isEmpty() ? QVariant() : o_.filePath);
}

void Reader::readLine(const char *rec)
{
    static const int kouCol = LineSchema().indexOf(u"fKouNo");
    static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
    static const int hinCol = LineSchema().indexOf(u"fHinCD");
    static const int gyoKuCol = LineSchema().indexOf(u"fGyoKu");
    static const int sHinCol = LineSchema().indexOf(u"fSHin");
    static const int genCol = LineSchema().indexOf(u"fGen");
    static const int eGen2Col = LineSchema().indexOf(u"fEGen2");
    static const int misNoCol = LineSchema().indexOf(u"fMisNo");

    FileRow &row = lineRows_[nextLine_];
    row.clear();
    row[misNoCol].kind = FileValue::String;
    row[misNoCol].string = &o_.key;
    const qsizetype keptBefore = kept_.size();
    decodeSlot(f_.line, 0, rec, row);
    KeepRowInRule(row, &kept_);
    const int kouNo = row.toInt(kouCol);
    const int gyoNo = row.toInt(gyoCol);
    if (kept_.size() > keptBefore)
        kept_.place(keptBefore, LinePlace(kouNo, gyoNo));
    if (kouNo < 0 || kouNo > 999 || gyoNo < 1 || gyoNo > 999)
        refuse(QStringLiteral("明細の番号が正しくありません (工事項目 %1, 行 %2)。")
                   .arg(kouNo)
                   .arg(gyoNo));
    const quint32 key = lineKey(kouNo, gyoNo);
    if (lineKeys_.contains(key))
        refuse(QStringLiteral("明細が重複しています (工事項目 %1, 行 %2)。").arg(kouNo).arg(gyoNo));
    // The item code as a number; a code of no digits counts as 0.
    const FileValue &hin = row.at(hinCol);
    row[sHinCol].kind = FileValue::Integer;
    row[sHinCol].integer = hin.kind == FileValue::Integer || hin.kind == FileValue::IntegerText
        ? hin.integer
        : hin.toVariant().toString().toInt();
    // Tax lines carry no cost and no category amounts up to other 2.
    if (row.toInt(gyoKuCol) == 4) {
        for (int c = genCol; c <= eGen2Col; ++c) {
            row[c].kind = FileValue::Real;
            row[c].real = 0.0;
        }
    }
    if (f_.lineNullNumbersAsZero)
        ZeroNullNumbers(row);
    lineKeys_.insert(key);
    flushLine();
    pendingLine_ = &row;
    nextLine_ ^= 1;
}

void Reader::flushLine()
{
    if (pendingLine_) {
        sink_.line(*pendingLine_);
        pendingLine_ = nullptr;
    }
}

void Reader::readLevels(const char *rec)
{
    static const int kouCol = LevelSchema().indexOf(u"fKouNo");
    static const int misNoCol = LevelSchema().indexOf(u"fMisNo");
    static const int flagCol = LevelSchema().indexOf(u"fFLG");
    static const int parentCol = LevelSchema().indexOf(u"fOKouNo");
    const FieldSlot *kou = f_.level.find(u"fKouNo");
    for (int slot = 0; slot < f_.level.slotCount(); ++slot) {
        if (slot > 0 && load<qint16>(rec + kou->offset + slot * kou->width) == 0)
            break;
        FileRow &row = levelRow_;
        row.clear();
        row[misNoCol].kind = FileValue::String;
        row[misNoCol].string = &o_.key;
        const qsizetype keptBefore = kept_.size();
        decodeSlot(f_.level, slot, rec, row);
        const int kouNo = row.toInt(kouCol);
        if (kept_.size() > keptBefore)
            kept_.place(keptBefore, LevelPlace(kouNo));
        if (kouNo < 0 || kouNo > 999)
            refuse(QStringLiteral("工事項目の番号 %1 が正しくありません。").arg(kouNo));
        if (levelNumbers_.contains(kouNo))
            refuse(QStringLiteral("工事項目 %1 が重複しています。").arg(kouNo));
        levelNumbers_.insert(kouNo);
        levels_ << LevelLink {kouNo, row.toInt(parentCol), row.toInt(flagCol) == 1};
        if (f_.levelNullNumbersAsZero)
            ZeroNullNumbers(row);
        sink_.level(row);
    }
}

void Reader::readGridColumns(const char *rec)
{
    static const int misNoCol = GridSchema().indexOf(u"fMisNo");
    static const int kindCol = GridSchema().indexOf(u"fPHyo");
    static const int noCol = GridSchema().indexOf(u"fNo");
    static const int nameCol = GridSchema().indexOf(u"fFldName");
    static const int readCol = GridSchema().indexOf(u"fRead");

    // The current kind and the next column number run on across the file's records; a
    // kind change ends the columns of the kind before it.
    FileRow slotValues(GridSchema());
    for (int slot = 0; slot < f_.grid.slotCount(); ++slot) {
        slotValues.clear();
        decodeSlot(f_.grid, slot, rec, slotValues);
        EstimateRow row = slotValues.toRow();
        if (row.at(nameCol).isNull())
            break;
        const int kind = row.at(kindCol).toInt();
        if (kind != gridKind_) {
            endGridKind();
            gridKind_ = kind;
            gridNext_ = 1;
        }
        row.setAt(misNoCol, o_.key);
        row.setAt(noCol, gridNext_);
        if (row.at(nameCol).toString() == QLatin1String("fKin"))
            row.setAt(readCol, false);
        QList<EstimateRow> &columns = gridKinds_[gridKind_];
        if (columns.size() >= gridNext_)
            columns[gridNext_ - 1] = std::move(row);
        else
            columns << std::move(row);
        ++gridNext_;
    }
    endGridKind();
}

// Columns of the window's line grid: their positions run on across the file's records.
void Reader::readWindowGridColumns(const char *rec)
{
    static const int nameCol = GridSchema().indexOf(u"fFldName");
    static const int widthCol = GridSchema().indexOf(u"fWidth");
    static const int readCol = GridSchema().indexOf(u"fRead");
    static const int alignCol = GridSchema().indexOf(u"fTAlign");
    FileRow slotValues(GridSchema());
    for (int slot = 0; slot < f_.grid.slotCount(); ++slot) {
        slotValues.clear();
        decodeSlot(f_.grid, slot, rec, slotValues);
        const QString name = slotValues.at(nameCol).toVariant().toString();
        if (name.isEmpty())
            break;
        if (!d_.window.lineGridColumns)
            d_.window.lineGridColumns.emplace();
        LineGridColumn c;
        c.fieldName = name;
        c.width = slotValues.toInt(widthCol);
        c.readOnly = slotValues.at(readCol).flag && name != QLatin1String("fKin");
        c.titleAlignment = slotValues.toInt(alignCol);
        *d_.window.lineGridColumns << c;
    }
}

// The columns of the current kind end before the next column number.
void Reader::endGridKind()
{
    QList<EstimateRow> &columns = gridKinds_[gridKind_];
    columns.remove(gridNext_ - 1, columns.size() - (gridNext_ - 1));
    gridReplaced_[gridKind_] = true;
}

void Reader::readMemo(const char *rec)
{
    const MemoLayout &m = f_.memo;
    const int page = m.pageOffset < 0 ? 0 : qint8(rec[m.pageOffset]);
    // The window has two pages and a file holds those two: a record of any other page is none
    // of the memo's (a save would not write it back).
    if (page != 0 && page != 1)
        return;
    memoBytes_[page].append(
        slotBytes(rec + m.textOffset, std::min(m.readMaxBytes, f_.recordSize - m.textOffset)));
}

void Reader::readLineUrls(const char *rec)
{
    static const int urlCol = LineSchema().indexOf(u"fURL");
    static const int kouCol = LineSchema().indexOf(u"fKouNo");
    static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
    FileRow entry(LineUrlSchema());
    for (int slot = 0; slot < f_.url.slotCount(); ++slot) {
        decodeSlot(f_.url, slot, rec, entry);
        FileValue value = entry.at(3);
        if (value.kind == FileValue::Unset || value.kind == FileValue::Null)
            break;
        // The entry names the field it fills; a link may fill nothing but fURL.
        if (entry.at(2).toVariant().toString() != QLatin1String("fURL"))
            continue;
        const int kouNo = entry.toInt(0), gyoNo = entry.toInt(1);
        // The entry's slot is a byte wider than the field: what it holds is kept as the line's
        // own fields are.
        const qsizetype keptBefore = kept_.size();
        KeepInField(value, LineSchema(), urlCol, &kept_);
        if (kept_.size() > keptBefore)
            kept_.place(keptBefore, LinePlace(kouNo, gyoNo));
        if (pendingLine_
            && lineKey(pendingLine_->toInt(kouCol), pendingLine_->toInt(gyoCol))
                == lineKey(kouNo, gyoNo))
            (*pendingLine_)[urlCol] = value;
        else if (lineKeys_.contains(lineKey(kouNo, gyoNo)))
            sink_.lineUrl(kouNo, gyoNo, value.toVariant());
    }
}

// Gathers an object of `size` bytes from the chunk at at_ and the chunks after it, the
// first chunk giving `firstBytes` of them from the end of its payload.
QByteArray Reader::collectChunks(const char *tag, qint32 size, qsizetype firstBytes)
{
    const ChunkLayout &c = f_.chunk;
    const qsizetype rest = std::max<qsizetype>(0, size - firstBytes);
    const qsizetype chunks = 1 + (rest + c.payloadBytes - 1) / c.payloadBytes;
    if (chunks > count_ - at_)
        refuse(QStringLiteral("ﾃﾞｰﾀの途中でﾌｧｲﾙが終わっています。"));
    QByteArray data;
    data.reserve(size);
    data.append(record(at_) + c.payloadOffset + c.payloadBytes - firstBytes,
                std::min<qsizetype>(size, firstBytes));
    for (qsizetype k = 1; k < chunks; ++k) {
        const char *next = record(at_ + k);
        if (quint8(next[0]) != rtChunk || slotBytes(next + c.tagOffset, c.tagWidth) != tag
            || load<qint32>(next + c.sizeOffset) != size) {
            at_ += k;
            refuse(QStringLiteral("ﾃﾞｰﾀの続きがありません。"));
        }
        data.append(next + c.payloadOffset,
                    std::min<qsizetype>(c.payloadBytes, size - data.size()));
    }
    at_ += chunks - 1;
    return data;
}

// The layout files kept with an estimate come last, and an estimate is whole without
// them: a file that ends inside them (a copy cut short) is read as far as the estimate
// goes and says so. True when the chunks of the layout at at_ run to the file's end and
// stop short of it; the read then ends there.
bool Reader::layoutCutAtTheEnd(qint32 size, qsizetype firstBytes)
{
    const ChunkLayout &c = f_.chunk;
    const qsizetype rest = std::max<qsizetype>(0, size - firstBytes);
    const qsizetype chunks = 1 + (rest + c.payloadBytes - 1) / c.payloadBytes;
    if (chunks <= count_ - at_)
        return false;
    for (qsizetype k = at_ + 1; k < count_; ++k) {
        const char *next = record(k);
        if (quint8(next[0]) != rtChunk || slotBytes(next + c.tagOffset, c.tagWidth) != "rep")
            return false;
    }
    const qsizetype lost = bytes_.size() - at_ * f_.recordSize;
    warnings_ << CutOffWarning(o_.filePath, lost);
    cutShort_ = true;
    at_ = count_;
    return true;
}

void Reader::readChunk(const char *rec, bool afterLine)
{
    static const int imageCol = LineSchema().indexOf(u"fImage");
    const ChunkLayout &c = f_.chunk;
    const QByteArrayView tag = slotBytes(rec + c.tagOffset, c.tagWidth);
    const qint32 size = load<qint32>(rec + c.sizeOffset);
    if (tag == "jpg") {
        if (!afterLine)
            refuse(QStringLiteral("画像が明細の直後にありません。"));
        if (size <= 0)
            refuse(QStringLiteral("画像の大きさが正しくありません。"));
        FileValue &image = (*pendingLine_)[imageCol];
        image.kind = FileValue::Bytes;
        image.bytes = collectChunks("jpg", size, c.payloadBytes);
    } else if (tag == "rep") {
        const int nameBytes = quint8(rec[c.payloadOffset]);
        if (size <= 0)
            refuse(QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙの大きさが正しくありません。"));
        if (layoutCutAtTheEnd(size, c.payloadBytes - 1 - nameBytes))
            return;
        const QString name = cp932::toUnicode(QByteArrayView(rec + c.payloadOffset + 1, nameBytes));
        sink_.layout({name, collectChunks("rep", size, c.payloadBytes - 1 - nameBytes)});
    }
}

// Every walk over the levels follows parents up to level 0: a parent of a level in use
// must exist (1000 marks a detached level) and no chain may come back on itself.
void Reader::checkLevelTree() const
{
    // Files before version 6 mark a detached level by the parent 999, which the open routine
    // turns into 1000; the tree is checked as it will be then.
    const bool detached999 = d_.formatVersion < 600;
    QHash<int, int> parent;
    for (const LevelLink &l : levels_)
        parent.insert(l.kouNo, detached999 && l.parent == 999 ? 1000 : l.parent);
    for (const LevelLink &l : levels_) {
        const int p = parent.value(l.kouNo);
        if (l.kouNo != 0 && l.inUse && p != 1000 && !parent.contains(p))
            throw Refusal {kDamaged
                           + QStringLiteral("\r\n工事項目 %1 の親 %2 がありません。")
                                 .arg(l.kouNo)
                                 .arg(l.parent)};
    }
    enum { Unseen, OnPath, Done };
    QHash<int, int> state;
    for (const LevelLink &l : levels_) {
        QList<int> path;
        int k = l.kouNo;
        while (k != 0 && parent.contains(k) && state.value(k, Unseen) != Done) {
            if (state.value(k, Unseen) == OnPath)
                throw Refusal {
                    kDamaged
                    + QStringLiteral("\r\n工事項目 %1 の親子関係が循環しています。").arg(k)};
            state[k] = OnPath;
            path << k;
            k = parent.value(k);
        }
        for (int p : path)
            state[p] = Done;
    }
}

void Reader::finishGridColumns()
{
    for (auto it = gridKinds_.cbegin(); it != gridKinds_.cend(); ++it)
        d_.gridColumns << it.value();
    for (auto it = gridReplaced_.cbegin(); it != gridReplaced_.cend(); ++it)
        d_.gridKindsReplaced << it.key();
}

void Reader::finishMemoPages()
{
    for (auto it = memoBytes_.cbegin(); it != memoBytes_.cend(); ++it) {
        EstimateRow row(MemoSchema());
        row.setAt(0, o_.key);
        row.setAt(1, it.key());
        if (!it.value().isEmpty())
            row.setAt(2, cp932::toUnicode(cp932::wholeChars(it.value())));
        d_.memoPages << std::move(row);
    }
}

EstimateData Reader::run()
{
    const bool snapshot = o_.mode == ReadMode::UndoSnapshot;
    header1_ = snapshot;
    bool afterLine = false;
    for (at_ = 0; at_ < count_; ++at_) {
        const char *rec = record(at_);
        const quint8 type = quint8(rec[0]);
        const bool previousWasLine = afterLine;
        afterLine = false;
        if (type > f_.maxRecordType)
            continue;
        if (type > rtHeader3 && !header3_)
            refuse(QStringLiteral("表紙より前に明細などのﾚｺｰﾄﾞがあります。"));
        switch (type) {
        case rtHeader1:
            if (!snapshot)
                readHeader1(rec);
            break;
        case rtHeader2:
            readHeader2(rec);
            break;
        case rtHeader3:
            readHeader3(rec);
            break;
        case rtLine:
            readLine(rec);
            afterLine = true;
            break;
        case rtLevel:
            readLevels(rec);
            break;
        case rtGridColumns:
            // Only estimate windows (and the amount setting's copy) keep grid layouts.
            if (!snapshot && o_.key.startsWith(QLatin1String("FrmMis"))) {
                if (f_.gridFromWindow)
                    readWindowGridColumns(rec);
                else
                    readGridColumns(rec);
            }
            break;
        case rtMemo:
            if (!snapshot)
                readMemo(rec);
            break;
        case rtLineUrl:
            readLineUrls(rec);
            break;
        case rtChunk:
            readChunk(rec, previousWasLine);
            break;
        }
    }
    flushLine();
    if (!header3_)
        throw Refusal {kDamaged + QStringLiteral("\r\n見積書の表紙がありません。")};
    // A file of another format under this one's extension would be read as garbage, and
    // the open routine repairs by the version: a version of another format is refused.
    if (!VersionBelongsToFormat(d_.formatVersion, f_))
        throw Refusal {QStringLiteral("選択したｻﾞﾑﾘｵのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは"
                                      "使用できません。\r\n(ﾌｧｲﾙのﾊﾞｰｼﾞｮﾝ: %1)")
                           .arg(d_.formatVersion)};
    checkLevelTree();
    finishGridColumns();
    finishMemoPages();
    if (const QString kept = kept_.warning(); !kept.isEmpty())
        warnings_.prepend(kept);
    return std::move(d_);
}

} // namespace

ReadResult ReadEstimateBytes(QByteArrayView bytes, const EstimateFormat &format,
                             const ReadOptions &options)
{
    return ReadEstimateBytes(bytes, format, options, nullptr);
}

ReadResult ReadEstimateBytes(QByteArrayView bytes, const EstimateFormat &format,
                             const ReadOptions &options, EstimateSink *sink)
{
    ReadResult r;
    if (bytes.size() < format.recordSize) {
        r.status = ReadResult::Empty;
        return r;
    }
    bool cutShort = false;
    try {
        Reader reader(bytes, format, options, sink);
        r.data = reader.run();
        r.warnings = reader.warnings();
        r.kept = reader.kept();
        cutShort = reader.cutShort();
        r.status = ReadResult::Read;
    } catch (const Refusal &refusal) {
        r.status = ReadResult::Refused;
        r.message = refusal.message;
        return r;
    }
    // The format reads whole records only; bytes after the last one say the file was cut
    // off (a copy that stopped short), and the user hears of it before working on it.
    if (const qsizetype stray = bytes.size() % format.recordSize; stray > 0 && !cutShort)
        r.warnings << CutOffWarning(options.filePath, stray);
    r.cutOff = cutShort || bytes.size() % format.recordSize > 0;
    return r;
}

bool ReadsAsWholeEstimate(QByteArrayView bytes, const EstimateFormat &format)
{
    const ReadResult read = ReadEstimateBytes(bytes, format, {});
    return read.status == ReadResult::Read && !read.cutOff;
}

} // namespace zmio
