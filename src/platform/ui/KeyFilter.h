#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;
class QKeyEvent;
class QWidget;

namespace ui {

// A key pressed without Ctrl, Shift, Alt or Meta (the keypad's keys count as plain): the form
// in which Enter, Escape and the function keys name a window's commands; held with another
// key they are other keys.
bool plainKey(const QKeyEvent &key);

// A key press that types a character into a box. Navigation and editing keys (Tab, Backspace,
// Delete, Enter, Esc, the arrows, Home, End) and keys with Ctrl or Alt held type nothing.
bool typesCharacter(const QKeyEvent &key);

// The characters a box takes: a typed character the rule refuses beeps and goes no further;
// every key that types no character reaches the box as it is. The rule may look at the
// moment (a width box that takes nothing while no column is chosen).
class CharacterFilter : public QObject {
public:
    using Rule = std::function<bool(QChar)>;

    // Filters the box's keys for as long as the box lives; returns the filter.
    static CharacterFilter *install(QWidget *box, Rule takes);
    // Digits only, typed with plain keys (the input method closed); with `when`, nothing at
    // all while it returns false.
    static CharacterFilter *digits(QWidget *box, std::function<bool()> when = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CharacterFilter(QWidget *box, Rule takes);
    Rule takes_;
};

// A number or code box, whose input method is closed for good: the box tells the platform's
// input method it takes none, so its keys arrive plain, and a text the input method commits
// all the same arrives as the plain keys it was typed with (「１２。５」 as 1, 2, ., 5), each
// through the box's key filters as if typed; what it is still composing is not shown. Called
// again (a line edit opens its input method when made writable), it only closes it again.
void closeInputMethod(QWidget *box);
// A text box whose input method is closed but which the user may still open for words (a
// unit, a note): what the input method commits is read as the keys where it is keys alone
// (「ｍ２」 as m2), a phrase of words as it stands (本, ケース).
void foldInputMethod(QWidget *box);
// Each character of keys sent to the widget as the press and release of its key.
void sendKeys(QWidget *widget, QStringView keys);

// Enter in a grid whose cells are edited is the grid's own: it closes the cell editor (its
// text kept) or, with none open, opens one on the current cell; it never reaches the
// dialog's default button, which a second Enter after an edited cell would otherwise press.
// Enter elsewhere in the dialog still presses it.
void keepEnterInGrid(QAbstractItemView *grid);

} // namespace ui
