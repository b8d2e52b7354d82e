// Export and import declarations of the engine library.
// Every public class and free function of Kestrune carries KESTRUNE_EXPORT.
#pragma once

#include <QtCore/qglobal.h>

#if defined(KESTRUNE_LIBRARY)
#define KESTRUNE_EXPORT Q_DECL_EXPORT
#else
#define KESTRUNE_EXPORT Q_DECL_IMPORT
#endif
