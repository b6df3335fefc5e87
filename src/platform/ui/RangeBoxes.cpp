#include "platform/ui/RangeBoxes.h"

#include "platform/ui/KeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

bool RangeBoxKeyPasses(int key, const QString &text)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter
        || key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab
        || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Delete
        || key == Qt::Key_Home || key == Qt::Key_End)
        return true;
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

RangeBoxes::RangeBoxes(QLineEdit *start, QLineEdit *end, QObject *parent)
    : QObject(parent), start_(start), end_(end)
{ }

void RangeBoxes::FilterKeys()
{
    for (QLineEdit *box : {start_, end_}) {
        ui::closeInputMethod(box);
        box->installEventFilter(this);
    }
}

void RangeBoxes::SelectAll(bool all)
{
    if (all) {
        start_->setText(QStringLiteral("1"));
        end_->setText(QStringLiteral("999"));
    }
    start_->setEnabled(!all);
    end_->setEnabled(!all);
}

bool RangeBoxes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == start_ || watched == end_)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!(key->modifiers() & Qt::ControlModifier)
            && !RangeBoxKeyPasses(key->key(), key->text())) {
            ui::beep();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::optional<RangeRefusal> CheckLineRange(int start, int end, int maxLine)
{
    if (start == 0 || end == 0)
        return RangeRefusal {QStringLiteral("行に 0 は指定できません。"), ui::BoxKind::Error};
    if (start > maxLine || end > maxLine)
        return RangeRefusal {QStringLiteral("指定範囲が明細の最大行を超えています。"),
                             ui::BoxKind::Warning};
    if (end < start)
        return RangeRefusal {QStringLiteral("開始行が終了行より大きい。"), ui::BoxKind::Warning};
    return std::nullopt;
}
