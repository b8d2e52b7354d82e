// 8-bit <-> UTF-16 conversion in the locale's encoding. Output buffers are always
// terminated and cut only between whole characters.
#include "kestrune/base/stringconversion.h"

#include <algorithm>
#include <cstring>

#ifdef Q_OS_WIN
#include "winlayer/system.h"

#include <string_view>
#endif

namespace kestrune {
#ifdef Q_OS_WIN
namespace {
std::wstring_view Wide(const QString& text)
{
    return {reinterpret_cast<const wchar_t*>(text.utf16()), size_t(text.size())};
}
} // namespace

QByteArray ToAnsi(const QString& text)
{
    const std::string bytes = win::ToCodePage(Wide(text), win::kAnsiCodePage);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString FromAnsi(QByteArrayView text)
{
    return QString::fromStdWString(
        win::FromCodePage(std::string_view(text.data(), size_t(text.size())), win::kAnsiCodePage));
}
#else
QByteArray ToAnsi(const QString& text)
{
    return text.toLocal8Bit();
}

QString FromAnsi(QByteArrayView text)
{
    return QString::fromLocal8Bit(text);
}
#endif
} // namespace kestrune

namespace {
constexpr unsigned kAnsi = 0;

#ifdef Q_OS_WIN
// The code page's own boundaries: a double-byte character is never cut in half.
char* ToEightBit(char* destination, const QString& source, int destinationSize, unsigned codePage)
{
    if (!destination || destinationSize <= 0) return destination;
    const std::string bytes = kestrune::win::ToCodePagePrefix(kestrune::Wide(source), codePage, size_t(destinationSize - 1));
    std::memcpy(destination, bytes.data(), bytes.size());
    destination[bytes.size()] = '\0';
    return destination;
}
#else
// Longest prefix of at most `limit` bytes that ends on a character boundary.
qsizetype Utf8Prefix(const QByteArray& bytes, qsizetype limit)
{
    qsizetype n = std::min(bytes.size(), limit);
    while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    return n;
}

char* ToEightBit(char* destination, const QString& source, int destinationSize, unsigned /*codePage*/)
{
    if (!destination || destinationSize <= 0) return destination;
    const QByteArray bytes = kestrune::ToAnsi(source);
    // Qt's 8-bit form is UTF-8 on Unix; the boundary rule holds for single-byte code pages too.
    const qsizetype n = Utf8Prefix(bytes, destinationSize - 1);
    std::memcpy(destination, bytes.constData(), size_t(n));
    destination[n] = '\0';
    return destination;
}
#endif
} // namespace

int winGetSizeANSI(const QString& source)
{
    return int(std::min<qsizetype>(kestrune::ToAnsi(source).size() + 1, INT_MAX));
}

char* winToANSI(char* destination, const QString& source, int destinationSize)
{
    return ToEightBit(destination, source, destinationSize, kAnsi);
}

char* winToOEM(char* destination, const QString& source, int destinationSize)
{
#ifdef Q_OS_WIN
    const unsigned oem = kestrune::win::kOemCodePage;
#else
    const unsigned oem = kAnsi;  // one 8-bit encoding: the locale's
#endif
    return ToEightBit(destination, source, destinationSize, oem);
}

int winGetSizeUNICODE(const char* source)
{
    if (!source) return 1;
    return int(std::min<qsizetype>(kestrune::FromAnsi(source).size() + 1, INT_MAX));
}

char16_t* winToUNICODE(char16_t* destination, const char* source, int destinationSize)
{
    if (!destination || destinationSize <= 0) return destination;
    const QString text = source ? kestrune::FromAnsi(source) : QString();
    qsizetype n = std::min<qsizetype>(text.size(), destinationSize - 1);
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate()) --n;
    std::copy_n(text.utf16(), n, destination);
    destination[n] = u'\0';
    return destination;
}

std::unique_ptr<char16_t[]> winAnsiToTCHAR(const char* source)
{
    const int size = winGetSizeUNICODE(source);
    auto buffer = std::make_unique<char16_t[]>(size_t(size));
    winToUNICODE(buffer.get(), source, size);
    return buffer;
}
