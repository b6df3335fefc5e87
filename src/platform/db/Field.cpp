/*
 * Moves a field's value between the form a row stores and the forms callers use. convert() yields
 * qint64 for whole numbers and booleans, double for reals and for dates counted in days, QString,
 * QByteArray, and an invalid QVariant for empty. Writes go through assign(): the data set's state
 * picks the buffer, convert() shapes the value, the declared rule and OnValidate may refuse it,
 * and then the data set is told. Reads try peek() where that saves work and otherwise raw(), and
 * the getters also convert a stored value whose type differs from the one asked for.
 */
#include "Field.h"

#include "Connection.h"
#include "DataSet.h"
#include "DbError.h"
#include "Vocabulary.h"
#include "platform/text/NumberFormat.h"

#include "platform/text/Cp932.h"
#include "platform/text/SystemText.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Day 0 of the stored dates, so 1900-01-01 is day 2. A time without a date is placed on this day,
// which leaves just the fraction.
const QDate kDayZero(1899, 12, 30);

// The system's general form of a real number (15 digits, "1E20").
QString numberText(double value)
{
    return fmt::floatToStr(value);
}

// Decimal text to value × 10000, the fifth decimal and beyond rounded half to even.
bool parseFixed(QStringView text, qint64 &out)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return false;
    qint64 whole = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool seenPoint = false, seenDigit = false, roundUp = false, sticky = false;
    // guard is the fifth decimal, -1 until one is read. sticky records a later digit other than
    // zero, which makes a guard of 5 more than half.
    int guard = -1;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (seenPoint)
                return false;
            seenPoint = true;
            continue;
        }
        // isDigit() also accepts the digits of other scripts, such as full-width ones; the upper
        // bound keeps to 0 to 9 so that the subtraction below gives the digit.
        if (!c.isDigit() || c.unicode() > '9')
            return false;
        seenDigit = true;
        const int d = c.unicode() - '0';
        if (!seenPoint) {
            // Keeps whole small enough that one more digit cannot overflow it. It may still end
            // slightly above the largest amount, which the checked multiplication below catches.
            if (whole > (std::numeric_limits<qint64>::max() / 10 - 9) / 10000)
                return false;
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (guard < 0) {
            guard = d;
        } else if (d != 0) {
            sticky = true;
        }
    }
    if (!seenDigit)
        return false;
    // Brings the decimals to ten-thousandths: "1.5" has frac 5 after one digit, which becomes
    // 5000.
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    // Beyond the amounts the program counts (922337203685477.5807): no value.
    qint64 value = 0;
    if (__builtin_mul_overflow(whole, qint64(10000), &value)
        || __builtin_add_overflow(value, frac, &value))
        return false;
    // Half goes to the even neighbour: 12.34565 gives 123456 with guard 5 and stays, 12.34575
    // gives 123457 and becomes 123458, and 12.345651 has sticky set and goes up.
    if (guard > 5 || (guard == 5 && (sticky || (value & 1))))
        roundUp = true;
    if (roundUp && __builtin_add_overflow(value, qint64(1), &value))
        return false;
    // The sign is applied after rounding the magnitude, so a number and its negative round alike.
    // -922337203685477.5808 would fit in a qint64, but its magnitude does not, and it has been
    // refused above.
    out = negative ? -value : value;
    return true;
}

// A real as typed: digits, sign, point and exponent only (no grouping). A plain decimal of up
// to 15 digits is exact as a quotient of two doubles, which IEEE division rounds as the
// decimal would be; every other form goes through the locale's conversion.
double parseReal(const QString &text, bool *ok)
{
    // Seventeen characters leave room for fifteen digits, a sign and a point, and even seventeen
    // digits fit in the qint64 that gathers them.
    if (const qsizetype n = text.size(); n > 0 && n <= 17) {
        qsizetype i = text[0] == u'-' || text[0] == u'+' ? 1 : 0;
        const bool negative = text[0] == u'-';
        qint64 digits = 0;
        int count = 0, decimals = 0;
        bool point = false, plain = i < n;
        for (; i < n && plain; ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'.' && !point) {
                point = true;
            } else if (c >= u'0' && c <= u'9') {
                digits = digits * 10 + (c - u'0');
                ++count;
                if (point)
                    ++decimals;
            } else {
                plain = false;
            }
        }
        // "12.50" gives digits 1250 and decimals 2, so 1250 / 100 = 12.5. decimals cannot exceed
        // count, so the limit of 15 also keeps the index inside the table.
        if (plain && count > 0 && count <= 15) {
            static constexpr double tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double value = double(digits) / tens[decimals];
            *ok = true;
            return negative ? -value : value;
        }
    }
    // The C locale reads the point as the decimal mark whatever the user's settings are, and a
    // comma between thousands makes the text invalid.
    static const QLocale plain = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    return plain.toDouble(text.trimmed(), ok);
}

// Upper and lower case count alike. An unknown word returns false and leaves out as it was, so the
// caller can raise its own error.
bool parseBool(const QString &text, bool &out)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes")
        || t == QLatin1String("y") || t == QLatin1String("1")) {
        out = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("no")
        || t == QLatin1String("n") || t == QLatin1String("0")) {
        out = false;
        return true;
    }
    return false;
}

