#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The unit code notation: leading blanks (code 32), at most one sign, then decimal digits within
// the 32-bit range or a hexadecimal number after $, x, X, 0x or 0X (at most 8 significant digits,
// read as a two's complement pattern), and nothing after the last digit.
std::optional<qint32> parseUnitCode(const QString& text);
