/*
 * Turns dates and times into text by reading a pattern from left to right, one run of equal
 * characters at a time. appendDateTime does the work and appends to a string its caller owns;
 * tokens that stand for a whole date or time make it call itself with one of the fixed patterns,
 * directly or through appendC. Era tokens look the date up in a table of first days.
 */
#include "DateFormat.h"

namespace fmt {
namespace {

// Must stay in ascending order, because eraOf searches from the end. A first day already belongs
// to the new era: 2019-04-30 is 平成31 and 2019-05-01 is 令和1.
const Era kEras[] = {
    {u"明治", QDate(1868, 1, 1)}, {u"大正", QDate(1912, 7, 30)}, {u"昭和", QDate(1926, 12, 25)},
    {u"平成", QDate(1989, 1, 8)}, {u"令和", QDate(2019, 5, 1)},
};

// Starts with Monday, which QDate::dayOfWeek() numbers 1.
const char16_t *const kDayNames[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};

// These four patterns are expanded by appendDateTime itself. None holds a token that expands into
// another pattern (c, t, ddddd), so the recursion ends.
const QString kShortDate = QStringLiteral("yyyy/mm/dd");
const QString kLongDate = QStringLiteral("yyyy'年'm'月'd'日'");
const QString kShortTime = QStringLiteral("h:nn");
const QString kLongTime = QStringLiteral("h:nn:ss");

QString number(int value, int width)
{
    // The width is a minimum: 5 in width 2 gives "05", while 12 in width 1 stays "12".
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

void appendDateTime(QString &out, QStringView pattern, const QDateTime &dt);

void appendC(QString &out, const QDateTime &dt)
{
    appendDateTime(out, kShortDate, dt);
    if (dt.time() != QTime(0, 0)) {
        out += u' ';
        appendDateTime(out, kLongTime, dt);
    }
}

void appendDateTime(QString &out, QStringView pattern, const QDateTime &dt)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    char16_t last = 0; // the last letter token, so that "hh:mm" gives minutes
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < pattern.size() && pattern[j] != c)
                out += pattern[j++];
            // Without a closing quote the rest of the pattern is copied, and i ends up past the
            // end, which stops the loop.
            i = j + 1;
            continue;
        }
        qsizetype count = 1;
        // The comparison is case-sensitive, so "mM" is two tokens of one letter, not one of two.
        while (i + count < pattern.size() && pattern[i + count] == c)
            ++count;
        char16_t token = c.unicode();
        if (token >= u'a' && token <= u'z')
            token = char16_t(token - 0x20);
        if (token >= u'A' && token <= u'Z') {
            // In "yyyy/mm/dd hh:mm" the first mm follows Y and gives the month, the second follows
            // H and gives minutes.
            if (token == u'M' && last == u'H')
                token = u'N';
            // Quoted text and separators leave last alone, so "h'時'm" still gives minutes. After
            // minutes it holds N, so another m is a month again.
            last = token;
        }
        switch (token) {
        case u'Y':
            out += count <= 2 ? number(date.year() % 100, 2) : number(date.year(), 4);
            break;
        case u'G':
            if (const Era *era = eraOf(date))
                out += count == 1 ? QString(QChar(era->name[0])) : QString::fromUtf16(era->name);
            break;
        case u'E':
            out += number(eraYear(date), count == 1 ? 1 : 2);
            break;
        case u'M':
            if (count <= 2)
                out += number(date.month(), int(count));
            else
                out += QString::number(date.month()) + u'月';
            break;
        case u'D':
            if (count <= 2)
                out += number(date.day(), int(count));
            else if (count <= 4)
                out += QString::fromUtf16(kDayNames[date.dayOfWeek() - 1])
                    + (count == 4 ? QStringLiteral("曜日") : QString());
            else
                appendDateTime(out, count == 5 ? kShortDate : kLongDate, dt);
            break;
        case u'H':
            out += number(time.hour(), count == 1 ? 1 : 2);
            break;
        case u'N':
            out += number(time.minute(), count == 1 ? 1 : 2);
            break;
        case u'S':
            out += number(time.second(), count == 1 ? 1 : 2);
            break;
        case u'Z':
            out += number(time.msec(), count == 1 ? 1 : 3);
            break;
        case u'T':
            appendDateTime(out, count == 1 ? kShortTime : kLongTime, dt);
            break;
        case u'C':
            appendC(out, dt);
            break;
        default:
            // Separators and every other character stand for themselves; the system's
            // date and time separators are '/' and ':'.
            out += pattern.sliced(i, count);
            break;
        }
        i += count;
    }
}

} // namespace

const Era *eraOf(QDate date)
{
    // Newest first: the first era that began on or before the date is the right one. The pointer
    // returned leads into the static table, so nobody frees it.
    for (auto it = std::rbegin(kEras); it != std::rend(kEras); ++it) {
        if (date >= it->firstDay)
            return &*it;
    }
    return nullptr;
}

int eraYear(QDate date)
{
    const Era *era = eraOf(date);
    // Era years change on 1 January, not on the anniversary: 1989-01-08 is 平成1 and 1990-01-01 is
    // already 平成2.
    return era ? date.year() - era->firstDay.year() + 1 : date.year();
}

QString formatDateTime(QStringView pattern, const QDateTime &dateTime)
{
    QString out;
    appendDateTime(out, pattern, dateTime);
    return out;
}

QString dateToStr(QDate date)
{
    // The midnight time only completes the QDateTime; the short date pattern does not read it.
    return formatDateTime(kShortDate, QDateTime(date, QTime(0, 0)));
}

QString dateTimeToStr(const QDateTime &dateTime)
{
    QString out;
    appendC(out, dateTime);
    return out;
}

} // namespace fmt
