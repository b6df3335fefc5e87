#pragma once

#include "core/Fixed.h"

#include <ostream>

// Failures show the decimal value, not the bytes of the object.
inline void PrintTo(const Fixed &value, std::ostream *os)
{
    *os << value.toString().toStdString();
}
