// The crash handler: after a fatal signal (an unhandled exception on Windows) it
// writes a dump beside the program and starts the crash reporter "Harnstep" on it.
// Everything the handler needs is prepared by Enable, so the handler itself only
// makes async-signal-safe calls.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QString>

class KESTRUNE_EXPORT CMiniDumper {
public:
    // Installs the handler once; later calls do nothing. The name titles error boxes
    // and names the dump: the program folder + name ('.' -> '-', ' ' -> '_') + ".dmp".
    static void Enable(const QString& appName, bool showErrors);
    // True once a handler is installed.
    static bool IsEnabled();
    // Gives the calling thread an alternate signal stack of its own (freed when the
    // thread ends), so that a stack overflow there still writes the dump. Every thread
    // the engine starts calls it first; threads started by others (Qt's, the codec
    // libraries' pools) have none, and an overflow there ends the process without a dump.
    static void EnableForThread();

    static QString m_szAppName;
};
