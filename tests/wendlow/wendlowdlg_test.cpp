// The main window as it stands: caption, tool window without a system menu.
#include "wendlowdlg.h"

#include <gtest/gtest.h>

namespace {

TEST(WendlowDlg, CaptionAndWindowKind)
{
    CWendlowDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Wendlow"));
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
}

} // namespace
