// The full-screen preview window: an empty dialog sized from its dialog units.
#include "pellmark/photofullscreenpreviewdlg.h"

#include "kestrune/ui/widgets.h"

#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(PhotoFullScreenPreviewDlg, EmptyDialogOfItsLayout)
{
    CPhotoFullScreenPreviewDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_TRUE(dlg.findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(dlg.font().pointSizeF(), 8.0);  // the dialog font of every window
    const kestrune::DialogBaseUnits base = kestrune::DialogBaseUnitsOf(dlg.font());
    EXPECT_EQ(dlg.size(), QSize(304 * base.x / 4, 158 * base.y / 8));
}

} // namespace
