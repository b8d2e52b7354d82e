// The widget layer of the engine library: what needs Qt Widgets stays here, out of
// the engine core. Message boxes as real dialogs, and dialog-unit geometry.
#pragma once

#include "kestrune/ui/kestruneui_global.h"

#include <QtCore/QRect>

class QFont;

namespace kestrune {

// Routes every ShowMessageBox to a modal QMessageBox over the active window.
KESTRUNEUI_EXPORT void InstallWidgetMessageBoxHandler();

// Dialog base units of a font by the classic rule: the average width of the 52 Latin
// letters, halved and rounded up, and the font's line height.
struct DialogBaseUnits {
    int x = 6;
    int y = 13;
};
KESTRUNEUI_EXPORT DialogBaseUnits DialogBaseUnitsOf(const QFont& font);
// A rectangle in dialog units (x, y, width, height) in pixels: x * baseX / 4, y * baseY / 8.
KESTRUNEUI_EXPORT QRect DialogUnitsToPixels(const QRect& dialogUnits, DialogBaseUnits base);

} // namespace kestrune
