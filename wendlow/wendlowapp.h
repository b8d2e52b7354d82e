// The program's life: one copy per user, the engine's services created in their
// order, the main window run until the user (or the session) ends it, then the
// services torn down in their order and the settings saved.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class CWendlowDlg;

namespace wendlow {
class WindowServices;
}

class CWendlowApp {
public:
    // What a host (or a test) may choose about a run; the defaults are the program's.
    struct Options {
        // Name of the single-instance lock and socket; empty: the user's default.
        QString instanceKey;
        // The window's dialogs and tray; empty: the desktop's.
        std::function<std::unique_ptr<wendlow::WindowServices>()> services;
        // Runs once the main window is shown.
        std::function<void(CWendlowDlg&)> onShown;
        // Not empty: this start only hands the request (SingleInstance::kNext or
        // kPrevious) to the running copy and ends: 0 when it was carried out, 1 (and a
        // line on standard error) when it was refused or no copy runs.
        QByteArray request;
    };

    // The request named by the command line (`--next`, `--previous`); empty for a plain start.
    static QByteArray RequestFromArguments(const QStringList& arguments);

    // Runs the whole program on an existing QApplication. Returns the exit code.
    // SIGTERM, SIGHUP and SIGINT end it the orderly way (settings saved), and the
    // session manager's end of session saves the settings.
    static int Run(const Options& options = {});
};
