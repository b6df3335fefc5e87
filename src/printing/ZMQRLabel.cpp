/*
 * Groups the digits of a number text from the right, three at a time, then puts the yen sign in
 * front.
 */
#include "printing/ZMQRLabel.h"

QString TZMQRLabel::NumberText(const QString &text, bool thousands, bool yen)
{
    if (!thousands && !yen)
        return text;
    for (QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return text;
    }
    QString s = text;
    if (thousands && s.size() > 3) {
        const int point = int(s.indexOf(QLatin1Char('.')));
        // Positions from 1, as the rule counts them.
        int p = point >= 0 ? point + 1 - 3 : int(s.size()) - 2;
        // 1234567.89 has its point at index 7, so p runs 5, 2 and gives 1,234,567.89; -123 stops
        // at its minus.
        while (p > 1 && s[p - 2] != QLatin1Char('-')) {
            s.insert(p - 1, QLatin1Char(','));
            p -= 3;
        }
    }
    if (yen && !s.isEmpty())
        s.prepend(YenSign);
    return s;
}
