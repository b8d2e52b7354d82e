// The conversion of page coordinates to view coordinates and back, shared by the
// scene graph (hit positions) and its objects (their two placements).
#pragma once

#include "kestrune/base/numeric.h"

#include <cstdint>

namespace kestrune::scene {

// One edge of a bounding box on the view: scaled and truncated by itself, then placed.
inline int ToView(int edge, float zoom, int origin)
{
    return detail::SaturateToInt(std::int64_t(ToInt(double(edge) * double(zoom))) + origin);
}

// A view coordinate back on the page; the zoom must not be 0.
inline int ToPage(int v, int origin, float zoom)
{
    return ToInt(double(std::int64_t(v) - origin) / double(zoom));
}

} // namespace kestrune::scene
