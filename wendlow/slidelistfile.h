// Slide list files (".lsl"): the entry count on the first line, then one picture
// path per line, in the locale's 8-bit encoding. Lists written on Windows (CR LF
// line ends, the ANSI code page) read back with every entry intact.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wendlow {

// Replaces entries by the file's entries. False when the file cannot be opened or
// is no regular file, and entries are then left as they were. Reading stops after
// the counted entries (a huge file chosen by mistake is not read whole), at the end
// of a file shorter than its count, or at a line too long to be a path; the count
// never sizes an allocation.
bool ReadSlideListFile(const QString& path, QStringList& entries);

// Longest line the reader takes, line end included: far beyond any path the system
// can open (PATH_MAX is 4096 bytes).
constexpr qint64 kMaxSlideListLine = 64 * 1024;

// False for a path the format cannot hold: a line feed would split it in two lines,
// and a carriage return at its end is taken for a Windows line end when read back.
bool CanStoreInSlideList(const QString& path);

// Writes the list, replacing the file atomically. False for an empty path or a file
// that cannot be written; the previous file is then unharmed.
bool WriteSlideListFile(const QString& path, const QStringList& entries);

// Text of a list file: UTF-8 (the locale's encoding here), or Windows-1252 when the
// bytes are not valid UTF-8 (a list written by the Windows program).
QString DecodeSlideListText(const QByteArray& bytes);

// The working list: "Slidelist/tmp.lsl" in the program folder while that folder is
// writable (a portable install), else under the user's data folder.
QString WorkingSlideListPath();

} // namespace wendlow
