// 8-bit and UTF-16 conversion: sizes, round trips, and safe truncation.
#include "kestrune/base/stringconversion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The path mixes one-byte, two-byte, three-byte and four-byte UTF-8 sequences. The last one is a
// surrogate pair in UTF-16.
const QString kMixed = QStringLiteral("Fotos/Grüße – 写真 \U0001F600.jpg");

TEST(StringConversion, RoundTripThroughTheLocaleEncoding)
{
    const int size = winGetSizeANSI(kMixed);
    // The size holds the terminator as well, and it matches the UTF-8 byte count, so the 8-bit
    // form checked here is UTF-8.
    EXPECT_EQ(size, kMixed.toUtf8().size() + 1);
    // Pre-filled with 'x', so a missing terminator makes the string comparison fail.
    std::vector<char> ansi(size_t(size), 'x');
    winToANSI(ansi.data(), kMixed, size);
    EXPECT_STREQ(ansi.data(), kMixed.toUtf8().constData());

    // Counted in UTF-16 code units plus the terminator, so the four-byte character counts as two.
    EXPECT_EQ(winGetSizeUNICODE(ansi.data()), kMixed.size() + 1);
    auto wide = winAnsiToTCHAR(ansi.data());
    EXPECT_EQ(QString::fromUtf16(wide.get()), kMixed);
    EXPECT_EQ(kestrune::FromAnsi(kestrune::ToAnsi(kMixed)), kMixed);
}

TEST(StringConversion, TruncationKeepsWholeCharacters)
{
    // "Grüße": G r (ü = 2 bytes) (ß = 2 bytes) e
    const QString text = QStringLiteral("Grüße");
    // "Grüße" is 7 bytes, or 8 with its terminator. Sizes 1 to 9 cut it at every byte, including
    // the middle of ü and of ß.
    for (int size = 1; size <= 9; ++size) {
        // Four spare 'x' bytes past the given size show any write beyond it.
        std::vector<char> buf(size_t(size) + 4, 'x');
        winToANSI(buf.data(), text, size);
        const size_t len = std::strlen(buf.data());
        EXPECT_LT(len, size_t(size));
        EXPECT_TRUE(text.toUtf8().startsWith(QByteArray(buf.data())));
        EXPECT_EQ(QString::fromUtf8(buf.data()).toUtf8(), QByteArray(buf.data()));  // valid UTF-8
        EXPECT_EQ(buf[size_t(size)], 'x');                                          // nothing past the buffer
    }

    char16_t wide[3];
    // 'a', the pair and the terminator need 4 units, but only 3 are given. The whole pair is
    // dropped rather than half of it kept.
    winToUNICODE(wide, "a\xF0\x9F\x98\x80", 3);  // "a" + a surrogate pair: the pair does not fit
    EXPECT_EQ(QString::fromUtf16(wide), QStringLiteral("a"));
}

TEST(StringConversion, NullAndEmptyArguments)
{
    // A null destination comes back as null.
    EXPECT_EQ(winToANSI(nullptr, kMixed, 10), nullptr);
    char one[1] = {'x'};
    // A size of 1 leaves room for the terminator alone.
    winToANSI(one, kMixed, 1);
    EXPECT_EQ(one[0], '\0');
    char untouched[2] = {'x', 'y'};
    // A size of 0 must write nothing at all.
    winToANSI(untouched, kMixed, 0);
    EXPECT_EQ(untouched[0], 'x');
    EXPECT_EQ(winGetSizeANSI(QString()), 1);
    EXPECT_EQ(winGetSizeUNICODE(nullptr), 1);
    EXPECT_EQ(winAnsiToTCHAR(nullptr)[0], u'\0');
}

} // namespace
