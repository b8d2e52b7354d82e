// The system's error texts and the registry error box.
#include "kestrune/base/systemerror.h"

#include "kestrune/base/messagebox.h"
#include "kestrune/base/trace.h"

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kestrune::platform {

SystemError SystemError::FromErrno(int error)
{
    // For code 0 the text is left empty.
    SystemError e;
    e.code = error;
    // strerror follows the user's message language (LC_MESSAGES).
    if (error != 0) e.text = QString::fromLocal8Bit(std::strerror(error));
    return e;
}

#ifdef Q_OS_WIN
SystemError SystemError::FromWindows(unsigned long error)
{
    SystemError e;
    e.code = int(error);
    if (error == 0) return e;
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, so LocalFree releases it whether or not the text was used.
    // Inserts are ignored because no arguments are passed.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Trimming removes the trailing line break that system message texts carry.
    if (n != 0 && buffer) e.text = QString::fromWCharArray(buffer, int(n)).trimmed();
    if (buffer) LocalFree(buffer);
    return e;
}
#endif

void ReportRegistryError(const QString& operation, const SystemError& error)
{
    // Nothing is traced or shown unless the error reports a failure.
    if (!error.failed()) return;
    KTRACE() << "settings store:" << operation << "failed:" << error.code << error.text;
    // The title names the operation and the numeric code, and the system's text is the body.
    ShowMessageBox(error.text, QStringLiteral("Utility Class Error in %1 (%2)").arg(operation, QString::number(error.code)),
                   MsgButtons::Ok, MsgIcon::None);
}

} // namespace kestrune::platform
