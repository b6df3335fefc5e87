#pragma once

#include "platform/ui/Dialogs.h"

#include <QObject>
#include <QString>

#include <optional>

class QLineEdit;

// The key filter of the range boxes: digits, Backspace, Enter and Escape pass (and the keys
// that move within a box); any other key beeps and is dropped. True when the key passes.
bool RangeBoxKeyPasses(int key, const QString &text);

// The start and end boxes of a line range as the range dialogs share them: the keys they
// take and the choice of every line.
class RangeBoxes : public QObject {
public:
    // The boxes belong to the caller's dialog, which owns this object too.
    RangeBoxes(QLineEdit *start, QLineEdit *end, QObject *parent);

    // Drops, with a beep, every key typed into either box that RangeBoxKeyPasses refuses
    // (keys with Ctrl pass: copy and paste); the input method is closed on both.
    void FilterKeys();
    // Every line: "1" to "999" in boxes that take no entry; otherwise the boxes take entry
    // again and keep their texts.
    void SelectAll(bool all);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *start_;
    QLineEdit *end_;
};

// Why a line range is refused, as its box says it.
struct RangeRefusal {
    QString text;
    ui::BoxKind kind;
};

// The first fault of the line range start..end of a level whose last line is maxLine: a
// line 0, a line past the last, an end before the start; nothing for a range of lines.
std::optional<RangeRefusal> CheckLineRange(int start, int end, int maxLine);
