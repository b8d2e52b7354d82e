// The tray watch on a private X display: a tray manager that takes the tray
// selection and announces itself, then goes away, is heard both times.
#include "traywatch.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "private_display.h"  // last: Xlib's macros

namespace {

TEST(TrayWatch, HearsATrayManagerComeAndGo)
{
    testsupport::PrivateDisplay x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    wendlow::TrayWatch watch(true, x.name(), false);
    ASSERT_TRUE(watch.WatchesDisplay());
    QSignalSpy changed(&watch, &wendlow::TrayWatch::changed);

    // What a panel's tray does as it starts (the system tray protocol, after ICCCM).
    Display* d = x.display();
    const Window root = DefaultRootWindow(d);
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const Window tray = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, selection, tray, CurrentTime);
    ASSERT_EQ(XGetSelectionOwner(d, selection), tray);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(d, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(tray);
    XSendEvent(d, root, False, StructureNotifyMask, &manager);
    XFlush(d);
    ASSERT_TRUE(changed.wait(10000));

    // The panel ends: its tray window goes with it.
    const qsizetype before = changed.size();
    XDestroyWindow(d, tray);
    XFlush(d);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_GT(changed.size(), before);
}

TEST(TrayWatch, WithoutADisplayItWatchesNothing)
{
    wendlow::TrayWatch none(false, QString(), false);
    EXPECT_FALSE(none.WatchesDisplay());
    wendlow::TrayWatch unreachable(true, QStringLiteral(":99999"), false);
    EXPECT_FALSE(unreachable.WatchesDisplay());
}

} // namespace
