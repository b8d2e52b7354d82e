// The real-to-integer rule and C-locale number text, checked against the C
// library's own printf in the "C" locale while the process locale uses a comma.
#include "kestrune/base/numeric.h"
#include "kestrune/base/randomgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace {

using kestrune::FormatFixed;
using kestrune::FormatGeneral;
using kestrune::FormatInt;
using kestrune::ParseDouble;
using kestrune::ParseInt;
using kestrune::ToInt;

// ToInt truncates toward zero and clamps out-of-range values and infinities to INT_MIN or INT_MAX.
// NaN gives 0. 2147483646.9 truncates to 2147483646 rather than reaching INT_MAX.
TEST(Numeric, ToIntTruncatesAndSaturates)
{
    const std::pair<double, int> cases[] = {
        {2.9, 2}, {-2.9, -2}, {0.0, 0}, {-0.0, 0}, {1e10, INT_MAX}, {-1e10, INT_MIN},
        {INFINITY, INT_MAX}, {-INFINITY, INT_MIN}, {NAN, 0}, {2147483646.9, 2147483646}, {-2147483648.0, INT_MIN},
    };
    for (auto [in, expected] : cases) EXPECT_EQ(ToInt(in), expected) << in;
}

// printf in the C locale, whatever the process locale is.
std::string CPrintf(const char* format, double v)
{
    // uselocale changes only this thread's locale, so the fixture's process-wide comma locale
    // stays set. The old locale is restored and the new one freed before returning.
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    locale_t old = uselocale(c);
    // The widest output here is "%f" of 1e300: 301 integer digits plus ".000000" makes 308
    // characters, which fits in 512.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, v);
    uselocale(old);
    freelocale(c);
    return buf;
}

// SetUp tries each locale name in turn and keeps the first one setlocale accepts. m_comma records
// whether any was accepted.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name is copied into a std::string because the pointer setlocale returns may be
        // overwritten by the next setlocale call.
        m_old = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name)) {
                m_comma = true;
                break;
            }
        }
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    std::string m_old;
    bool m_comma = false;
};

TEST_F(CommaLocale, FormattingMatchesPrintfByteForByte)
{
    // The values include negative zero, the rounding cases 0.0000005 and 0.0000015 at the sixth
    // decimal, and the subnormal -1e-320. They also include magnitudes whose "%f" form is hundreds
    // of digits long.
    const double fixed[] = {0.0, -0.0, 0.5, 1.0 / 3, -2.5e-7, 123456789.125, 1e20, 1e300, 0.0000005, 0.0000015, -1e-320};
    for (double v : fixed) {
        EXPECT_EQ(FormatFixed(v).toStdString(), CPrintf("%f", v)) << v;
        EXPECT_EQ(FormatGeneral(v).toStdString(), CPrintf("%g", v)) << v;
        EXPECT_EQ(FormatFixed(v, 2).toStdString(), CPrintf("%.2f", v)) << v;
    }
    // A wide sweep of magnitudes from a fixed seed.
    MRandomLCG g(12345);
    for (int i = 0; i < 2000; ++i) {
        // A value between -1 and 1 is scaled by 2 to a power from -60 to 60. ASSERT stops at the
        // first mismatch rather than reporting all 2000 draws.
        const double v = std::ldexp(g.randF(-1.0f, 1.0f), g.randI(-60, 60));
        ASSERT_EQ(FormatFixed(v).toStdString(), CPrintf("%f", v)) << v;
        ASSERT_EQ(FormatGeneral(v).toStdString(), CPrintf("%g", v)) << v;
    }
    EXPECT_EQ(FormatInt(-2147483648LL).toStdString(), "-2147483648");
    EXPECT_EQ(FormatGeneral(0.1), QStringLiteral("0.1"));
    // Without a comma locale the test still passes, and this line prints why the comparison is
    // weaker.
    if (!m_comma) std::printf("note: no comma-decimal locale here; compared in the C locale only\n");
}

