// The logon entry that starts the program when the user logs on, as an interface:
// the platform's own (an XDG autostart file, the Run keys) is made by the engine; a
// host that starts its programs another way gives RegConfig its own.
#pragma once

#include "kestrune/base/systemerror.h"

namespace kestrune::platform {

enum class LogonScope { ThisUser, AllUsers };

class KESTRUNE_EXPORT LogonEntry {
public:
    virtual ~LogonEntry();
    // Success also when there was no entry.
    virtual SystemError Remove(LogonScope scope) = 0;
    // Writes (or replaces) the entry that starts this program file.
    virtual SystemError Write(LogonScope scope, const QString& programPath) = 0;
};

} // namespace kestrune::platform
