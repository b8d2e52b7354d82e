// File, path and shell helpers used across the system: extensions and picture
// type codes, paths relative to the program folder, the tray's place on screen,
// process look-up, string sorting and the choice of a picture encoder.
// Paths use '/' on Linux; a Windows build keeps the backslash rules.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <optional>

class QFile;

// Picture type code of a lower-case extension without the dot: 1 bmp, 2 gif, 3 jpg/jpeg,
// 4 png, 6 tif/tiff, 7 tga, 10 wmf/emf; 0 for anything else. Exact and case-sensitive.
KESTRUNE_EXPORT int FindType(const QString& extension);
// Text after the last '.' of the whole string (it does not stop at a separator); empty without '.'.
KESTRUNE_EXPORT QString FindExtension(const QString& path);
// Text before the last '.'; empty without '.'.
KESTRUNE_EXPORT QString ExtractExtension(const QString& path);
// Text after the last path separator; empty without one.
KESTRUNE_EXPORT QString ExtractFileTitle(const QString& path);
// When the file opens for reading: out = its absolute path and true; otherwise out is empty.
KESTRUNE_EXPORT bool GetFileWholePath(const QString& name, QString& out);
// True when an entry (file, folder, link) exists at exactly this path.
KESTRUNE_EXPORT bool IsFileExist(const QString& path);
// The program folder (with its trailing separator) followed by the argument.
KESTRUNE_EXPORT QString ModulePathStrcat(const QString& relative);
// A relative path made absolute against the program folder; absolute paths are returned as they are.
KESTRUNE_EXPORT QString CheckRelativePath(const QString& path);
// A path below the program folder made relative to it; any other path is returned as it is.
KESTRUNE_EXPORT QString CheckSaveRelativePath(const QString& path);
// The screen rectangle of the notification area (or of our tray icon).
KESTRUNE_EXPORT void GetTrayWndRect(SRect& out);
// Identifier of the first running process whose executable name equals the argument
// without regard to case; 0 when there is none.
KESTRUNE_EXPORT quint32 FindSpeicifiedProcess(const QString& executableName);
// Sorts list[first..last] ascending by UTF-16 code units; indices outside the list are clipped.
KESTRUNE_EXPORT void QuickSortString(QStringList& list, int first, int last, QString& scratch);

namespace kestrune {

// The folder of the running program's file, with a trailing separator.
KESTRUNE_EXPORT QString ProgramFolder();
// Overrides the program folder (a host that relocates its data, and tests); empty restores it.
KESTRUNE_EXPORT void SetProgramFolder(const QString& folder);
// The separator of stored paths on this platform.
KESTRUNE_EXPORT QChar NativeSeparator();
// True when the path is absolute by this platform's rules.
KESTRUNE_EXPORT bool IsAbsolutePath(const QString& path);
// Opens the file at path for reading when it is a regular file (links followed); a
// FIFO, socket, device or folder is refused without waiting on it. False leaves
// file closed.
KESTRUNE_EXPORT bool OpenRegularFileForReading(QFile& file, const QString& path);

// The program's tray icon reports where it sits; without a provider (or when it
// answers nothing) GetTrayWndRect falls back to the work area's bottom-right corner.
using TrayRectProvider = std::function<std::optional<SRect>()>;
KESTRUNE_EXPORT void SetTrayRectProvider(TrayRectProvider provider);

// A path that names the file of these bytes (a command-line argument, a folder
// entry). Names that are not valid UTF-8 have no Unicode form that leads back to
// them, so such a name gets a symbolic link with a plain name in the user's cache
// folder, the same one each time; the decoded name when the link cannot be made.
KESTRUNE_EXPORT QString PathForNativeName(const QByteArray& native);
// The regular files (links followed) directly in the folder whose names match the
// wildcard pattern without regard to case, in the order the file system lists them,
// each as the folder (with a separator) and its name, or as PathForNativeName gives
// it for a name that is not valid UTF-8.
KESTRUNE_EXPORT QStringList ListFolderFiles(const QString& folder, const QString& pattern);
// The same listing for several patterns in one pass over the folder: what the folder
// holds for pattern i lands in byPattern[i], in the order the file system lists it,
// exactly as ListFolderFiles(folder, patterns[i]) would give it. The matches go to
// sink in pieces of at most batchSize entries (byPattern has one list per pattern;
// some may be empty): once the folder is read, in pattern order; while a slow folder
// is read, what it has found so far every quarter of a second. Each piece's entries
// of pattern i follow those of pattern i in the pieces before it. stop, when given,
// is read between entries: once set, nothing more goes to sink and the result is false.
using FolderListSink = std::function<void(QList<QStringList>&& byPattern)>;
KESTRUNE_EXPORT bool ListFolderFilesInBatches(const QString& folder, const QStringList& patterns, int batchSize,
                                              const FolderListSink& sink, const std::atomic<bool>* stop = nullptr);
// Removes the file the path names; for a link PathForNativeName made, the file it
// stands for and the link. False when the file could not be removed.
KESTRUNE_EXPORT bool RemoveNamedFile(const QString& path);

} // namespace kestrune
