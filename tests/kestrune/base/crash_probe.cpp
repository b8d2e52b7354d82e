// Test helper: enables the crash handler, then dies the way its command line names:
// "segv", "abort", "locked-fork" (a crash while a fork handler cannot run, as after
// a crash inside the allocator) or "thread-overflow" (a stack overflow in a thread
// the engine would start).
#include "kestrune/base/mdump.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Deep enough to overflow any thread stack; the frame cannot be folded away.
int Recurse(int depth)
{
    volatile char frame[4096];
    frame[depth % sizeof frame] = char(depth);
    return Recurse(depth + 1) + frame[(depth + 1) % sizeof frame];
}

} // namespace

int main(int argc, char** argv)
{
    CMiniDumper::Enable(QStringLiteral("Crash Probe 1.0"), false);
    const char* mode = argc > 1 ? argv[1] : "segv";
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "locked-fork") == 0) {
        // glibc's allocator takes its locks in a fork handler; one that never returns
        // stands for a lock the crashed code still holds.
        pthread_atfork([] {
            for (;;) pause();
        }, nullptr, nullptr);
    }
    if (std::strcmp(mode, "thread-overflow") == 0) {
        std::thread worker([] {
            CMiniDumper::EnableForThread();
            std::exit(Recurse(0));
        });
        worker.join();
    }
    std::raise(SIGSEGV);
    return 0;
}
