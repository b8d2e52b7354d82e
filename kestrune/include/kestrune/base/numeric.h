// Number conversions shared by every layer: the one real-to-integer rule, and
// C-locale formatting and parsing that match printf and strtod byte for byte
// whatever locale the process runs in.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrune {

// Truncates toward zero and saturates at the int range; NaN gives 0.
constexpr int ToInt(double v)
{
    if (v != v) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// printf("%d") / ("%lld").
KESTRUNE_EXPORT QString FormatInt(std::int64_t v);
// printf("%.<precision>f"); precision 6 is "%f".
KESTRUNE_EXPORT QString FormatFixed(double v, int precision = 6);
// printf("%.<precision>g"); precision 6 is "%g".
KESTRUNE_EXPORT QString FormatGeneral(double v, int precision = 6);

// Reads a leading decimal integer as atoi does (spaces, sign, digits, anything after
// is ignored), but saturates instead of overflowing. ok is false when no digit was read.
KESTRUNE_EXPORT int ParseInt(QStringView s, bool* ok = nullptr);
// Reads a leading real as strtod does in the C locale ("1.5e3", "-.5", "inf");
// 0 and ok = false when there is no number. Hexadecimal ("0x1p3") as strtod reads it;
// values beyond the range give infinity, those below it 0.
KESTRUNE_EXPORT double ParseDouble(QStringView s, bool* ok = nullptr);

} // namespace kestrune
