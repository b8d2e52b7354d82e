// The engine's trace category; off unless enabled through the logging rules.
#include "kestrune/base/trace.h"

namespace kestrune {
Q_LOGGING_CATEGORY(lcTraceImpl, "kestrune.trace", QtInfoMsg)

const QLoggingCategory& lcTrace()
{
    return lcTraceImpl();
}

namespace {
// The library announces its loading and unloading on the trace channel.
struct LoadTrace {
    LoadTrace() { KTRACE() << "Kestrune.DLL Initializing!"; }
    ~LoadTrace() { KTRACE() << "Kestrune.DLL Terminating!"; }
    LoadTrace(const LoadTrace&) = delete;
    LoadTrace& operator=(const LoadTrace&) = delete;
};
const LoadTrace s_loadTrace;
} // namespace
} // namespace kestrune
