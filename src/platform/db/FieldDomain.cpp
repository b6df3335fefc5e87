/*
 * Checks a value against a field's declared rule and either says in Japanese why it does not fit,
 * with an empty string meaning it does, or turns a value read into one the field can hold. Rules
 * come from two source functions that must be installed before a lookup finds anything. Numbers
 * are compared, rounded and printed as whole units of 1/10000, so decimals and range ends compare
 * exactly. The refusal check is the core: it parses, rounds, tests the range and may hand back the
 * rounded value. The bringing step runs it with the entry decimals and then keeps, cuts, rounds or
 * replaces the value.
 */
#include "platform/db/FieldDomain.h"

#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/SystemText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kScale = 10000;
// Indexed by the number of decimals kept, giving the step in units: 0 decimals is a step of 10000,
// 1 is 1000, 4 is 1.
constexpr qint64 kPowers[] = {10000, 1000, 100, 10, 1};

dbdomain::Source &installed()
{
    // Built on the first call, so a source may be installed during static initialisation whatever
    // the order of the translation units.
    static dbdomain::Source source;
    return source;
}

dbdomain::RowSource &installedRows()
{
    static dbdomain::RowSource source;
    return source;
}

// Plain decimal text ("-12.5") to units of 1/10000; more decimals than four are kept in
// `rest` as a marker that the text needs rounding (its fifth decimal and beyond are not 0).
// `tooLarge`, where given, tells a plain decimal text beyond every amount the program counts
// (922337203685477.5807) from a text that is no number.
bool parseUnits(QStringView text, qint64 &units, bool &beyond, bool *tooLarge = nullptr)
{
    if (tooLarge)
        *tooLarge = false;
    bool overflow = false;
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    // Whole part and decimals are gathered apart and joined at the end: "-12.5" gives whole 12 and
    // frac 5, padded to 5000, so 125000 units, negated last. The sign is kept on its own because
    // "-0.5" has a whole part of 0.
    qint64 whole = 0, frac = 0;
    int fracDigits = 0;
    bool point = false, digit = false;
    beyond = false;
    for (QChar c : text) {
        if (c == u'.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        digit = true;
        const int d = c.unicode() - u'0';
        if (!point) {
            // Tested before the digit is appended, so whole itself cannot overflow. The scan goes
            // on afterwards, so a letter further along still makes the text no number rather than
            // one too large.
            if (whole > (std::numeric_limits<qint64>::max() / 10 - 9) / kScale)
                overflow = true;
            else
                whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (d != 0) {
            beyond = true;
        }
    }
    // Refuses "", "-" and "."; "5." and ".5" pass because one digit on either side of the point is
    // enough.
    if (!digit)
        return false;
    while (fracDigits++ < 4)
        frac *= 10;
    // Beyond the amounts the program counts (922337203685477.5807): no number it holds.
    if (overflow || __builtin_mul_overflow(whole, kScale, &units)
        || __builtin_add_overflow(units, frac, &units)) {
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    if (negative)
        units = -units;
    return true;
}

// The value in units, rounded to `decimals` as the domain rounds.
qint64 roundUnits(qint64 units, int decimals, DomainRounding rounding, bool beyond)
{
    // Rounding works on the magnitude and puts the sign back at the end, so -12.25 to one decimal
    // goes to -12.3 under HalfUp, just as 12.25 goes to 12.3.
    const qint64 step = kPowers[qBound(0, decimals, 4)];
    const qint64 mag = units < 0 ? -units : units;
    const qint64 rest = mag % step;
    qint64 out = mag - rest;
    switch (rounding) {
    // The dropped fifth decimal need not be asked here: for fewer than four decimals half a step
    // is a whole number of units, so a smaller remainder stays below half whatever follows it.
    case DomainRounding::HalfUp:
        if (rest * 2 >= step)
            out += step;
        break;
    case DomainRounding::Down:
        break;
    // Up means away from zero, and the marker counts: 1.20004 to one decimal is 12000 units with
    // no remainder, yet becomes 1.3.
    case DomainRounding::Up:
        if (rest != 0 || beyond)
            out += step;
        break;
    }
    return units < 0 ? -out : out;
}

QString quoted(const QString &text)
{
    // The blank after the closing quote is part of the result, since the reasons appended to it
    // begin directly with their particle.
    return QStringLiteral("'%1' ").arg(text);
}

bool tooWide(const FieldDomain &d, const QString &text)
{
    // A UTF-16 unit takes at most two bytes in CP932, so a text of up to half the width in units
    // fits without being encoded. A width of 0 or less means no limit.
    return d.width > 0 && text.size() * 2 > d.width && cp932::byteLength(text) > d.width;
}

QString widthText(const FieldDomain &d, const QString &text)
{
    return dbdomain::widthRefusal(d.width, text);
}

QString decimalsText(qint64 units)
{
    return dbdomain::unitsText(units);
}

} // namespace

QString FieldDomain::choiceOf(const QString &text) const
{
    const QString plain = systext::plainKeys(text).trimmed();
    if (plain.isEmpty())
        return {};
    // The first entry in list order wins. The whole list is tried for a full match before the
    // leading code is looked at, so a name that contains a blank is not mistaken for a code.
    for (const FieldChoice &c : choices) {
        if (plain == c.code || text == c.name || plain == systext::plainKeys(c.name)
            || plain == c.code + u' ' + systext::plainKeys(c.name))
            return c.code;
    }
    // The code an entry's text begins with ("1" of "1 ｾｯﾄ" typed as "1 ｾｯ").
    const qsizetype blank = plain.indexOf(u' ');
    if (blank > 0) {
        const QString head = plain.left(blank);
        for (const FieldChoice &c : choices)
            if (head == c.code)
                return c.code;
    }
    return {};
}

bool FieldDomain::inPieces(qint64 units) const
{
    // Both ends of a piece belong to it; without pieces the answer is false.
    return std::any_of(pieces.begin(), pieces.end(), [units](const std::pair<qint64, qint64> &p) {
        return units >= p.first && units <= p.second;
    });
}

bool RowDomain::holdsRange(const QVariant &kind) const
{
    // A kind that cannot be read as a whole number (2.5, a text such as "x", another type) answers
    // true, so the range is kept when in doubt. Only a whole number reaches the overload that
    // decides.
    qint64 whole = 0;
    switch (kind.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        whole = kind.toLongLong();
        break;
    case QMetaType::Double: {
        const double real = kind.toDouble();
        // NaN and infinity fail this test too, and the bound keeps the cast below exact.
        if (!(real == std::trunc(real) && std::fabs(real) < 1e15))
            return true;
        whole = qint64(real);
        break;
    }
    case QMetaType::QString: {
        bool ok = false;
        whole = QStringView(*static_cast<const QString *>(kind.constData()))
                    .trimmed()
                    .toLongLong(&ok);
        if (!ok)
            return true;
        break;
    }
    default:
        return true;
    }
    return holdsRange(whole);
}

QStringList FieldDomain::entries() const
{
    QStringList out;
    // The same code, blank and name form is one of those choiceOf compares a typed text with.
    for (const FieldChoice &c : choices)
        out << (c.name.isEmpty() ? c.code : c.code + u' ' + c.name);
    return out;
}

namespace dbdomain {

void install(Source source)
{
    // Replaces the source installed before; an empty one makes find answer nullptr for every
    // field.
    installed() = std::move(source);
}

const FieldDomain *find(const QString &table, const QString &field)
{
    const Source &source = installed();
    // A query column without a table name never reaches the source. The pointer is passed on as
    // the source gives it.
    return source && !table.isEmpty() ? source(table, field) : nullptr;
}

void installRows(RowSource source)
{
    installedRows() = std::move(source);
}

const RowDomain *findRow(const QString &table)
{
    const RowSource &source = installedRows();
    return source && !table.isEmpty() ? source(table) : nullptr;
}

QString widthRefusal(int width, const QString &text)
{
    return QStringLiteral("'%1' は %2 バイトを超えます（全角 %3 文字まで）。")
        .arg(text)
        .arg(width)
        .arg(width / 2);
}

QString decimalsRefusal(const FieldDomain &domain, const QString &shown)
{
    return QStringLiteral("'%1' は小数点以下 %2 桁までが許されます。")
        .arg(shown)
        .arg(domain.decimals);
}

QString unitsText(qint64 units)
{
    // Negated as unsigned, so even the lowest qint64 has a magnitude.
    const quint64 mag = units < 0 ? 0 - quint64(units) : quint64(units);
    QString text = QString::number(mag / kScale);
    if (const quint64 frac = mag % kScale) {
        // Padded to four digits before the zeros are cut from the end: 10050 units leave 50,
        // "0050", and so "1.005". The fraction is not 0 here, so the loop stops at a digit.
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(u'0'))
            f.chop(1);
        text += u'.' + f;
    }
    return units < 0 ? u'-' + text : text;
}

QString rangeText(const FieldDomain &d)
{
    // The sentence starts without the value or field, which the caller puts in front; bring
    // recognises it by its first character.
    if (d.pieces.isEmpty())
        return QStringLiteral("は %1 から %2 の範囲が許されます")
            .arg(unitsText(d.low), unitsText(d.high));
    QStringList pieces;
    for (const auto &[from, to] : d.pieces)
        pieces << QStringLiteral("%1 から %2").arg(unitsText(from), unitsText(to));
    return QStringLiteral("は %1 の範囲が許されます").arg(pieces.join(u'、'));
}

QString refusal(const FieldDomain &d, const QVariant &value, QVariant *rounded)
{
    // Null and the empty text fit any rule; whether a field must be filled is not decided here.
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    const bool isText = type == QMetaType::QString;
    const QString *text = isText ? static_cast<const QString *>(value.constData()) : nullptr;
    if (text) {
        if (text->isEmpty())
            return {};
        if (d.shiftJis) {
            const qsizetype at = cp932::firstUnencodable(*text);
            if (at >= 0) {
                // A character outside the basic plane is two units, quoted together so that the
                // message does not show half of it.
                const qsizetype units = text->at(at).isHighSurrogate() ? 2 : 1;
                return quoted(*text)
                    + QStringLiteral("の '%1' は使えない文字です。").arg(text->mid(at, units));
            }
        }
        // A number kept as text is said by its range where that is why it is too wide.
        if (d.kind != FieldDomain::Kind::Number && !d.keepsWhatFits && tooWide(d, *text))
            return widthText(d, *text);
        if (d.digitsOnly) {
            for (QChar c : *text)
                if (c < u'0' || c > u'9')
                    return quoted(*text) + QStringLiteral("は数字ではありません。");
        }
    }
    switch (d.kind) {
    case FieldDomain::Kind::Text:
    case FieldDomain::Kind::Other:
        return {};
    case FieldDomain::Kind::Code: {
        QString code;
        if (text) {
            // A text is compared exactly, without the leniency of choiceOf: "01" is not the code
            // "1".
            code = *text;
        } else if (type == QMetaType::LongLong || type == QMetaType::Int) {
            code = QString::number(value.toLongLong());
        } else {
            const double real = value.toDouble();
            if (!std::isfinite(real) || real != std::nearbyint(real))
                return quoted(fmt::floatToStr(real)) + QStringLiteral("は一覧の値ではありません。");
            code = QString::number(qint64(real));
        }
        if (d.zeroIsEmpty && code == u"0")
            return {};
        for (const FieldChoice &c : d.choices)
            if (c.code == code)
                return {};
        return quoted(code) + QStringLiteral("は一覧の値ではありません。");
    }
    case FieldDomain::Kind::Number:
        break;
    }
    // Every write of a number passes here: nothing is formatted unless it is refused.
    qint64 units = 0;
    bool beyond = false;
    if (text) {
        bool tooLarge = false;
        if (!parseUnits(*text, units, beyond, &tooLarge)) {
            if (tooWide(d, *text))
                return widthText(d, *text);
            // Digits beyond every amount the program counts.
            if (tooLarge)
                return d.hasRange() ? rangeText(d)
                                    : quoted(*text) + QStringLiteral("は大きすぎます。");
            if (d.textInPlace)
                return {};
            return quoted(*text) + QStringLiteral("は数値ではありません。");
        }
    } else if (type == QMetaType::LongLong || type == QMetaType::Int) {
        const qint64 n = value.toLongLong();
        if (__builtin_mul_overflow(n, kScale, &units))
            return rangeText(d);
    } else {
        const double real = value.toDouble();
        if (!std::isfinite(real))
            return quoted(fmt::floatToStr(real)) + QStringLiteral("は有効な数値ではありません。");
        const double scaled = real * double(kScale);
        // The bound lies just under the qint64 limit, so the cast below is defined.
        if (!(scaled > -9.2e18 && scaled < 9.2e18))
            return quoted(fmt::floatToStr(real))
                + (d.hasRange() ? rangeText(d) : QStringLiteral("は大きすぎます。"));
        // A real is read to four decimals, as the engine's fixed point reads it.
        units = qint64(std::nearbyint(scaled));
    }
    // A number whose 0 stands for none (an item code that switches a setting off) keeps it.
    if (d.zeroIsEmpty && units == 0 && !beyond)
        return {};
    const qint64 step = kPowers[qBound(0, d.decimals, 4)];
    qint64 kept = units;
    if (units % step != 0 || (beyond && d.decimals < 4))
        kept = roundUnits(units, d.decimals, d.rounding, beyond);
    // The range is asked of the rounded value: with one decimal, HalfUp and a high of 99.9, 99.96
    // becomes 100 and is refused.
    if (d.hasRange() && !d.inRange(kept))
        return rangeText(d);
    if (text && tooWide(d, *text))
        return widthText(d, *text);
    // Set only for a value that fits after rounding, and left untouched otherwise, so the caller
    // passes an invalid QVariant and tests it. A text stays a text.
    if (kept != units && rounded) {
        if (text)
            *rounded = decimalsText(kept);
        else
            *rounded = double(kept) / double(kScale);
    }
    return {};
}

Brought bring(const FieldDomain &domain, const QVariant &value)
{
    // A value read is brought to the decimals a typed one is.
    FieldDomain d = domain;
    d.decimals = domain.entryDecimals;
    Brought out;
    QVariant rounded;
    QString why = refusal(d, value, &rounded);
    // A text too wide keeps what fits, said in the note.
    if (!why.isEmpty() && d.kind == FieldDomain::Kind::Text && value.typeId() == QMetaType::QString
        && d.width > 0) {
        const QString cut = cp932::leftBytes(value.toString(), d.width);
        // The cut text is asked again, because a cut cures only the width; if it is still refused,
        // the fallback below applies.
        if (refusal(d, QVariant(cut)).isEmpty()) {
            out.value = cut;
            out.changed = true;
            out.note = QStringLiteral("%1 '%2' → '%3'").arg(d.caption, value.toString(), cut);
            return out;
        }
    }
    const QString shown = value.typeId() == QMetaType::Double ? fmt::floatToStr(value.toDouble())
                                                              : value.toString();
    if (why.isEmpty() && !rounded.isValid()) {
        out.value = value;
        return out;
    }
    out.changed = true;
    if (why.isEmpty()) {
        out.value = rounded;
        out.note
            = QStringLiteral("%1 '%2' → '%3'")
                  .arg(d.caption, shown,
                       rounded.typeId() == QMetaType::Double ? fmt::floatToStr(rounded.toDouble())
                                                             : rounded.toString());
        return out;
    }
    out.value = d.fallback;
    // Said as a typed value's refusal is: a range after the value read; a reason that quotes
    // the value says it in its place.
    const QString said = why.startsWith(u'は') ? quoted(shown) + why
        : why.startsWith(u'\'')                ? why
                                               : quoted(shown) + QStringLiteral(": ") + why;
    // With a range of 1 to 10 and a fallback of 1, a 12 read gives the caption, then "'12' は 1 から
    // 10 の範囲が許されます → '1'".
    out.note = QStringLiteral("%1 %2 → '%3'").arg(d.caption, said, d.fallback.toString());
    return out;
}

} // namespace dbdomain
