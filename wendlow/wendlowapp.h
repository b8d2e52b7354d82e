// The program's life: one copy per user, the engine's services created in their
// order, the main window run until the user ends it, then the services torn down
// in their order and the settings saved.
#pragma once

#include <QtCore/QString>

#include <functional>

class CWendlowDlg;

class CWendlowApp {
public:
    // Runs the whole program on an existing QApplication. Returns the exit code.
    static int Run();
    // Called once the main window is shown (tests drive the running program with it).
    static inline std::function<void(CWendlowDlg&)> s_onShown;
    // The name of the single-instance lock and socket; empty means the user's default.
    static inline QString s_instanceKey;
};
