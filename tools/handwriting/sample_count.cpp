// The point count of a sample made from a drawing: as asked, raised until the strokes are
// covered densely enough. Shared by glyphon-samples and glyphon-pad, so that both make the same
// sample from the same strokes.
#include <algorithm>

#include "tools/handwriting/handwriting.h"

bool sample_from_trajectory(const trajectory& strokes, int count, double size, double max_gap,
                            sample_record& record)
{
    count = std::max(count, static_cast<int>(strokes.size()));
    std::vector<int> sizes;
    record = resample_trajectory(strokes, count, size, &sizes);
    while (largest_stroke_gap(record, sizes) > max_gap && count < SAMPLE_POINT_LIMIT) {
        count = std::min(SAMPLE_POINT_LIMIT, count + std::max(1, count / 10));
        record = resample_trajectory(strokes, count, size, &sizes);
    }
    return largest_stroke_gap(record, sizes) <= max_gap;
}
