#include "platform/ui/DbUiSupport.h"

#include "platform/db/Field.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QWheelEvent>

namespace dbui {

void showError(const std::exception_ptr &error)
{
    ui::ErrorHandler::show(error);
}

bool confirmDelete()
{
    return ui::messageDlg(QStringLiteral("レコードを削除しますか？"), ui::BoxKind::Confirmation,
                          ui::Buttons::OkCancel)
        == ui::Answer::Ok;
}

void refuseKey()
{
    ui::beep(ui::Beep::Default);
}

bool isNumberChar(const Field &field, QChar ch)
{
    if (ch.isDigit() && ch.unicode() < 128)
        return true;
    if (ch == u'+' || ch == u'-')
        return true;
    const FieldType type = field.DataType();
    const bool fractional = type == FieldType::Float || type == FieldType::Currency;
    return fractional && (ch == u'.' || ch == u'e' || ch == u'E');
}

int wheelNotches(int &remainder, const QWheelEvent *event)
{
    remainder += event->angleDelta().y();
    const int notches = remainder / QWheelEvent::DefaultDeltasPerStep;
    remainder %= QWheelEvent::DefaultDeltasPerStep;
    return notches;
}

QValidator::State ByteLengthValidator::validate(QString &input, int &) const
{
    return cp932::byteLength(input) <= max_ ? Acceptable : Invalid;
}

} // namespace dbui
