// Lengths, bounds and placement of pen trajectories.
#include "pen/trajectory.h"

#include <algorithm>
#include <cmath>

double trajectory_length(const trajectory& strokes)
{
    double length = 0;
    for (const pen_stroke& s : strokes)
        for (size_t k = 1; k < s.size(); ++k)
            length += std::hypot(s[k].h - s[k - 1].h, s[k].v - s[k - 1].v);
    return length;
}

trajectory_bounds trajectory_box(const trajectory& strokes)
{
    trajectory_bounds b;
    for (const pen_stroke& s : strokes)
        for (const pen_point& p : s) {
            b.min_h = std::min(b.min_h, p.h);
            b.max_h = std::max(b.max_h, p.h);
            b.min_v = std::min(b.min_v, p.v);
            b.max_v = std::max(b.max_v, p.v);
        }
    return b;
}

int drawn_strokes(const trajectory& strokes)
{
    int count = 0;
    for (const pen_stroke& s : strokes)
        if (!s.empty() && count < 1000)
            ++count;
    return count;
}

ink_extent trajectory_extent(const trajectory& strokes)
{
    const trajectory_bounds b = trajectory_box(strokes);
    if (b.min_h > b.max_h)
        return {};
    return {b.max_h - b.min_h, b.max_v - b.min_v};
}

placement place_box(const trajectory_bounds& b, double size, double centre)
{
    const double extent = std::max(b.max_h - b.min_h, b.max_v - b.min_v);
    // A box a few subnormals wide would give an infinite scale, and a point at its origin
    // 0 * inf = NaN: such a box is drawn as a point, like a box of no extent.
    const double scale = extent > 0 ? size / extent : 1.0;
    return {std::isfinite(scale) ? scale : 1.0, (b.min_h + b.max_h) / 2, (b.min_v + b.max_v) / 2,
            centre};
}
