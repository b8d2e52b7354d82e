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
    static QString DumpPath();
    static QString ReporterPath();
    static bool IsEnabled();

    static QString m_szAppName;
};
