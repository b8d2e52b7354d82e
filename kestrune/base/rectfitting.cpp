// Rectangle fitting. Ratios stay 32-bit reals as stored layouts were computed with
// them; each product or quotient with a ratio is evaluated in double and then
// truncated, which is what reproduces the documented sizes (400 x 300 zoomed into
// 100 x 50 gives 66 x 50, not 66 x 49).
#include "kestrune/base/rectfitting.h"

#include "kestrune/base/numeric.h"

#include <QtGui/QTransform>

using kestrune::ToInt;

namespace {
// Places a w x h box in d with integer halves of the slack.
SRect CenteredIn(const SRect& d, int w, int h)
{
    const std::int64_t l = std::int64_t(d.left) + (std::int64_t(d.Width()) - w) / 2;
    const std::int64_t t = std::int64_t(d.top) + (std::int64_t(d.Height()) - h) / 2;
    return {kestrune::detail::SaturateToInt(l), kestrune::detail::SaturateToInt(t),
            kestrune::detail::SaturateToInt(l + w), kestrune::detail::SaturateToInt(t + h)};
}
} // namespace

SRect ResizeRect(const SRect& s, const SRect& d, float* ratio)
{
    if (s.IsRectEmpty() || d.IsRectEmpty()) return {};
    const int w = s.Width(), h = s.Height(), dw = d.Width(), dh = d.Height();
    int nw = w, nh = h;
    float e = 1.0f;
    if (dw < w || dh < h) {
        const float t = float(dw) / float(w);
        const float u = float(dh) / float(h);
        e = std::min(t, u);
        nw = ToInt(double(w) * double(e));
        nh = ToInt(double(h) * double(e));
    }
    if (ratio) *ratio = e;
    return CenteredIn(d, nw, nh);
}

SRect ZoomRect(const SRect& s, const SRect& d, float* ratio)
{
    if (s.IsRectEmpty() || d.IsRectEmpty()) return {};
    const int w = s.Width(), h = s.Height(), dw = d.Width(), dh = d.Height();
    const float t = float(dw) / float(w);
    const float u = float(dh) / float(h);
    const float e = t > u ? u : t;
    if (ratio) *ratio = e;
    return CenteredIn(d, ToInt(double(w) * double(e)), ToInt(double(h) * double(e)));
}

SRect CenterRect(const SRect& s, const SRect& d)
{
    const std::int64_t cx = std::int64_t(d.left) + d.Width() / 2;
    const std::int64_t cy = std::int64_t(d.top) + d.Height() / 2;
    const int hw = s.Width() / 2, hh = s.Height() / 2;
    using kestrune::detail::SaturateToInt;
    return {SaturateToInt(cx - hw), SaturateToInt(cy - hh), SaturateToInt(cx + hw), SaturateToInt(cy + hh)};
}

SRect CalcBestClip(const SRect& s, const SRect& d, float* /*ratio: never written*/)
{
    // An empty rectangle has no proportions to keep (and its height would divide).
    if (s.IsRectEmpty() || d.IsRectEmpty()) return {};
    const float r = float(s.Width()) / float(s.Height());
    SRect p = ZoomRect(s, d);
    const int dw = d.Width(), dh = d.Height();
    p.right = kestrune::detail::SaturateToInt(std::int64_t(p.left) + dw);
    p.bottom = ToInt(double(p.top) + double(dw) / double(r));
    if (p.Height() < dh) {
        p.bottom = kestrune::detail::SaturateToInt(std::int64_t(p.top) + dh);
        p.right = ToInt(double(p.left) + double(dh) * double(r));
    }
    p.OffsetRect(d.left - p.left, d.top - p.top);
    return p;
}

void CheckSize(SRect& r)
{
    if (r.Width() < 4) r.right = kestrune::detail::SaturateToInt(std::int64_t(r.left) + 4);
    if (r.Height() < 4) r.bottom = kestrune::detail::SaturateToInt(std::int64_t(r.top) + 4);
}

SPoint TransformPoint(const QTransform& m, SPoint p)
{
    bool invertible = false;
    const QTransform inverse = m.inverted(&invertible);
    if (!invertible) return p;
    const QPointF mapped = inverse.map(QPointF(p.x, p.y));
    return {ToInt(std::round(mapped.x())), ToInt(std::round(mapped.y()))};
}