// Tries the date forms in turn and then the forms of a time alone. The whole text has to match a
// form; if none does, the result is an invalid QDateTime, which convert() and AsDateTime() turn
// into an error.
QDateTime parseDateTime(const QString &text)
{
    static const char *const formats[] = {
        "yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d",       "yyyy-M-d H:m:s",
        "yyyy-M-d H:m",   "yyyy-M-d",     "yyyy-M-dTH:m:s",
    };
    const QString t = text.trimmed();
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    for (const char *f : {"H:m:s", "H:m"}) {
        const QTime time = QTime::fromString(t, QLatin1String(f));
        // On day zero the date adds nothing: "6:00" becomes 0.25 days.
        if (time.isValid())
            return QDateTime(kDayZero, time);
    }
    return {};
}

bool isIntegerType(FieldType type)
{
    return type == FieldType::Short || type == FieldType::Integer || type == FieldType::AutoInc;
}

bool isBlobType(FieldType type)
{
    return type == FieldType::Blob || type == FieldType::Graphic;
}

} // namespace

// The whole part counts days from day zero and the fraction is the time of day: 1900-01-01 12:00
// is 2.5.
double DateTimeToDays(const QDateTime &value)
{
    return double(kDayZero.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    // A local time takes a look-up of the zone's offset to build; the rows of an estimate
    // mostly carry the same day.
    thread_local double lastDays = std::numeric_limits<double>::quiet_NaN();
    thread_local QDateTime last;
    // lastDays starts as NaN, which equals nothing, so the first call in a thread goes on to build
    // a value.
    if (days == lastDays)
        return last;
    // Rounding down keeps the time of day positive before day zero: -0.75 is day -1 plus 0.25,
    // that is 1899-12-29 06:00, the same split DateTimeToDays() makes.
    const double whole = std::floor(days);
    qint64 ms = qRound64((days - whole) * 86400000.0);
    QDate date = kDayZero.addDays(qint64(whole));
    // Rounding to milliseconds can reach a full day, which QTime cannot hold: 0.999999999 days
    // rounds to 86400000 ms and becomes midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    last = QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
    lastDays = days;
    return last;
}

// The data set is held as a plain pointer and not owned; it has to outlive the field, since reads,
// writes and errors go through it.
Field::Field(DataSet &owner, const QString &name, FieldType type, int size, FieldKind kind)
    : owner_(&owner), name_(name), type_(type), size_(size), kind_(kind)
{ }

bool Field::IsNumeric() const
{
    return isIntegerType(type_) || type_ == FieldType::Float || type_ == FieldType::Currency;
}

bool Field::IsText() const
{
    return isTextType(type_);
}

// The widths by type fit the longest values: -32768 takes 6 characters, -2147483648 takes 11 and
// False takes 5.
int Field::DisplayWidth() const
{
    if (displayWidth_ > 0)
        return displayWidth_;
    switch (type_) {
    case FieldType::String:
        return size_ > 0 ? size_ : 20;
    case FieldType::Short:
        return 6;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return 11;
    case FieldType::Boolean:
        return 5;
    case FieldType::DateTime:
        return 18;
    default:
        return 10;
    }
}

void Field::throwNotFound() const
{
    owner_->throwError(dbmsg::fieldNotFound(name_));
}

inline const QVariant &Field::raw() const
{
    checkReadable();
    const DataSet &ds = *owner_;
    // While a search key is being filled, the field stands for its part of that key. Reading then
    // shows keyBuf_, which assign() fills in the same state, and not the current row.
    if (ds.state_ == DataSetState::SetKey)
        return ds.keyBuf_[size_t(index_)];
    return ds.valueAt(size_t(index_));
}

bool Field::IsNull() const
{
    switch (peek().kind) {
    case RowValues::Peek::Null:
        return true;
    // Built means that peek() has no direct answer, so the QVariant itself is asked.
    case RowValues::Peek::Built:
        return !raw().isValid();
    default:
        return false;
    }
}

// Clearing is a write like any other: it needs the same states, is refused on a read-only field
// and runs OnValidate. writeRefusal() accepts the empty value, so a declared rule does not stop
// it.
void Field::Clear()
{
    assign(QVariant());
}

// The field's own label comes before the declared caption, and the vocabulary's name comes last.
// The result may be empty, and the message builders here have a wording for that.
QString Field::MessageLabel() const
{
    if (!label_.isEmpty())
        return label_;
    if (domain_ && !domain_->caption.isEmpty())
        return domain_->caption;
    return dbvocab::fieldLabel(owner_->ErrorTableName(), name_);
}

QString Field::domainMessage(const QString &why) const
{
    // A range is said as the field's own range is (checkRange).
    if (why.startsWith(u'は'))
        return MessageSubject() + u' ' + why;
    const QString label = MessageLabel();
    return label.isEmpty() ? why : QStringLiteral("項目 '%1' : ").arg(label) + why;
}

void Field::refuseDomain(const QString &why) const
{
    owner_->throwError(domainMessage(why));
}

// Works out in advance how much of the rule assign() has to test on a write: nothing, the
// characters of a text, or the values too. A rule set without a need for checks costs a write
// nothing, because writeRefusal() is then not called.
void Field::setDomain(const FieldDomain *domain, bool rangeByRow)
{
    domain_ = domain;
    keep_ = Keep::None;
    rangeByRow_ = domain && rangeByRow;
    if (!domain)
        return;
    const FieldDomain &d = *domain;
    const bool text = isTextType(type_);
    bool values = d.digitsOnly || (d.kind == FieldDomain::Kind::Code && !d.choices.isEmpty());
    // low and high are in ten-thousandths, like the currency values, so the type limits are
    // multiplied by 10000 before they are compared. With rangeByRow the range is left out here, as
    // it is kept for the row as a whole.
    if (d.kind == FieldDomain::Kind::Number && d.hasRange() && !rangeByRow) {
        // A whole number whose rule is its type's range has it kept by the conversion.
        if (type_ == FieldType::Short)
            values = d.low > -32768 * qint64(10000) || d.high < 32767 * qint64(10000);
        else if (isIntegerType(type_))
            values = d.low > qint64(std::numeric_limits<qint32>::min()) * 10000
                || d.high < qint64(std::numeric_limits<qint32>::max()) * 10000;
        else
            values = text || type_ == FieldType::Float || type_ == FieldType::Currency;
    }
    // Values includes the character test, because writeRefusal() makes that test on a text before
    // it looks at keep_.
    if (values)
        keep_ = Keep::Values;
    else if (text && d.shiftJis)
        keep_ = Keep::Characters;
}

// Returns the reason a stored value breaks the rule, or an empty text when it may be written. It
// expects a value that has been through convert(), and a domain_ that is set, which holds whenever
// keep_ is not None.
QString Field::writeRefusal(const QVariant &stored) const
{
    // What every write keeps of the field's rule: a text's characters (Shift-JIS), its width
    // (convert), a code of digits or of its list, and a number within its range and decimals,
    // whatever the field's type. A road brings a value into the rule before it writes, or
    // refuses it.
    const FieldDomain &d = *domain_;
    const int typeId = stored.typeId();
    if (keep_ == Keep::Values && d.kind == FieldDomain::Kind::Number
        && (typeId == QMetaType::Double || typeId == QMetaType::LongLong)) {
        // A number well within its range and decimals, as most writes are, is kept on the
        // spot; any other goes the whole way (dbdomain::refusal, which reads it alike).
        qint64 units = 0;
        // The lowest qint64 marks a product that does not fit. For a real, the 9.2e18 bounds keep
        // the cast defined, and NaN fails both comparisons and ends up with the same mark.
        if (typeId == QMetaType::LongLong) {
            if (__builtin_mul_overflow(*static_cast<const qint64 *>(stored.constData()), 10000,
                                       &units))
                units = std::numeric_limits<qint64>::min();
        } else {
            const double scaled = *static_cast<const double *>(stored.constData()) * 10000.0;
            units = scaled > -9.2e18 && scaled < 9.2e18 ? qint64(std::nearbyint(scaled))
                                                        : std::numeric_limits<qint64>::min();
        }
        // Indexed by the decimals allowed, this gives the step a value must be a multiple of. With
        // two decimals the step is 100: 12.34 is 123400 units and passes, 12.345 is 123450 and
        // leaves 50.
        static constexpr qint64 steps[] = {10000, 1000, 100, 10, 1};
        if (d.inRange(units) && units % steps[std::clamp(d.decimals, 0, 4)] == 0)
            return {};
    }
    if (typeId == QMetaType::QString) {
        const QString &text = *static_cast<const QString *>(stored.constData());
        if (text.isEmpty())
            return {};
        // U+FFFD stands for bytes a file could not decode, which its reader keeps as it read
        // them; a field declared so (the estimate's key, a file's path) takes any character.
        if (d.shiftJis && cp932::firstUnencodable(text) >= 0
            && cp932::firstUnencodable(QString(text).remove(QChar(0xFFFD))) >= 0)
            return dbdomain::refusal(d, stored);
        // With Keep::Characters the encoding test above was all there was to check.
        if (keep_ != Keep::Values)
            return {};
        if (d.digitsOnly || d.kind == FieldDomain::Kind::Code) {
            // Asks about the code parts of the rule alone: the width was dealt with in convert()
            // and the characters just above. A digits-only field that is no code is asked as plain
            // text.
            FieldDomain codes;
            codes.kind = d.kind == FieldDomain::Kind::Code ? d.kind : FieldDomain::Kind::Text;
            codes.digitsOnly = d.digitsOnly;
            codes.choices = d.choices;
            codes.zeroIsEmpty = d.zeroIsEmpty;
            return dbdomain::refusal(codes, stored);
        }
        // A number kept as decimal text (a quantity, a price) is kept within its range and
        // decimals: its width and its range are one rule, and no road may cut it to another
        // number. A text that is no number at all is a price's text in place of the price, or
        // left to the roads that read it (the engine refuses it naming the line).
        if (!std::all_of(text.begin(), text.end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u' ';
            }))
            return {};
    } else if (!stored.isValid() || keep_ != Keep::Values) {
        // An empty value passes, since a rule limits what is entered and does not demand an entry
        // here.
        return {};
    } else if (d.kind == FieldDomain::Kind::Code) {
        if (typeId == QMetaType::LongLong) {
            // One of the list's codes, compared without formatting the number.
            char16_t digits[24];
            qsizetype n = 0;
            const qint64 code = *static_cast<const qint64 *>(stored.constData());
            if (code >= 0) {
                // The digits come out last first and are then reversed: 120 is written as 0, 2, 1.
                // The do-while gives code 0 its one digit, and the 19 digits of the largest qint64
                // fit in the buffer.
                qint64 rest = code;
                do {
                    digits[n++] = char16_t(u'0' + rest % 10);
                    rest /= 10;
                } while (rest > 0);
                std::reverse(digits, digits + n);
                const QStringView shown(digits, n);
                for (const FieldChoice &c : d.choices)
                    if (c.code == shown)
                        return {};
            }
        }
        // Reached by a negative number or one that matches no code as written, such as 5 against a
        // code "05"; the full check decides.
        return dbdomain::refusal(d, stored);
    }
    QVariant rounded;
    const QString why = dbdomain::refusal(d, stored, &rounded);
    if (!why.isEmpty())
        return why;
    // The write does not quietly store the rounded number. When the check hands one back, the
    // value is refused for its decimals, quoting the number as it was given.
    if (rounded.isValid())
        return dbdomain::decimalsRefusal(
            d, typeId == QMetaType::Double ? numberText(stored.toDouble()) : stored.toString());
    return {};
}

