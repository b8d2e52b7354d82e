// The integer point, size and rectangle of the whole system.
// Right and bottom are exclusive: width = right - left, a point is inside when
// left <= x < right and top <= y < bottom. Convert to QRect only at a drawing call.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kestrune::detail {
// Differences and sums of two ints computed wide and saturated, so extreme
// rectangles never overflow.
constexpr int SaturateToInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}
} // namespace kestrune::detail

struct SPoint {
    int x = 0;
    int y = 0;
    constexpr SPoint() = default;
    constexpr SPoint(int px, int py) : x(px), y(py) {}
    constexpr bool operator==(const SPoint&) const = default;
    QPoint ToQPoint() const { return {x, y}; }
};

struct SSize {
    int cx = 0;
    int cy = 0;
    constexpr SSize() = default;
    constexpr SSize(int w, int h) : cx(w), cy(h) {}
    constexpr bool operator==(const SSize&) const = default;
};

struct SRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr SRect() = default;
    constexpr SRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr SRect(SPoint topLeft, SSize size)
        : left(topLeft.x), top(topLeft.y),
          right(kestrune::detail::SaturateToInt(std::int64_t(topLeft.x) + size.cx)),
          bottom(kestrune::detail::SaturateToInt(std::int64_t(topLeft.y) + size.cy))
    {
    }
    static SRect FromQRect(const QRect& r)
    {
        return {r.left(), r.top(), kestrune::detail::SaturateToInt(std::int64_t(r.left()) + r.width()),
                kestrune::detail::SaturateToInt(std::int64_t(r.top()) + r.height())};
    }
    // QRect keeps an inclusive right edge; its width and height are the same as ours.
    QRect ToQRect() const { return {left, top, Width(), Height()}; }

    constexpr int Width() const { return kestrune::detail::SaturateToInt(std::int64_t(right) - left); }
    constexpr int Height() const { return kestrune::detail::SaturateToInt(std::int64_t(bottom) - top); }
    constexpr SSize Size() const { return {Width(), Height()}; }
    constexpr SPoint TopLeft() const { return {left, top}; }
    constexpr SPoint BottomRight() const { return {right, bottom}; }
    constexpr SPoint CenterPoint() const
    {
        return {static_cast<int>((std::int64_t(left) + right) / 2), static_cast<int>((std::int64_t(top) + bottom) / 2)};
    }
    constexpr bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool PtInRect(SPoint p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

    constexpr void SetRect(int l, int t, int r, int b) { *this = SRect(l, t, r, b); }
    constexpr void SetRectEmpty() { *this = SRect(); }
    constexpr void OffsetRect(int dx, int dy)
    {
        using kestrune::detail::SaturateToInt;
        left = SaturateToInt(std::int64_t(left) + dx);
        right = SaturateToInt(std::int64_t(right) + dx);
        top = SaturateToInt(std::int64_t(top) + dy);
        bottom = SaturateToInt(std::int64_t(bottom) + dy);
    }
    constexpr void InflateRect(int dx, int dy)
    {
        using kestrune::detail::SaturateToInt;
        left = SaturateToInt(std::int64_t(left) - dx);
        right = SaturateToInt(std::int64_t(right) + dx);
        top = SaturateToInt(std::int64_t(top) - dy);
        bottom = SaturateToInt(std::int64_t(bottom) + dy);
    }
    constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    constexpr void NormalizeRect()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // Intersection of two rectangles; empty (all zero) when they do not overlap.
    constexpr bool IntersectRect(const SRect& a, const SRect& b)
    {
        SRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
        if (r.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        *this = r;
        return true;
    }
    // Smallest rectangle holding both; an empty operand does not count.
    constexpr bool UnionRect(const SRect& a, const SRect& b)
    {
        if (a.IsRectEmpty()) {
            *this = b.IsRectEmpty() ? SRect() : b;
        } else if (b.IsRectEmpty()) {
            *this = a;
        } else {
            *this = SRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                          std::max(a.bottom, b.bottom));
        }
        return !IsRectEmpty();
    }
    constexpr bool operator==(const SRect&) const = default;
};
