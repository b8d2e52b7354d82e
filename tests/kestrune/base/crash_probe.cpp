// Test helper: enables the crash handler, then dies of the signal named on its
// command line ("segv" or "abort").
#include "kestrune/base/mdump.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    CMiniDumper::Enable(QStringLiteral("Crash Probe 1.0"), false);
    if (argc > 1 && std::strcmp(argv[1], "abort") == 0) std::abort();
    std::raise(SIGSEGV);
    return 0;
}
