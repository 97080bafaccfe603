// A pen drawing set upright by its slant (pen/upright.h).
#include "pen/upright.h"

#include <algorithm>
#include <cmath>

namespace {

// Sums over the segments' lengths: the ink's weight, first moments, or (about a centroid) the
// mixed and the downward second moments, each segment integrated exactly along its length.
struct ink_sums {
    double length = 0, h = 0, v = 0, mixed = 0, spread = 0;
};

ink_sums first_moments(const trajectory& strokes)
{
    ink_sums s;
    for (const pen_stroke& stroke : strokes)
        for (size_t k = 1; k < stroke.size(); ++k) {
            const pen_point a = stroke[k - 1], b = stroke[k];
            const double length = std::sqrt((b.h - a.h) * (b.h - a.h) + (b.v - a.v) * (b.v - a.v));
            s.length += length;
            s.h += length * ((a.h + b.h) / 2);
            s.v += length * ((a.v + b.v) / 2);
        }
    return s;
}

}  // namespace

double trajectory_slant(const trajectory& strokes, double most)
{
    const ink_sums first = first_moments(strokes);
    if (!(first.length > 0))
        return 0;
    const double hc = first.h / first.length, vc = first.v / first.length;
    double mixed = 0, spread = 0;
    for (const pen_stroke& stroke : strokes)
        for (size_t k = 1; k < stroke.size(); ++k) {
            const pen_point a = stroke[k - 1], b = stroke[k];
            const double length = std::sqrt((b.h - a.h) * (b.h - a.h) + (b.v - a.v) * (b.v - a.v));
            const double ah = a.h - hc, av = a.v - vc, dh = b.h - a.h, dv = b.v - a.v;
            // The integrals over t in 0 .. 1 of (ah + t dh)(av + t dv) and (av + t dv)^2.
            mixed += length * (ah * av + (ah * dv + av * dh) / 2 + dh * dv / 3);
            spread += length * (av * av + av * dv + dv * dv / 3);
        }
    if (!(spread > 0))
        return 0;
    return std::clamp(mixed / spread, -most, most);
}

trajectory upright_trajectory(const trajectory& strokes, double most)
{
    const double s = trajectory_slant(strokes, most);
    if (s == 0)
        return strokes;
    const ink_sums first = first_moments(strokes);
    const double vc = first.v / first.length;
    trajectory out = strokes;
    for (pen_stroke& stroke : out)
        for (pen_point& p : stroke)
            p.h = p.h - s * (p.v - vc);
    return out;
}