// Tells beforehand whether a value would be accepted, without writing and without throwing a
// DbError. It asks the whole rule whatever keep_ says, so it also covers what assign() leaves to
// convert(). An empty result means accepted.
QString Field::DomainRefusal(const QVariant &value) const
{
    if (!domain_)
        return {};
    try {
        // A text is checked whole: its width too.
        const bool whole = value.typeId() == QMetaType::QString && IsText();
        return dbdomain::refusal(*domain_, whole ? value : convert(value, true));
    } catch (const DbError &e) {
        // A value that cannot be converted at all, such as letters for a number, is reported with
        // the conversion's own message.
        return e.Message();
    }
}

// The throwing counterpart of DomainRefusal(). The conversion runs even for a field without a
// rule, so an unreadable number or date is still refused.
void Field::CheckDomain(const QVariant &value) const
{
    const bool whole = value.typeId() == QMetaType::QString && IsText();
    const QVariant stored = whole ? value : convert(value, true);
    if (domain_) {
        const QString why = dbdomain::refusal(*domain_, stored);
        if (!why.isEmpty())
            refuseDomain(why);
    }
}

QString Field::Subject(const QString &label)
{
    return label.isEmpty() ? QStringLiteral("この項目") : QStringLiteral("項目 '%1'").arg(label);
}

