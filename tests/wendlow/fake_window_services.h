// Stand-in dialogs and tray for the main window: dialogs answer what the test set,
// and the tray is there or not as the test says (and can come and go).
#pragma once

#include "windowservices.h"

#include <functional>

namespace testsupport {

class FakeWindowServices final : public wendlow::WindowServices {
public:
    struct State {
        QString folder, openList, saveList;
        int options = 0, abouts = 0;
        bool tray = true;
        bool doubleClicks = true;
    };
    explicit FakeWindowServices(State* state) : m_state(state) {}

    QString PickFolder(QWidget*, const QString&) override { return m_state->folder; }
    QString PickOpenList(QWidget*) override { return m_state->openList; }
    QString PickSaveList(QWidget*) override { return m_state->saveList; }
    void RunOptions(QWidget*) override { ++m_state->options; }
    void RunAbout(QWidget*) override { ++m_state->abouts; }
    bool TrayAvailable() const override { return m_state->tray; }
    bool TraySendsDoubleClick() const override { return m_state->doubleClicks; }

    // The desktop's tray appears or goes away.
    void SetTray(bool available)
    {
        m_state->tray = available;
        emit trayAvailabilityChanged(available);
    }

private:
    State* m_state;
};

} // namespace testsupport
