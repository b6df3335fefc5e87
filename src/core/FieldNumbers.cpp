/*
 * Converts between table fields and Fixed or int. Reading takes two routes: the strict one lets
 * NumberError through to the caller, while the lenient one turns a text it cannot read into a
 * fallback or 0. Both branch on whether the field holds text. The writers meet in putText, which
 * refuses a text wider than the field, and the rest handles the state of a record or cursor around
 * such work.
 */
#include "core/FieldNumbers.h"

#include "core/myLib50.h"

#include <climits>
#include <cmath>
#include <utility>

namespace engine {

Fixed textNum(const QString &text)
{
    // Trimming serves only the test for emptiness; the parser receives the text as it stands, with
    // its blanks and separators, unlike in fixedOfText.
    if (text.trimmed().isEmpty())
        return Fixed();
    return Fixed::parse(text);
}

Fixed realNum(const Field &field)
{
    return field.IsNull() ? Fixed() : Fixed::fromDouble(field.AsFloat());
}

Fixed num(const Field &field)
{
    return field.IsText() ? textNum(field.AsString()) : realNum(field);
}

int wholeNum(const QString &text)
{
    // Going through Fixed lets a text such as 12.0 pass as 12, while 12.5 leaves a remainder and
    // throws. The bounds are those of a 16-bit integer, so 32768 throws too.
    const Fixed value = textNum(text);
    if (value.raw() % Fixed::Scale != 0 || value.raw() / Fixed::Scale > 32767
        || value.raw() / Fixed::Scale < -32768)
        throw NumberError::notANumber(text);
    return int(value.raw() / Fixed::Scale);
}

int wholeNum(const Field &field)
{
    return field.IsText() ? wholeNum(field.AsString()) : wholeNum(num(field).toString());
}

int lineCode(const QString &text)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    return ok ? code : 0;
}

