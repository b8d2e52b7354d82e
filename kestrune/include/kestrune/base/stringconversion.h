// 8-bit and 16-bit text conversion. The 8-bit form is the locale's encoding
// (UTF-8 on Linux, the ANSI code page on Windows); buffers are always terminated
// and never cut a character in half.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

// Bytes needed for the 8-bit form, terminator included.
KESTRUNE_EXPORT int winGetSizeANSI(const QString& source);
// Converts into destination (size in bytes, terminator included); returns destination.
KESTRUNE_EXPORT char* winToANSI(char* destination, const QString& source, int destinationSize);
// As winToANSI, for the console's code page (the same encoding on Linux).
KESTRUNE_EXPORT char* winToOEM(char* destination, const QString& source, int destinationSize);
// UTF-16 code units needed for source, terminator included.
KESTRUNE_EXPORT int winGetSizeUNICODE(const char* source);
// Converts into destination (size in code units, terminator included); returns destination.
KESTRUNE_EXPORT char16_t* winToUNICODE(char16_t* destination, const char* source, int destinationSize);
// A new terminated UTF-16 copy of source, owned by the caller.
KESTRUNE_EXPORT std::unique_ptr<char16_t[]> winAnsiToTCHAR(const char* source);

namespace kestrune {
KESTRUNE_EXPORT QByteArray ToAnsi(const QString& text);
KESTRUNE_EXPORT QString FromAnsi(QByteArrayView text);
} // namespace kestrune
