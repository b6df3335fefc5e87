#pragma once

#include <QColor>

// Colours as the settings record and the registry keep them, 0x00BBGGRR; a system colour
// (high byte set) gives an invalid colour, which stands for the control's own.
inline QColor ColorFromRef(quint32 ref)
{
    if (ref & 0xFF000000u)
        return {};
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

inline quint32 ColorToRef(const QColor &colour)
{
    return quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
}