namespace {

int intOfText(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

Fixed fixedOfText(const QString &text)
{
    try {
        // Separators are dropped wherever they stand: 1,234.5 reads as 1234.5.
        return Fixed::parse(text.trimmed().remove(u','));
    } catch (const NumberError &) {
        return Fixed();
    }
}

} // namespace

int intOf(const Field &field, int fallback)
{
    if (field.IsNull())
        return fallback;
    if (!field.IsText())
        return field.AsInteger();
    return intOfText(field.AsString(), fallback);
}

Fixed fixedOf(const Field &field)
{
    if (field.IsNull())
        return Fixed();
    if (field.IsText())
        return fixedOfText(field.AsString());
    // The currency value is taken as the raw count of Fixed, so it must have the same scale; no
    // double comes between.
    return Fixed::fromRaw(field.AsCurrency());
}

int intOf(const QVariant &value, int fallback)
{
    if (value.isNull())
        return fallback;
    if (value.typeId() == QMetaType::QString)
        return intOfText(value.toString(), fallback);
    bool ok = false;
    // With the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. NaN fails both comparisons below and so gives the fallback.
    const double number = std::nearbyint(value.toDouble(&ok));
    return ok && number >= INT_MIN && number <= INT_MAX ? int(number) : fallback;
}

Fixed fixedOf(const QVariant &value)
{
    if (value.isNull())
        return Fixed();
    if (value.typeId() == QMetaType::QString)
        return fixedOfText(value.toString());
    bool ok = false;
    const double number = value.toDouble(&ok);
    try {
        return ok ? Fixed::fromDouble(number) : Fixed();
    } catch (const NumberError &) {
        return Fixed();
    }
}

namespace {

void putText(Field &field, const QString &text)
{
    // Number texts are ASCII: characters are bytes. The field is named; a command or the
    // roll-up that knows the line or level names it too (ComputedAt, RefuseTotalOverflow).
    if (field.Size() > 0 && text.size() > field.Size())
        throw NumberError(NumberError::Kind::Overflow,
                          field.MessageSubject() + QStringLiteral(" : ")
                              + NumberError::overflow().message());
    field.SetAsString(text);
}

} // namespace

void put(Field &field, Fixed value)
{
    if (field.IsText())
        putText(field, value.toString());
    else
        field.SetAsFloat(value.toDouble());
}

void putFourDecimals(Field &field, Fixed value)
{
    const std::int64_t raw = value.raw();
    // The size is negated as unsigned because the lowest int64 has no positive counterpart. The
    // sign is written apart, since -0.5 has a whole part of 0 and would lose it; it becomes
    // -0.5000.
    const std::uint64_t size = raw < 0 ? 0 - std::uint64_t(raw) : std::uint64_t(raw);
    const QString text = QStringLiteral("%1%2.%3")
                             .arg(raw < 0 ? QStringLiteral("-") : QString())
                             .arg(size / Fixed::Scale)
                             .arg(size % Fixed::Scale, 4, 10, QLatin1Char('0'));
    // In a field five wide, 123.5000 does not fit and 123.5 is written instead; putText throws if
    // even that is too long.
    if (field.Size() > 0 && text.size() > field.Size())
        putText(field, value.toString());
    else
        field.SetAsString(text);
}

bool putIfDifferent(Field &field, Fixed value)
{
    // A null field is written even when the value is 0, because num would read both as equal.
    // Comparing numbers leaves a stored 1.50 alone when the value is 1.5.
    if (!field.IsNull() && num(field) == value)
        return false;
    put(field, value);
    return true;
}

void postIfModified(DataSet &dataSet)
{
    if (dataSet.Modified())
        dataSet.Post();
    else
        dataSet.Cancel();
}

void zeroNullNumbers(DataSet &record)
{
    for (int i = 0; i < record.FieldCount(); ++i) {
        Field &field = record.Fields(i);
        if (field.Kind() != FieldKind::Data || !field.IsNull() || field.ReadOnly()
            || !isNumberType(field.DataType()))
            continue;
        // Two zero limits mean that no range is set, so only a real range that leaves out 0 skips
        // the field.
        if ((field.MinValue() != 0 || field.MaxValue() != 0)
            && (field.MinValue() > 0 || field.MaxValue() < 0))
            continue;
        // A field whose rule leaves out 0 (a tax rate of 1 to 100) takes its rule's default.
        QVariant zero(qint64(0));
        if (!field.DomainRefusal(zero).isEmpty()) {
            zero = field.Domain()->fallback;
            if (!zero.isValid() || zero.isNull() || !field.DomainRefusal(zero).isEmpty())
                continue;
        }
        // The handler is moved out for this one assignment and must go back on both paths, or the
        // field would stay without validation after an error.
        auto validate = std::exchange(field.OnValidate, nullptr);
        try {
            field.SetValue(zero);
        } catch (...) {
            field.OnValidate = std::move(validate);
            throw;
        }
        field.OnValidate = std::move(validate);
    }
}

// The bookmark is taken before the index name is cleared, as that switch may move the cursor.
CursorKeeper::CursorKeeper(Table &table) : table_(table), index_(table.IndexName())
{
    if (table_.Active() && !table_.IsEmpty())
        bookmark_ = table_.GetBookmark();
    if (!index_.isEmpty())
        table_.SetIndexName(QString());
}

CursorKeeper::~CursorKeeper()
{
    try {
        // Range, index and position are restored in this order: the kept record may lie outside a
        // range set meanwhile, and the position has to be found under the original index. A
        // bookmark that is no longer valid is passed over.
        if (table_.Active())
            table_.CancelRange();
        if (!index_.isEmpty())
            table_.SetIndexName(index_);
        // An exception must not leave a destructor, so a failed restore ends quietly and the
        // cursor stays where it got to.
        if (table_.Active() && !bookmark_.IsNull() && table_.BookmarkValid(bookmark_))
            table_.GotoBookmark(bookmark_);
    } catch (...) {
        // As in TableUse.
    }
}

} // namespace engine
