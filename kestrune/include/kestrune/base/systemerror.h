// A failure of the operating system as the user is told about it: the system's
// error code and its own text. The settings store and the logon entry report
// through ReportRegistryError, the "Utility Class Error" box.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QString>

namespace kestrune::platform {

struct KESTRUNE_EXPORT SystemError {
    int code = 0;     // errno on Linux, the system error code on Windows; 0: no failure
    QString text;     // the system's text for the code

    bool failed() const { return code != 0; }
    // From errno (or another errno value); 0 gives a success.
    static SystemError FromErrno(int error);
#ifdef Q_OS_WIN
    static SystemError FromWindows(unsigned long error);
#endif
};

// Shows the box: caption "Utility Class Error in <operation> (<code>)", text the
// system's text. Nothing when the error holds no code.
KESTRUNE_EXPORT void ReportRegistryError(const QString& operation, const SystemError& error);

} // namespace kestrune::platform
