/*
 * Nothing is drawn here: the drawing calls append formatted text to log, in the order they come.
 * The describe overloads turn geometry and tools into text, and the drawing methods read the pen,
 * brush or font that is current at the moment of the call, so a tool that is set but not drawn
 * with leaves no trace. Clip changes get lines of their own, while a clip passed along with a text
 * run goes at the end of that run's line.
 */
#include "platform/print/RecordingCanvas.h"

namespace print {

RecordingCanvas::RecordingCanvas(int dpiX, int dpiY, QSize pageSize) : Canvas(dpiX, dpiY, pageSize)
{ }

QString RecordingCanvas::describe(const Pen &pen)
{
    return QStringLiteral("pen(%1,%2,%3)").arg(int(pen.style)).arg(pen.width).arg(pen.color.name());
}

QString RecordingCanvas::describe(const Brush &brush)
{
    return QStringLiteral("brush(%1,%2)").arg(int(brush.style)).arg(brush.color.name());
}

QString RecordingCanvas::describe(const Font &font)
{
    // The four style flags stand together without separators and vanish when off: bold and
    // underline at height 40 give ",40,bu,".
    return QStringLiteral("font(%1,%2,%3%4%5%6,%7)")
        .arg(font.face)
        .arg(font.height)
        .arg(font.bold ? "b" : "")
        .arg(font.italic ? "i" : "")
        .arg(font.underline ? "u" : "")
        .arg(font.strikeOut ? "s" : "")
        .arg(font.color.name());
}

QString RecordingCanvas::describe(const Rect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

void RecordingCanvas::line(int x1, int y1, int x2, int y2)
{
    log.append(
        QStringLiteral("line %1,%2-%3,%4 %5").arg(x1).arg(y1).arg(x2).arg(y2).arg(describe(pen())));
}

void RecordingCanvas::fillRect(const Rect &rect)
{
    log.append(QStringLiteral("fill %1 %2").arg(describe(rect), describe(brush())));
}

void RecordingCanvas::rectangle(const Rect &rect)
{
    log.append(
        QStringLiteral("rect %1 %2 %3").arg(describe(rect), describe(pen()), describe(brush())));
}

void RecordingCanvas::ellipse(const Rect &rect)
{
    log.append(
        QStringLiteral("ellipse %1 %2 %3").arg(describe(rect), describe(pen()), describe(brush())));
}

void RecordingCanvas::image(const Rect &rect, const QImage &picture)
{
    log.append(QStringLiteral("image %1 %2x%3")
                   .arg(describe(rect))
                   .arg(picture.width())
                   .arg(picture.height()));
}

void RecordingCanvas::setClip(const Rect &rect)
{
    log.append(QStringLiteral("clip %1").arg(describe(rect)));
}

void RecordingCanvas::clearClip()
{
    log.append(QStringLiteral("noclip"));
}

void RecordingCanvas::glyphs(int x, int y, const QString &text, const QList<int> &advances,
                             const Rect *clip)
{
    QStringList adv;
    for (int a : advances)
        adv.append(QString::number(a));
    // The last four values go into a single arg call, which substitutes them in one pass, so a
    // "%5" inside the drawn text stays as it is.
    log.append(QStringLiteral("text %1,%2 \"%3\" [%4] %5%6")
                   .arg(x)
                   .arg(y)
                   .arg(text, adv.join(QLatin1Char(' ')), describe(font()),
                        clip ? QStringLiteral(" clip ") + describe(*clip) : QString()));
}

} // namespace print
