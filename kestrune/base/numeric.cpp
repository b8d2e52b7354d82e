// C-locale number formatting and parsing. std::to_chars and std::from_chars are
// specified to behave as printf and strtod in the "C" locale, independent of the
// process locale that QCoreApplication sets from the environment.
#include "kestrune/base/numeric.h"

#include "kestrune/base/rect.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <charconv>
#include <string>

namespace kestrune {

QString FormatInt(std::int64_t v)
{
    std::array<char, 32> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

namespace {
QString FormatReal(double v, std::chars_format fmt, int precision)
{
    // "%f" of 1e308 needs 309 digits before the point plus the precision.
    std::string buf(400 + static_cast<size_t>(std::max(precision, 0)), '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, fmt, std::max(precision, 0));
    if (res.ec != std::errc()) return {};
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

bool IsCSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}
// For a number from_chars found out of range: whether it underflowed (below one) rather
// than overflowed, from where its first significant digit stands and its exponent.
bool MagnitudeBelowOne(const char* p, const char* end, bool hex)
{
    auto isDigit = [hex](char c) { return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9'; };
    // m: the mantissa lies in [base^(m-1), base^m). Digits before the point from the
    // first significant one count up; zeros after the point before it count down.
    std::int64_t m = 0;
    bool significant = false, fraction = false;
    for (; p != end && (isDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (!significant && *p == '0') {
            if (fraction) --m;
        } else {
            significant = true;
            if (!fraction && m < (std::int64_t(1) << 40)) ++m;
            if (fraction) break;
        }
    }
    for (; p != end && (isDigit(*p) || *p == '.'); ++p) {
    }
    std::int64_t exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            if (exponent < (std::int64_t(1) << 40)) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    // A hexadecimal digit is four powers of two, the unit of its exponent.
    return (hex ? 4 * m + exponent : m + exponent) <= 0;
}

} // namespace

QString FormatFixed(double v, int precision)
{
    return FormatReal(v, std::chars_format::fixed, std::min(precision, 100));
}

QString FormatGeneral(double v, int precision)
{
    // printf treats a precision of 0 for %g as 1.
    return FormatReal(v, std::chars_format::general, std::clamp(precision, 1, 100));
}

int ParseInt(QStringView s, bool* ok)
{
    qsizetype i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    bool any = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        any = true;
        if (value <= std::int64_t(1) << 40) value = value * 10 + (s[i].unicode() - u'0');
    }
    if (ok) *ok = any;
    if (!any) return 0;
    return detail::SaturateToInt(negative ? -value : value);
}

double ParseDouble(QStringView s, bool* ok)
{
    qsizetype i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // from_chars takes a sign of its own; a second sign is no number.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        if (ok) *ok = false;
        return 0.0;
    }
    // from_chars reads only ASCII; anything else ends the number anyway.
    std::string ascii;
    ascii.reserve(static_cast<size_t>(std::min<qsizetype>(s.size() - i, 512)));
    for (; i < s.size() && s[i].unicode() < 0x80; ++i) ascii.push_back(static_cast<char>(s[i].unicode()));
    // strtod reads "0x1.8p3" too; from_chars wants hexadecimal without its prefix.
    const bool hex = ascii.size() > 2 && ascii[0] == '0' && (ascii[1] == 'x' || ascii[1] == 'X') &&
                     (std::isxdigit(static_cast<unsigned char>(ascii[2])) ||
                      (ascii[2] == '.' && ascii.size() > 3 && std::isxdigit(static_cast<unsigned char>(ascii[3]))));
    const char* first = ascii.data() + (hex ? 2 : 0);
    double value = 0;
    auto res = std::from_chars(first, ascii.data() + ascii.size(), value, hex ? std::chars_format::hex : std::chars_format::general);
    bool parsed = res.ec == std::errc() && res.ptr != first;
    if (res.ec == std::errc::result_out_of_range) {
        // strtod answers HUGE_VAL or 0 for values out of range; from_chars leaves value unset.
        parsed = true;
        value = MagnitudeBelowOne(first, res.ptr, hex) ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (ok) *ok = parsed;
    if (!parsed) return 0.0;
    return negative ? -value : value;
}

} // namespace kestrune
