#include "exchange/ImportWarning.h"

#include <algorithm>

namespace exchange {

void ImportWarning::add(const QString &place, const QString &caption, const QString &read,
                        const QString &kept)
{
    entries_ << Entry {place, caption, read, kept.isEmpty() ? QStringLiteral("空欄") : kept};
}

QString ImportWarning::text() const
{
    if (entries_.isEmpty())
        return {};
    // A file of many such values names the first ones: the box stays on the screen.
    constexpr qsizetype kShown = 20;
    QStringList lines {QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。")};
    for (qsizetype i = 0; i < std::min(kShown, entries_.size()); ++i) {
        const Entry &e = entries_[i];
        lines << e.place + QStringLiteral(" の") + e.caption + QStringLiteral("：") + e.read
                + QStringLiteral(" → ") + e.kept;
    }
    if (entries_.size() > kShown)
        lines << QStringLiteral("ほか %1 件").arg(entries_.size() - kShown);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace exchange