// The text that does not fit is quoted and what names the expected kind of value in UTF-8. Callers
// rely on not getting control back: they use the converted number right after the call without
// another test.
void Field::conversionError(const QString &text, const char *what) const
{
    RefuseText(text, QString::fromUtf8(what));
}

void Field::RefuseText(const QString &text, const QString &what) const
{
    const QString label = MessageLabel();
    const QString value = QStringLiteral("'%1' は%2ではありません。").arg(text, what);
    owner_->throwError(label.isEmpty() ? value : QStringLiteral("項目 '%1' : ").arg(label) + value);
}

void Field::checkRange(double value) const
{
    double lo = minValue_, hi = maxValue_;
    // Both limits at 0 mean that none were declared. Whole numbers then fall back on the limits of
    // their type, and other types go unchecked.
    if (lo == 0 && hi == 0) {
        if (type_ == FieldType::Short) {
            lo = -32768;
            hi = 32767;
        } else if (type_ == FieldType::Integer || type_ == FieldType::AutoInc) {
            lo = std::numeric_limits<qint32>::min();
            hi = std::numeric_limits<qint32>::max();
        } else {
            return;
        }
    }
    // NaN would pass both comparisons, which is why convert() refuses reals that are not finite
    // before it calls this.
    if (value < lo || value > hi) {
        // Beyond what the type holds is beyond the declared range too, which is what the user
        // is told.
        if (minValue_ == 0 && maxValue_ == 0 && domain_
            && domain_->kind == FieldDomain::Kind::Number && domain_->hasRange())
            owner_->throwError(MessageSubject() + u' ' + dbdomain::rangeText(*domain_));
        owner_->throwError(MessageSubject()
                           + QStringLiteral(" は %1 から %2 の範囲が許されます")
                                 .arg(numberText(lo), numberText(hi)));
    }
}

