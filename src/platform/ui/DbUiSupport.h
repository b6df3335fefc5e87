#pragma once

#include <QString>
#include <QStringList>
#include <QValidator>

#include <exception>

class Field;
class QLineEdit;
class QWheelEvent;

// What the data-aware controls and grids share: how they report a field's refusal and ask
// before deleting, and the entry rules a field puts on typed text.
namespace dbui {

// The error box of the application's error handler (a silent abort shows nothing).
void showError(const std::exception_ptr &error);
// "Delete the record?" with OK and Cancel; true for OK.
bool confirmDelete();
// The refusal beep of a key.
void refuseKey();
// Whether a box or cell of the field takes only the characters of a number: number fields,
// and codes kept as text that the field's rule keeps to digits (提出先No.).
bool filtersNumberKeys(const Field &field);
// Characters a number field can hold: digits and signs, and for fractional fields the point
// and the exponent; digits alone for a code of digits.
bool isNumberChar(const Field &field, QChar ch);

// A number (or a number kept as text) the field shows as blank while it is zero (a display
// format such as "0.0000;;#.####", or its own text handler): such a box or cell is edited from
// a blank text too, so that a digit typed there stands alone instead of going before a 0
// nobody sees.
bool showsZeroAsBlank(const Field &field);
// The text a box or cell starts its edit with.
QString editText(const Field &field);

// The entry of a pick list that a typed text stands for: the entry itself, or the code it
// begins with ("1" for "1 ﾏｽﾀ数量", typed in plain keys or full-width); an empty text stays
// empty, for the field to take as it takes no entry. Any other text is refused as the field
// refuses what it cannot hold, naming it: "項目 '数量区分' : '3' は一覧の値ではありません。".
QString listEntry(const Field &field, const QStringList &entries, const QString &typed);

// The whole notches a turn of the wheel adds up to; the part of a notch left over (fine
// wheels send less than a notch at a time) stays in remainder for the next turn.
int wheelNotches(int &remainder, const QWheelEvent *event);

// Shows a field's text in a box as it stands: a stored text wider than the box's limit is not
// cut (only what the user adds is).
void showText(QLineEdit &box, const QString &text);

// The refusal of a text wider than the field holds (its width in CP932 bytes), naming the
// field as the table layer does: "項目 '名称' : '…' は 80 バイトを超えます（全角 40 文字まで）。";
// empty when it fits. What a paste into the field's box or cell is judged by (ui::PasteCheck).
QString widthRefusal(const Field &field, const QString &text);

// Limits a text to the field's width in CP932 bytes as it is typed: what the input method
// commits past the width keeps its whole characters that fit, and the cut is heard. A paste
// is judged whole before it reaches the box (ui::PasteCheck).
class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(int maxBytes, QObject *parent) : QValidator(parent), max_(maxBytes) { }
    int maxBytes() const { return max_; }
    State validate(QString &input, int &pos) const override;

private:
    int max_;
};

} // namespace dbui