TEST_F(CommaLocale, ParsingIgnoresTheProcessLocale)
{
    struct Case {
        const char16_t* text;
        double value;
        bool ok;
    };
    // Leading blanks are skipped and trailing text ignored. "1,5" stops at the comma and gives 1,
    // even under a comma locale. Text with no digits, such as "-", "--4" or "+-4", sets ok to
    // false. Overflow still counts as a number.
    const Case cases[] = {
        {u"1.5", 1.5, true},      {u"  -0.25xyz", -0.25, true}, {u"+3e2", 300, true},
        {u".5", 0.5, true},       {u"1,5", 1, true},            {u"abc", 0, false},
        {u"", 0, false},          {u"-", 0, false},             {u"1e999", INFINITY, true},
        {u"1e-999", 0, true},     {u"--4", 0, false},           {u"+-4", 0, false},     {u"0.03937008", 0.03937008, true},
    };
    for (const Case& c : cases) {
        // ok starts at the opposite of the expected flag, so the check proves ParseDouble set it.
        bool ok = !c.ok;
        EXPECT_EQ(ParseDouble(QStringView(c.text), &ok), c.value) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(ok, c.ok) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(Numeric, ParseDoubleOutOfRangeAndHexadecimalAsStrtod)
{
    // Beyond the range strtod gives infinity, below it 0, wherever the exponent stands:
    // in digits before or after the point, or in an exponent part.
    const std::u16string tinyDigits = u"0." + std::u16string(400, u'0') + u"1";
    const std::u16string hugeDigits = u"1" + std::u16string(400, u'0');
    const std::u16string tinyByBoth = u"0." + std::u16string(200, u'0') + u"1e-200";
    const std::u16string backInRange = u"0." + std::u16string(400, u'0') + u"1e400";
    struct Case {
        std::u16string text;
        double value;
        bool ok;
    };
    const Case cases[] = {
        {tinyDigits, 0.0, true},
        {u"-" + tinyDigits, -0.0, true},
        {hugeDigits, INFINITY, true},
        {u"-" + hugeDigits, -INFINITY, true},
        {tinyByBoth, 0.0, true},
        {backInRange, 0.1, true},
        {u"1e-999", 0.0, true},
        {u"0.00001e999", INFINITY, true},
        {u"0x10", 16.0, true},
        {u"0x1p3", 8.0, true},
        {u"-0X.8", -0.5, true},
        {u"0x1.8P1xyz", 3.0, true},
        {u"0x1p-5000", 0.0, true},
        {u"0x1p5000", INFINITY, true},
        {u"0x", 0.0, true},   // the "0" only, as strtod reads it
        {u"0xg", 0.0, true},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromStdU16String(c.text);
        bool ok = !c.ok;
        const double value = ParseDouble(text, &ok);
        EXPECT_EQ(value, c.value) << text.left(40).toStdString();
        // signbit separates -0.0 from 0.0, which EXPECT_EQ treats as equal.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << text.left(40).toStdString();
        EXPECT_EQ(ok, c.ok) << text.left(40).toStdString();
    }
}

TEST(Numeric, ParseIntIsAtoiWithoutOverflow)
{
    struct Case {
        const char16_t* text;
        int value;
        bool ok;
    };
    // Twenty nines clamp to INT_MAX instead of overflowing. "3.9" stops at the point and gives 3.
    // "x1" has no leading digit, so ok is false.
    const Case cases[] = {
        {u"42", 42, true},         {u"  -17 apples", -17, true}, {u"+8", 8, true},
        {u"x1", 0, false},         {u"", 0, false},              {u"99999999999999999999", INT_MAX, true},
        {u"-99999999999999", INT_MIN, true}, {u"3.9", 3, true},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(ParseInt(QStringView(c.text), &ok), c.value) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(ok, c.ok);
    }
}

} // namespace