// Turns a value into the form the field's type stores, or raises an error. write is true for a
// value meant for the row and for the checks made ahead of one; without it, a text too wide for
// the field is cut instead of refused, as suits a search key or a calculated field.
QVariant Field::convert(const QVariant &value, bool write) const
{
    if (!value.isValid())
        return {};
    const int typeId = value.typeId();
    const bool isString = typeId == QMetaType::QString;
    const bool isText = type_ == FieldType::String || type_ == FieldType::Memo;
    if (isString && isText) {
        // The common case: a text that fits is stored as it is (a null text is empty).
        const QString &text = *static_cast<const QString *>(value.constData());
        if (text.isEmpty())
            return {};
        // size_ counts Shift-JIS bytes and a character takes at most two, so a text of up to half
        // that many characters fits without being measured: 10 characters in a field of 20.
        if (type_ == FieldType::Memo || size_ <= 0 || text.size() * 2 <= size_)
            return value;
    }
    if (value.isNull())
        return {};
    switch (type_) {
    case FieldType::String:
    case FieldType::Memo: {
        QString text;
        if (typeId == QMetaType::Double) {
            // A number kept as text is a finite number, never the text of NaN or INF.
            const double real = *static_cast<const double *>(value.constData());
            if (write && !std::isfinite(real) && domain_
                && domain_->kind == FieldDomain::Kind::Number)
                refuseDomain(dbdomain::refusal(*domain_, value));
            text = numberText(real);
        } else if (typeId == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (typeId == QMetaType::QByteArray)
            text = QString::fromUtf8(value.toByteArray());
        else
            text = value.toString();
        // The cheap length test comes first, so the bytes are counted just for texts that might be
        // too wide.
        if (type_ == FieldType::String && size_ > 0 && text.size() * 2 > size_
            && cp932::byteLength(text) > size_) {
            // A text is never cut without a word: a write of a declared field is refused; a
            // key looked for, a field declared to keep what fits (a file's path) and a field of
            // a table the program declares nothing of keep what fits.
            if (write && domain_ && !domain_->keepsWhatFits) {
                // A figure whose range its row keeps (a level row's total) is as wide as the
                // field, and said so.
                QString why = rangeByRow_ ? QString() : dbdomain::refusal(*domain_, QVariant(text));
                // The rule's own reason is preferred. When it finds nothing wrong, or the range
                // belongs to the row, the message speaks of the width.
                refuseDomain(why.isEmpty() ? dbdomain::widthRefusal(size_, text) : why);
            }
            text = cp932::leftBytes(text, size_);
        }
        // Empty text and no value are stored alike, so IsNull() holds after either is written.
        if (text.isEmpty())
            return {};
        return text;
    }
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc: {
        qint64 n = 0;
        if (typeId == QMetaType::LongLong) {
            n = *static_cast<const qint64 *>(value.constData());
        } else if (typeId == QMetaType::Int) {
            n = *static_cast<const int *>(value.constData());
        } else if (isString) {
            const QString t = systext::plainKeys(value.toString()).trimmed();
            if (t.isEmpty())
                return {};
            // The whole text has to be an integer: "1.5" is refused here, while the real 1.5 is
            // rounded below.
            bool ok = false;
            n = t.toLongLong(&ok);
            if (!ok)
                conversionError(t, "有効な整数値");
        } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            const double d = value.toDouble();
            if (!std::isfinite(d))
                conversionError(numberText(d), "有効な整数値");
            // Checked before the cast, because casting a real beyond the range of qint64 is
            // undefined.
            checkRange(d);
            // Halves go to the even number under the usual rounding mode: 2.5 becomes 2 and 3.5
            // becomes 4.
            n = qint64(std::nearbyint(d));
        } else if (typeId == QMetaType::Bool) {
            n = value.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            n = value.toLongLong(&ok);
            if (!ok)
                conversionError(value.toString(), "有効な整数値");
        }
        checkRange(double(n));
        return QVariant(n);
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double d = 0;
        if (typeId == QMetaType::Double) {
            d = *static_cast<const double *>(value.constData());
            if (!std::isfinite(d))
                conversionError(numberText(d), "有効な数値");
        } else if (isString) {
            const QString t = systext::plainKeys(value.toString()).trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            d = parseReal(t, &ok);
            if (!ok || !std::isfinite(d))
                conversionError(t, "有効な数値");
        } else if (typeId == QMetaType::QDateTime) {
            d = DateTimeToDays(value.toDateTime());
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                conversionError(value.toString(), "有効な数値");
        }
        if (minValue_ != 0 || maxValue_ != 0)
            checkRange(d);
        // A value that is already a double is handed back as it came, which saves building a new
        // QVariant.
        return typeId == QMetaType::Double ? value : QVariant(d);
    }
    case FieldType::Boolean: {
        bool b = false;
        if (isString) {
            const QString t = value.toString();
            if (t.trimmed().isEmpty())
                return {};
            if (!parseBool(t, b))
                conversionError(t, "有効な論理値");
        } else {
            b = value.toBool();
        }
        // Booleans are stored as the whole numbers 0 and 1; valueOf() turns them back into bool.
        return QVariant(qint64(b ? 1 : 0));
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        double days = 0;
        if (typeId == QMetaType::QDateTime) {
            if (!value.toDateTime().isValid())
                return {};
            days = DateTimeToDays(value.toDateTime());
        } else if (typeId == QMetaType::QDate) {
            if (!value.toDate().isValid())
                return {};
            days = double(kDayZero.daysTo(value.toDate()));
        } else if (typeId == QMetaType::QTime) {
            days = value.toTime().msecsSinceStartOfDay() / 86400000.0;
        } else if (isString) {
            const QString t = value.toString();
            if (t.trimmed().isEmpty())
                return {};
            const QDateTime dt = parseDateTime(t);
            if (!dt.isValid())
                conversionError(t, "有効な日付");
            days = DateTimeToDays(dt);
        } else {
            bool ok = false;
            // A plain number is taken as a count of days from day zero.
            days = value.toDouble(&ok);
            if (!ok)
                conversionError(value.toString(), "有効な日付");
        }
        // A date keeps the whole days and a time keeps the fraction: 2.5 gives 2 and 0.5. Rounding
        // down makes this hold before day zero too, where -0.75 gives -1 and 0.25.
        if (type_ == FieldType::Date)
            days = std::floor(days);
        else if (type_ == FieldType::Time)
            days -= std::floor(days);
        return QVariant(days);
    }
    case FieldType::Blob:
    case FieldType::Graphic:
        if (typeId == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            // A null array becomes an empty one that is not null, so it counts as a value of no
            // bytes. To clear the field with a null array, go through SetAsBytes().
            return QVariant(bytes.isNull() ? QByteArray("") : bytes);
        }
        return QVariant(value.toString().toUtf8());
    }
    return value;
}

