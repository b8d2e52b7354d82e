// Export and import declarations of the engine's widget library, KestruneUi.
#pragma once

#include <QtCore/qglobal.h>

#if defined(KESTRUNEUI_LIBRARY)
#define KESTRUNEUI_EXPORT Q_DECL_EXPORT
#else
#define KESTRUNEUI_EXPORT Q_DECL_IMPORT
#endif
