#pragma once

#include "printing/QRComponents.h"

// The label of every fixed text and data item of a layout. The report drawing reads its
// properties and draws it itself (ZMSys); the design view's own painting has no user here.
class TZMQRLabel : public TQRPrintable {
public:
    QRKind kind() const override { return QRKind::Label; }

    QString Caption;
    ReportFont Font;
    int Alignment = 0; // 0 left, 1 right, 2 centre
    bool Transparent = true;
    bool AutoSize = false;
    bool WordWrap = true;
    bool ZMuto = false; // the width follows the text
    bool ThousandsSeparator = false;
    bool YenMark = false;
    int CharSpacing = 0; // screen pixels

    // The caption as a number text when either flag asks for it.
    QString numberText() const { return NumberText(Caption, ThousandsSeparator, YenMark); }

    // The yen mark. Layouts once drew the character 0x5C, which Japanese fonts show as the
    // yen sign but which a PDF's text, and any other font, reads as a backslash.
    static constexpr QChar YenSign {u'\u00A5'};

    // Thousands separators and the yen mark for a text of digits, "-" and "." only; other
    // texts unchanged.
    static QString NumberText(const QString &text, bool thousands, bool yen);
};
