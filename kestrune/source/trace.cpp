// The engine's trace category; off unless enabled through the logging rules.
#include "kestrune/trace.h"

namespace kestrune {
Q_LOGGING_CATEGORY(lcTraceImpl, "kestrune.trace", QtInfoMsg)

const QLoggingCategory& lcTrace()
{
    return lcTraceImpl();
}
} // namespace kestrune
