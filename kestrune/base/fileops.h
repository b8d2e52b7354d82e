// File operations of the platform layer that report the system's own error code:
// folder creation, bounded reads, atomic replacement, removal and keeping a damaged
// file aside. Paths are Unicode; they are encoded for the system here.
#pragma once

#include "kestrune/base/systemerror.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace kestrune::platform {

// Creates the folder and its parents. A path component that exists but is no folder
// fails with ENOTDIR.
SystemError MakePath(const QString& folder, bool privateFolder);

enum class ReadOutcome { Read, Missing, Failed };
// Reads a whole file of at most maxBytes bytes. Missing when nothing is there (the
// normal first run); Failed with the error otherwise (a larger file fails with EFBIG).
// Only regular files are read: a folder fails with EISDIR, a FIFO, socket or device
// with ENODEV, and opening one never waits for a writer.
ReadOutcome ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& out, SystemError& error);

// The first maxBytes bytes of a regular file (all of a shorter one), with the same
// outcomes; *whole tells whether they are the whole file.
ReadOutcome ReadFileStart(const QString& path, qint64 maxBytes, QByteArray& out, SystemError& error, bool* whole);

#ifndef Q_OS_WIN
// Opens a regular file for reading: the descriptor (close it), or -1 with an errno
// code in error (ENOENT when nothing is there, EISDIR for a folder, ENODEV for a FIFO,
// socket or device). Opening a FIFO never waits for a writer.
int OpenRegularFile(const QString& path, int& error);
#endif

// Replaces the file with the data atomically: the previous file stays whole when
// anything fails. The folder must exist.
SystemError ReplaceFileAtomically(const QString& path, const QByteArray& data);

// Removes a file. Success also when nothing is there (or a folder on the way is missing).
SystemError RemoveFileIfPresent(const QString& path, bool* removed = nullptr);

// Renames a damaged file to "<path>.damaged-<yyyyMMdd-hhmmss>[-n]" beside it, so it is
// never lost; the new name in keptAs.
SystemError KeepFileAside(const QString& path, QString& keptAs);

} // namespace kestrune::platform
