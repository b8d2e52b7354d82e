// The table of picture file types the engine reads and writes, with the display
// name and file patterns of each, and the look-ups the open and save dialogs use.
// Type numbers are the image kit's (kestrune::ImageType); -1 is "all supported".
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kestrune {

struct DocType {
    int type;                    // image-kit type number; -1 for the row of all supported types
    int readable;                // offered when opening
    int writable;                // offered when saving
    const char16_t* description; // display name in the filter list
    const char16_t* patterns;    // file patterns separated by ";"
};

inline constexpr int kDocTypeCount = 16;

// In filter order: positions in the dialogs count the rows enabled for the mode.
extern KESTRUNE_EXPORT const DocType doctypes[kDocTypeCount];

// "mode" is non-zero for opening (readable rows) and zero for saving (writable rows).
// Position among the rows enabled for the mode of the first row with the type; -1 if none.
KESTRUNE_EXPORT int GetIndexFromType(int type, int mode);
// Type of the row at that position among the rows enabled for the mode; -1 if none.
KESTRUNE_EXPORT int GetTypeFromIndex(int index, int mode);
// Patterns, description and writable flag of the first row with the type; empty or 0 if none.
KESTRUNE_EXPORT QString GetExtFromType(int type);
KESTRUNE_EXPORT QString GetDescFromType(int type);
KESTRUNE_EXPORT int GetWritableType(int type);
// The classic dialog filter string: description NUL patterns NUL for each enabled row.
KESTRUNE_EXPORT QString GetFileTypes(int mode);
// The same rows as Qt name filters, "Description (*.a *.b)", in table order.
KESTRUNE_EXPORT QStringList GetFileTypeFilters(int mode);

} // namespace kestrune
