// Export and import declarations of the preview-widget library.
#pragma once

#include <QtCore/qglobal.h>

#if defined(PELLMARK_LIBRARY)
#define PELLMARK_EXPORT Q_DECL_EXPORT
#else
#define PELLMARK_EXPORT Q_DECL_IMPORT
#endif