// The one way into the buffers for the setters. The state decides which buffer is written and how
// strictly: key values and calculated fields are just converted, while a row being edited or
// inserted also has its rule and OnValidate applied.
void Field::assign(const QVariant &value)
{
    checkReadable();
    DataSet &ds = *owner_;
    const size_t i = size_t(index_);
    switch (ds.state_) {
    case DataSetState::SetKey:
        ds.keyBuf_[i] = convert(value);
        // Marks the field as part of the key, so that a key value assigned as empty can be told
        // from one that was not assigned.
        ds.keyAssigned_[i] = true;
        return;
    case DataSetState::CalcFields:
        // While calculated fields are being worked out, stored fields are closed to writing. In
        // Edit and Insert it is the other way round: there just the stored fields accept a value.
        if (kind_ == FieldKind::Data)
            ds.throwError(MessageSubject() + QStringLiteral(" は変更できません。"));
        ds.buf_[i] = convert(value);
        return;
    case DataSetState::Edit:
    case DataSetState::Insert:
        break;
    default:
        ds.throwError(dbmsg::notEditing());
    }
    if (readOnly_ || kind_ != FieldKind::Data)
        ds.throwError(MessageSubject() + QStringLiteral(" は変更できません。"));
    QVariant stored = convert(value, true);
    // The rule is tested before the buffer is touched, so a refused value leaves the field as it
    // was.
    if (keep_ != Keep::None) {
        const QString why = writeRefusal(stored);
        if (!why.isEmpty())
            refuseDomain(why);
    }
    ds.buf_[i].swap(stored); // stored now holds the old value
    if (OnValidate) {
        try {
            // The handler runs with the new value already in place, so reading the field shows
            // what is about to be accepted. It refuses by throwing.
            OnValidate(*this);
        } catch (...) {
            // Puts the old value back before the exception goes on. fieldChanged() is not reached,
            // so the data set does not hear of the refused value.
            ds.buf_[i] = stored;
            throw;
        }
    }
    ds.fieldChanged(*this);
}

QVariant Field::Value() const
{
    return valueOf(type_, raw());
}

// Gives a stored value the type its field declares. A row may hold another type than the field's,
// so numbers are converted unless they already match, and an empty value stays invalid.
QVariant Field::valueOf(FieldType type, const QVariant &v)
{
    if (!v.isValid())
        return {};
    switch (type) {
    case FieldType::Boolean:
        return QVariant(v.toLongLong() != 0);
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return QVariant(DaysToDateTime(v.toDouble()));
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return v.typeId() == QMetaType::LongLong ? v : QVariant(v.toLongLong());
    case FieldType::Float:
    case FieldType::Currency:
        return v.typeId() == QMetaType::Double ? v : QVariant(v.toDouble());
    default:
        return v;
    }
}

void Field::SetValue(const QVariant &value)
{
    assign(value);
}

