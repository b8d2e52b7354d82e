// The trace category of the engine: the diagnostic "==>" lines. They carry no
// behaviour; enable them with QT_LOGGING_RULES="kestrune.trace.debug=true".
// Callers write the whole line, "==>" included: KTRACE() << "==>Loaded " << n << " photo templates";
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QLoggingCategory>

namespace kestrune {
KESTRUNE_EXPORT const QLoggingCategory& lcTrace();
} // namespace kestrune

#define KTRACE() qCDebug(kestrune::lcTrace).noquote().nospace()
