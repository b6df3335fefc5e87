#pragma once

#include <QDateTime>
#include <QString>

// Dates and times as text in the system's own dialect (Japanese settings, with the
// Japanese eras the Qt calendars lack).
namespace fmt {

struct Era {
    const char16_t *name; // "明治", "大正", "昭和", "平成", "令和"
    QDate firstDay;
};

// The era a date falls in, nullptr before the first day of 明治 (1868-01-01).
const Era *eraOf(QDate date);

// The year of the date within its era (1 in the era's first year); the Western year
// before 明治.
int eraYear(QDate date);

// A date-time formatted by a pattern of the system (letters in either case):
//   y / yy two-digit year, yyy / yyyy four digits; m, mm month (minutes right after an
//   hour); mmm, mmmm month name ("3月"); d, dd day; ddd, dddd day name ("水", "水曜日");
//   ddddd, dddddd the short and long date; g first character of the era name, gg (and
//   longer) the era name; e era year, ee (and longer) two digits; h, hh hour (0-23);
//   n, nn minute; s, ss second; z, zzz millisecond; t, tt short and long time; c short
//   date and, when not midnight, the long time; '/' the date separator "/"; ':' the time
//   separator ":"; '...' or "..." text as it stands; any other character as it stands.
// Before 明治, g gives nothing and e the Western year.
QString formatDateTime(QStringView pattern, const QDateTime &dateTime);

// The system's short date "yyyy/mm/dd".
QString dateToStr(QDate date);

// Short date and long time "yyyy/mm/dd h:nn:ss"; the time is left out at midnight.
QString dateTimeToStr(const QDateTime &dateTime);

} // namespace fmt