// Texts and reals are answered from peek() when it has them in that form; the rest goes through
// the QVariant and is written by the field's type. An empty value gives an empty text.
QString Field::AsString() const
{
    if (isTextType(type_)) {
        // A text as the row holds it, without building the row's QVariant.
        const RowValues::Peek p = peek();
        if (p.kind == RowValues::Peek::Null)
            return {};
        if (p.kind == RowValues::Peek::Text)
            return QString::fromUtf8(p.text, qsizetype(p.bytes));
    }
    if (type_ == FieldType::Float || type_ == FieldType::Currency) {
        const RowValues::Peek p = peek();
        if (p.kind == RowValues::Peek::Null)
            return {};
        if (p.kind == RowValues::Peek::Real)
            return numberText(p.real);
    }
    const QVariant &v = raw();
    if (!v.isValid())
        return {};
    switch (type_) {
    case FieldType::Float:
    case FieldType::Currency:
        return numberText(v.toDouble());
    case FieldType::Boolean:
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return DaysToDateTime(v.toDouble()).date().toString(QStringLiteral("yyyy/MM/dd"));
    case FieldType::Time:
        return DaysToDateTime(v.toDouble()).time().toString(QStringLiteral("H:mm:ss"));
    case FieldType::DateTime: {
        const QDateTime dt = DaysToDateTime(v.toDouble());
        QString text = dt.date().toString(QStringLiteral("yyyy/MM/dd"));
        // Midnight shows the date alone: 2.0 is 1900/01/01, and 2.5 is 1900/01/01 12:00:00.
        if (dt.time().msecsSinceStartOfDay() != 0)
            text += dt.time().toString(QStringLiteral(" H:mm:ss"));
        return text;
    }
    case FieldType::Blob:
    case FieldType::Graphic:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

void Field::SetAsString(const QString &text)
{
    assign(QVariant(text));
}

// An empty value counts as 0. Text has to be a whole number, with blanks around it allowed, while
// a real is rounded, so 1.5 gives 2.
int Field::AsInteger() const
{
    const RowValues::Peek p = peek();
    switch (p.kind) {
    case RowValues::Peek::Null:
        return 0;
    case RowValues::Peek::Integer:
        return int(p.integer);
    default:
        break;
    }
    const QVariant &v = raw();
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok)
            conversionError(v.toString(), "有効な整数値");
        return n;
    }
    if (v.typeId() == QMetaType::Double) {
        // A real beyond the range of an integer has no integer value.
        const double n = std::nearbyint(v.toDouble());
        // Written as "not within the limits" so that NaN, for which both comparisons fail, is
        // refused as well.
        if (!(n >= double(std::numeric_limits<int>::min())
              && n <= double(std::numeric_limits<int>::max())))
            conversionError(numberText(v.toDouble()), "有効な整数値");
        return int(n);
    }
    return int(v.toLongLong());
}

void Field::SetAsInteger(int value)
{
    // Widened to qint64, the form in which whole numbers are stored.
    assign(QVariant(qint64(value)));
}

// Takes the peek its caller has already made, so the row is not looked up twice for a plain
// number. Texts and built values go on to raw().
double Field::asFloat(const RowValues::Peek &p) const
{
    switch (p.kind) {
    case RowValues::Peek::Null:
        return 0;
    case RowValues::Peek::Integer:
        return double(p.integer);
    case RowValues::Peek::Real:
        return p.real;
    default:
        break;
    }
    const QVariant &v = raw();
    if (!v.isValid())
        return 0;
    // Numbers as the rows hold them, without a conversion through the type system.
    if (v.metaType() == QMetaType::fromType<double>())
        return *static_cast<const double *>(v.constData());
    if (v.metaType() == QMetaType::fromType<qint64>())
        return double(*static_cast<const qint64 *>(v.constData()));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = parseReal(v.toString(), &ok);
        if (!ok)
            conversionError(v.toString(), "有効な数値");
        return d;
    }
    return v.toDouble();
}

void Field::SetAsFloat(double value)
{
    assign(QVariant(value));
}

// Returns the amount in ten-thousandths: 12.5 is 125000. The direct forms from peek() are tried
// first; what they cannot settle falls through to the QVariant below, which gives the same amount
// or raises the error.
qint64 Field::AsCurrency() const
{
    const RowValues::Peek p = peek();
    switch (p.kind) {
    case RowValues::Peek::Null:
        return 0;
    case RowValues::Peek::Integer: {
        qint64 fixed = 0;
        if (!__builtin_mul_overflow(p.integer, qint64(10000), &fixed))
            return fixed;
        break; // the error below
    }
    case RowValues::Peek::Real: {
        const double fixed = std::nearbyint(p.real * 10000.0);
        // The upper limit is exclusive because it is 2 to the power 63, one more than the largest
        // qint64; the lower limit itself fits.
        if (fixed >= -9223372036854775808.0 && fixed < 9223372036854775808.0)
            return qint64(fixed);
        break; // the error below
    }
    case RowValues::Peek::Text: {
        // Amounts are mostly kept as short ASCII texts: parsed where they stand. Another text
        // or one that does not parse is read as below (the same value or the same error).
        std::array<char16_t, 40> wide;
        if (p.bytes <= wide.size()) {
            bool ascii = true;
            for (std::uint32_t i = 0; i < p.bytes; ++i) {
                const auto c = static_cast<unsigned char>(p.text[i]);
                // A byte of 0x80 or more is part of a longer UTF-8 character, so widening byte by
                // byte would give wrong characters; such a text is left to the slower way.
                ascii = ascii && c < 0x80;
                wide[i] = c;
            }
            qint64 fixed = 0;
            if (ascii && parseFixed(QStringView(wide.data(), qsizetype(p.bytes)), fixed))
                return fixed;
        }
        break;
    }
    case RowValues::Peek::Built:
        break;
    }
    const QVariant &v = raw();
    if (!v.isValid())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: {
        qint64 fixed = 0;
        if (!parseFixed(v.toString(), fixed))
            conversionError(v.toString(), "有効な数値");
        return fixed;
    }
    case QMetaType::Double: {
        // A real beyond the currency range (a price of 1E300 read from a file) has no
        // currency value.
        const double fixed = std::nearbyint(v.toDouble() * 10000.0);
        // As in AsInteger(), the negated test also catches NaN, before a cast that would be
        // undefined.
        if (!(fixed >= -9223372036854775808.0 && fixed < 9223372036854775808.0))
            conversionError(numberText(v.toDouble()), "有効な数値");
        return qint64(fixed);
    }
    default: {
        // A whole number beyond the currency range has no currency value either.
        qint64 fixed = 0;
        if (__builtin_mul_overflow(v.toLongLong(), qint64(10000), &fixed))
            conversionError(QString::number(v.toLongLong()), "有効な数値");
        return fixed;
    }
    }
}

