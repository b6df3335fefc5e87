#include "exchange/ImportWarning.h"

#include "platform/db/Field.h"
#include "platform/db/FieldDomain.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>

namespace exchange {

QVariant ImportWarning::bring(const Field &field, const QVariant &value, const QString &place,
                              Decimals decimals)
{
    const FieldDomain *declared = field.Domain();
    if (!declared)
        return value;
    FieldDomain domain = *declared;
    if (decimals == Decimals::Stored)
        domain.entryDecimals = domain.decimals;
    else if (decimals == Decimals::NumericBox)
        domain.entryDecimals = std::min(3, domain.decimals);
    // A number an import cannot keep becomes 0, as an empty one does.
    if (domain.kind == FieldDomain::Kind::Number && !domain.fallback.isValid())
        domain.fallback = QStringLiteral("0");
    const dbdomain::Brought brought = dbdomain::bring(domain, value);
    if (brought.changed) {
        // A range follows the value read as a field's own range message follows its name:
        // "率1 '5000' は -999 から 999 の範囲が許されます → '0'".
        QString note = brought.note;
        const QString shown = value.typeId() == QMetaType::Double
            ? fmt::floatToStr(value.toDouble())
            : value.toString();
        const QString joined = QStringLiteral("%1 '%2' : は").arg(domain.caption, shown);
        if (note.startsWith(joined))
            note.replace(joined.size() - 4, 3, QStringLiteral(" "));
        entries_ << Entry {place, note};
    }
    return brought.value;
}

QString ImportWarning::noFigure(const Field &field, const QString &read, const QString &place)
{
    const QString caption = field.Domain() ? field.Domain()->caption : field.DisplayLabel();
    entries_ << Entry {place,
                       QStringLiteral("%1 '%2' は数値ではありません。→ '0'").arg(caption, read)};
    return QStringLiteral("0");
}

QString ImportWarning::text() const
{
    if (entries_.isEmpty())
        return {};
    // A file of many such values names the first ones: the box stays on the screen.
    constexpr qsizetype kShown = 20;
    QStringList lines {QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。")};
    for (qsizetype i = 0; i < std::min(kShown, entries_.size()); ++i)
        lines << entries_[i].place + QStringLiteral(" の") + entries_[i].note;
    if (entries_.size() > kShown)
        lines << QStringLiteral("ほか %1 件").arg(entries_.size() - kShown);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace exchange
