// Even resampling of trajectories into sample records.
#include "pen/resample.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "recognition/limits.h"

// Spreads points evenly along a drawing's strokes on the sample grid, and adds points until
// neighbours lie close enough. sample_from_trajectory drives this: it resamples, measures the
// result with largest_stroke_gap and starts again from the trajectory with a larger count. The
// record is one flat list, so the stroke sizes filled by the same resampling call carry the stroke
// borders to the measurement.
sample_record resample_trajectory(const trajectory& strokes, int count, double size,
                                  std::vector<int>* stroke_sizes)
{
    sample_record record;
    const placement at = place_box(trajectory_box(strokes), size, (SAMPLE_GRID - 1) / 2.0);
    const int stroke_count = static_cast<int>(strokes.size());
    // With fewer points than strokes the rest shared out below would be negative; the record stays
    // empty and stroke_sizes untouched.
    if (stroke_count == 0 || count < stroke_count)
        return record;
    std::vector<double> lengths;
    for (const pen_stroke& s : strokes)
        lengths.push_back(trajectory_length({s}));
    const double total = trajectory_length(strokes);
    // Every stroke one point; the rest by largest remainder of length share.
    std::vector<int> share(stroke_count, 1);
    const int rest = count - stroke_count;
    std::vector<std::pair<double, int>> remainders;
    int given = 0;
    for (int k = 0; k < stroke_count; ++k) {
        // Lengths 30 and 10 with count 9 leave rest 7: exact is 5.25 and 1.75, the shares 6 and 2,
        // and the one point left goes to the larger fraction, giving 6 and 3.
        const double exact = total > 0 ? rest * lengths[k] / total : 0.0;
        share[k] += static_cast<int>(exact);
        given += static_cast<int>(exact);
        // Negated, so that the ascending sort puts the largest fraction first; equal ones keep
        // stroke order.
        remainders.push_back({-(exact - std::floor(exact)), k});
    }
    std::stable_sort(remainders.begin(), remainders.end());
    // When total is 0 nothing has been given yet, and the modulo deals rest round the strokes in
    // turn.
    for (int k = 0; given < rest; ++k, ++given)
        share[remainders[k % stroke_count].second] += 1;
    if (stroke_sizes != nullptr)
        *stroke_sizes = share;

    auto grid = [&](double value, double origin) {
        const long v = std::lround((value - origin) * at.scale + at.centre);
        return static_cast<int32_t>(std::clamp(v, 0L, static_cast<long>(SAMPLE_GRID - 1)));
    };
    for (int k = 0; k < stroke_count; ++k) {
        const pen_stroke& s = strokes[k];
        const int n = share[k];
        // Points at arc lengths 0, L/(n-1), ..., L (one point: the stroke's middle).
        size_t segment = 0;
        double walked = 0;   // arc length at the start of segment
        for (int i = 0; i < n; ++i) {
            const double target = n == 1 ? lengths[k] / 2 : lengths[k] * i / (n - 1);
            while (segment + 1 < s.size()) {
                const double piece =
                    std::hypot(s[segment + 1].h - s[segment].h, s[segment + 1].v - s[segment].v);
                // The last segment is never left, even when rounding puts target past its end; the
                // clamp of t then gives the end point.
                if (walked + piece >= target || segment + 2 >= s.size())
                    break;
                walked += piece;
                ++segment;
            }
            pen_point p = s[segment];
            if (segment + 1 < s.size()) {
                const pen_point& q = s[segment + 1];
                const double piece = std::hypot(q.h - p.h, q.v - p.v);
                const double t = piece > 0 ? std::clamp((target - walked) / piece, 0.0, 1.0) : 0.0;
                p = {p.h + t * (q.h - p.h), p.v + t * (q.v - p.v)};
            }
            record.push_back({grid(p.v, at.v0), grid(p.h, at.h0)});
        }
    }
    return record;
}

double largest_stroke_gap(const sample_record& record, const std::vector<int>& stroke_sizes)
{
    double gap = 0;
    size_t start = 0;
    for (int n : stroke_sizes) {
        // Starting at the stroke's second point leaves out the jump from the stroke before.
        for (size_t k = start + 1; k < start + n && k < record.size(); ++k)
            gap = std::max(gap, std::hypot(record[k].x - record[k - 1].x,
                                           record[k].y - record[k - 1].y));
        start += n;
    }
    return gap;
}

bool sample_from_trajectory(const trajectory& strokes, int count, double size, double max_gap,
                            sample_record& record)
{
    record.clear();
    count = std::max(count, static_cast<int>(strokes.size()));
    if (count > MAX_POINT)
        return false;
    std::vector<int> sizes;
    record = resample_trajectory(strokes, count, size, &sizes);
    while (largest_stroke_gap(record, sizes) > max_gap && count < MAX_POINT) {
        // The step of at least 1 lets counts below 10 grow too: 5 becomes 6, 50 becomes 55.
        count = std::min(MAX_POINT, count + std::max(1, count / 10));
        record = resample_trajectory(strokes, count, size, &sizes);
    }
    return largest_stroke_gap(record, sizes) <= max_gap;
}