// Takes ten-thousandths and writes them in the form that loses least for the field's type: decimal
// text, a whole number, or a real.
void Field::SetAsCurrency(qint64 value)
{
    if (type_ == FieldType::String || type_ == FieldType::Memo) {
        // Amounts kept as text: the exact decimal, without trailing zeros.
        const qint64 mag = value < 0 ? -value : value;
        QString text = QString::number(mag / 10000);
        QString frac = QStringLiteral("%1").arg(mag % 10000, 4, 10, QLatin1Char('0'));
        // 125000 has the decimals 5000, which shorten to 5 and give 12.5; 120000 loses all four
        // and is written 12 without a point.
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        if (!frac.isEmpty())
            text += QLatin1Char('.') + frac;
        // The sign is put in front of the finished text, since -5000 has a whole part of 0 that
        // could not carry it: the result is -0.5.
        assign(QVariant(value < 0 ? QLatin1Char('-') + text : text));
        return;
    }
    // A whole amount goes in exactly: 30000 is 3. Another amount is passed on as a real and
    // rounded by convert(), so 25000, that is 2.5, is stored as 2.
    if (isIntegerType(type_) && value % 10000 == 0) {
        assign(QVariant(value / 10000));
        return;
    }
    assign(QVariant(double(value) / 10000.0));
}

// An empty value is false and a number is true unless it is 0. Text must be one of the words
// parseBool() knows; another text raises an error.
bool Field::AsBoolean() const
{
    const RowValues::Peek p = peek();
    switch (p.kind) {
    case RowValues::Peek::Null:
        return false;
    case RowValues::Peek::Integer:
        return p.integer != 0;
    case RowValues::Peek::Real:
        return p.real != 0;
    default:
        break;
    }
    const QVariant &v = raw();
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        bool b = false;
        if (!parseBool(v.toString(), b))
            conversionError(v.toString(), "有効な論理値");
        return b;
    }
    return v.toDouble() != 0;
}

void Field::SetAsBoolean(bool value)
{
    assign(QVariant(value));
}

// An empty value gives an invalid QDateTime. Text is read by the forms of parseDateTime(), and a
// number counts as days from day zero.
QDateTime Field::AsDateTime() const
{
    const QVariant &v = raw();
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QString) {
        const QDateTime dt = parseDateTime(v.toString());
        if (!dt.isValid())
            conversionError(v.toString(), "有効な日付");
        return dt;
    }
    return DaysToDateTime(v.toDouble());
}

void Field::SetAsDateTime(const QDateTime &value)
{
    // An invalid date clears the field.
    assign(value.isValid() ? QVariant(value) : QVariant());
}

QByteArray Field::AsBytes() const
{
    const QVariant &v = raw();
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // A value that is no byte array is handed out as the UTF-8 bytes of its text.
    return v.toString().toUtf8();
}

void Field::SetAsBytes(const QByteArray &bytes)
{
    // A null array clears the field, while an empty one that is not null is stored as a value
    // without bytes.
    assign(bytes.isNull() ? QVariant() : QVariant(bytes));
}

// The text before OnGetText has its say. For display, numbers follow the display format and byte
// fields show a placeholder instead of their contents. An empty value stays blank even if the
// format has a section for zero.
QString Field::defaultText(bool displayText) const
{
    if (IsNull())
        return {};
    if (displayText && IsNumeric() && !displayFormat_.isEmpty())
        return fmt::formatFloat(displayFormat_, AsFloat());
    if (displayText && isBlobType(type_))
        return type_ == FieldType::Graphic ? QStringLiteral("(GRAPHIC)") : QStringLiteral("(BLOB)");
    return AsString();
}

QString Field::Text() const
{
    QString text = defaultText(false);
    // The handler receives the default text and may replace it; false tells it that the plain text
    // is wanted and not the display form. The cast is needed because the handler takes a field it
    // may change.
    if (OnGetText)
        OnGetText(const_cast<Field &>(*this), text, false);
    return text;
}

QString Field::DisplayText() const
{
    QString text = defaultText(true);
    if (OnGetText)
        OnGetText(const_cast<Field &>(*this), text, true);
    return text;
}

void Field::SetText(const QString &text)
{
    // A handler takes over the whole write: the field changes just if the handler assigns it. It
    // should use SetAsString() or another typed setter, as calling SetText() on the same field
    // would run the handler again.
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}
