#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QLineEdit;
class QWidget;

namespace ui {

// What a box does with a paste. Every paste into it (the paste key, the context menu's
// 貼り付け, a drop, the middle button's selection) is judged whole, as the box's text would read
// with it, before it is made: one the box would not take whole (longer or wider than its
// room, or one its validator would cut or change) changes nothing and is refused in one box
// naming the box. Typing stops at the box's room with a beep, as it did; a paste is never cut
// or cleaned unseen.
class PasteCheck : public QObject {
public:
    // The whole refusal of the text the box would hold; empty when the box takes it.
    using Judge = std::function<QString(const QString &text)>;
    // How a refusal is said: by default the information beep and an error box, as the
    // application's error handler shows a field's refusal.
    using Refuse = std::function<void(const QString &message)>;

    // Judges the box's pastes for as long as it lives; a second call replaces the judge.
    static PasteCheck *install(QLineEdit *box, Judge judge, Refuse refuse = {});
    // A box of a dialog: judged by its maximum length and its byte limit (a
    // dbui::ByteLengthValidator), a refusal naming it by its caption.
    static PasteCheck *install(QLineEdit *box, const QString &caption);

    // The clipboard pasted into the box as a window's 貼り付け command pastes it: judged first
    // where the box judges its pastes. False when it was refused.
    static bool paste(QLineEdit *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PasteCheck(QLineEdit *box, Judge judge, Refuse refuse);
    static PasteCheck *of(QLineEdit *box);
    // Whether a paste of `pasted` at `at` (-1: over the selection, or at the caret) passes;
    // a refused one is said.
    bool takes(const QString &pasted, int at = -1);
    void contextMenu(const QPoint &globalPos);

    QLineEdit *box_;
    Judge judge_;
    Refuse refuse_;
};

// Judges the pastes of each box of a form by its own room (PasteCheck::install(box, caption)):
// the boxes by their component names, each with the caption a refusal names it by.
void checkPastes(QWidget *form, std::initializer_list<std::pair<const char *, const char *>> boxes);

// The text a box would read with `pasted` put over its selection, or at its caret (at `at`
// when it is not -1).
QString textWithPaste(const QLineEdit &box, const QString &pasted, int at = -1);

// The refusals of a box's room, naming it ("項目 '開始行' : '1234' は 3 文字を超えます。"; the
// byte limit as a field's width is said).
QString lengthRefusal(const QString &caption, const QString &text, int length);
QString widthRefusal(const QString &caption, const QString &text, int bytes);

// The judge of a dialog's box (PasteCheck::install(box, caption)).
QString boxRefusal(const QLineEdit &box, const QString &caption, const QString &text);

} // namespace ui
