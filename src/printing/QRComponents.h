#pragma once

#include "platform/print/Canvas.h"

#include <QImage>
#include <QString>

// The containers and the plain components the layout loader places on a report form:
// where a component sits (a band container or the page), its name and its bounds in
// 0.1 mm; shapes and pictures. The labels and grids have units of their own.
enum class QRContainer {
    None, // never drawn
    Band1, // QRBand1: bands 1 and 4
    Band2, // QRBand2: bands 2 and 3
    Page, // QR0: placed on the page, with page positions
};

enum class QRKind { Label, Shape, Image, LineGrid, DetailGrid, TakeOffGrid };

// A font of a layout: face, size in points, style bits (bold, italic, underline,
// strike-out) and colour.
struct ReportFont {
    QString Name = QStringLiteral("ＭＳ Ｐゴシック");
    int Size = 9;
    int Style = 0;
    QColor Color = Qt::black;

    bool bold() const { return Style & 1; }
    bool italic() const { return Style & 2; }
    bool underline() const { return Style & 4; }
    bool strikeOut() const { return Style & 8; }
    // The font on a surface of the given vertical resolution, at `points`.
    print::Font at(int dpiY, int points) const;
    print::Font at(int dpiY) const { return at(dpiY, Size); }
};

class TQRPrintable {
public:
    virtual ~TQRPrintable() = default;
    virtual QRKind kind() const = 0;

    QString Name;
    QRContainer Parent = QRContainer::None;
    // Bounds in 0.1 mm, relative to the band (or the page for page components).
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    int Tag = 0;

    // Characters 4 and 5 of the name: the band digit and the page-kind digit.
    int bandDigit() const { return Name.size() > 3 ? Name[3].digitValue() : -1; }
    int pageKindDigit() const { return Name.size() > 4 ? Name[4].digitValue() : -1; }
};

// Shape kinds: 0 rectangle, 1 ellipse, 2 vertical line, 3 horizontal line, 4 top and
// bottom lines, 5 left and right lines.
class TQRShape : public TQRPrintable {
public:
    QRKind kind() const override { return QRKind::Shape; }
    int Shape = 0;
    print::Pen Pen;
    print::Brush Brush;
};

class TQRImage : public TQRPrintable {
public:
    QRKind kind() const override { return QRKind::Image; }
    QImage Picture;
    bool AutoSize = false;
    bool Stretch = false;
};
