// Placing one rectangle into another: shrink to fit, scale to fit, centre, cover,
// a minimum size, and the inverse mapping of a point. Ratios are 32-bit reals and
// products are evaluated in double before truncation, which the stored layouts rely on.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"

class QTransform;

// s's size shrunk (never enlarged) to fit d, centred in d; ratio receives the scale.
KESTRUNE_EXPORT SRect ResizeRect(const SRect& s, const SRect& d, float* ratio = nullptr);
// s's size scaled up or down to fit d, centred in d; ratio receives the scale.
KESTRUNE_EXPORT SRect ZoomRect(const SRect& s, const SRect& d, float* ratio = nullptr);
// s's size centred on d's centre.
KESTRUNE_EXPORT SRect CenterRect(const SRect& s, const SRect& d);
// A rectangle with s's proportions covering d from d's top-left corner. ratio is not written.
KESTRUNE_EXPORT SRect CalcBestClip(const SRect& s, const SRect& d, float* ratio = nullptr);
// At least 4 x 4, by moving the right and bottom edges.
KESTRUNE_EXPORT void CheckSize(SRect& r);
// p mapped through the inverse of m (integer coordinates, rounded); a transform
// that cannot be inverted leaves the point as it is.
KESTRUNE_EXPORT SPoint TransformPoint(const QTransform& m, SPoint p);
