#pragma once

#include <QString>
#include <QStringView>

// Numbers as the system's display formats write them: up to three sections
// "positive;negative;zero" (an empty section takes the positive one; the negative one
// without its own section gets a minus sign), "0" a digit always shown, "#" a digit
// shown when significant, "." the decimal point, "," anywhere before it grouping by
// thousands, quoted text and other characters copied. Rounding is half away from zero.
QString FormatFloat(QStringView format, double value);
