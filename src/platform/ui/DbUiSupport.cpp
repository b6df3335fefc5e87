/*
 * Holds the rules that data-bound boxes and cells share for typed text: which characters a field
 * takes, what text an edit starts from, which list entry is meant and how many CP932 bytes fit.
 * Refusals reach the user as a beep, an error box or a message text, depending on where they
 * arise.
 */
#include "platform/ui/DbUiSupport.h"

#include "platform/db/Field.h"
#include "platform/db/FieldDomain.h"
#include "platform/text/Cp932.h"
#include "platform/text/SystemText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QLineEdit>
#include <QPointer>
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

bool filtersNumberKeys(const Field &field)
{
    return field.IsNumeric() || (field.Domain() && field.Domain()->digitsOnly);
}

bool isNumberChar(const Field &field, QChar ch)
{
    // isDigit also accepts full-width and other Unicode digits; the limit of 128 leaves just 0 to
    // 9.
    if (ch.isDigit() && ch.unicode() < 128)
        return true;
    // Must come before the sign test, so that a code of digits never takes "-".
    if (field.Domain() && field.Domain()->digitsOnly)
        return false;
    if (ch == u'+' || ch == u'-')
        return true;
    const FieldType type = field.DataType();
    const bool fractional = type == FieldType::Float || type == FieldType::Currency;
    return fractional && (ch == u'.' || ch == u'e' || ch == u'E');
}

bool showsZeroAsBlank(const Field &field)
{
    if (field.IsNull() || !field.DisplayText().trimmed().isEmpty())
        return false;
    if (field.IsNumeric())
        return field.AsFloat() == 0;
    // A quantity or price kept as text ("0").
    bool isNumber = false;
    // Text such as "0.00" counts as zero. Blank or non-numeric text fails the conversion, and for
    // other types isNumber stays false, so the 1 is never taken for a number.
    const double value = field.IsText() ? field.Text().trimmed().toDouble(&isNumber) : 1;
    return isNumber && value == 0;
}

QString editText(const Field &field)
{
    return showsZeroAsBlank(field) ? QString() : field.Text();
}

QString listEntry(const Field &field, const QStringList &entries, const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty() || entries.contains(text))
        return text;
    // Full-width digits stand for the entry they spell ("３" for "3").
    const QString keys = systext::plainKeys(text);
    if (entries.contains(keys))
        return keys;
    for (const QString &entry : entries) {
        // For "1 ﾏｽﾀ数量" the part before the first blank, "1", is compared, and the whole entry is
        // returned. Entries without a blank, or starting with one, are passed over; the first
        // match wins.
        const qsizetype blank = entry.indexOf(u' ');
        if (blank > 0 && systext::plainKeys(QStringView(entry).left(blank)) == keys)
            return entry;
    }
    // No return follows, so this function relies on RefuseText not coming back.
    field.RefuseText(text, QStringLiteral("一覧の値"));
}

void showText(QLineEdit &box, const QString &text)
{
    // setText runs the validator, and ByteLengthValidator would cut the stored text and beep. The
    // QPointer turns null should the validator be deleted meanwhile.
    const QPointer<const QValidator> limit = box.validator();
    box.setValidator(nullptr);
    box.setText(text);
    box.setValidator(limit);
}

int wheelNotches(int &remainder, const QWheelEvent *event)
{
    remainder += event->angleDelta().y();
    // A step is 120: three turns of 50 give 0, 0 and then 1 notch with 30 left over. Division
    // truncates toward zero, so -150 gives -1 and leaves -30.
    const int notches = remainder / QWheelEvent::DefaultDeltasPerStep;
    remainder %= QWheelEvent::DefaultDeltasPerStep;
    return notches;
}

QString widthRefusal(const Field &field, const QString &text)
{
    if (field.DataType() != FieldType::String || field.Size() <= 0
        || cp932::byteLength(text) <= field.Size())
        return {};
    const QString label = field.MessageLabel();
    const QString why = dbdomain::widthRefusal(field.Size(), text);
    return label.isEmpty() ? why : QStringLiteral("項目 '%1' : ").arg(label) + why;
}

// What was just typed or committed by the input method ends at the caret: of it, the whole
// characters that fit are kept, and the cut is heard.
QValidator::State ByteLengthValidator::validate(QString &input, int &pos) const
{
    // With max_ 4, typing "あ" after the "b" of "abcd" makes 6 bytes; the loop removes the "あ"
    // before the caret, which leaves "abcd" with the caret at 2.
    qsizetype over = cp932::byteLength(input) - max_;
    if (over <= 0)
        return Acceptable;
    int at = qBound(0, pos, int(input.size()));
    while (over > 0 && at > 0) {
        // A surrogate pair goes as a whole, so that no half character stays behind.
        const int width = input.at(at - 1).isLowSurrogate() && at > 1 ? 2 : 1;
        over -= cp932::byteLength(QStringView(input).sliced(at - width, width));
        input.remove(at - width, width);
        at -= width;
    }
    // Everything before the caret is gone and the rest is still too wide, so QLineEdit is told to
    // refuse the change.
    if (over > 0)
        return Invalid;
    pos = at;
    refuseKey();
    return Acceptable;
}

} // namespace dbui
