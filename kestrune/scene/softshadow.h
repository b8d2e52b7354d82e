// The soft drop shadow of the page in edit mode and of the colour border: a band that
// fades from half darkness at rect's edge to nothing, on the right and bottom sides.
#pragma once

#include "kestrune/base/rect.h"

#include <QtGui/QColor>

class QPainter;

namespace kestrune {

// depth pixels wide, starting depth pixels in from the near corners; edge is the colour
// at rect's edge.
void DrawSoftShadow(QPainter* painter, const SRect& rect, int depth, const QColor& edge);

} // namespace kestrune
