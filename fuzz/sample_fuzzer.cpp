// Fuzz target: the one reader of sample files (every block) and the preparation of each sample,
// as the driver runs them for one image. Input: byte 0 chooses the cell divisor (1 .. 256); byte
// 1 the number of blocks asked for (0 .. 63 from its low six bits: 0 is every whole block) and,
// in its high bit, whether the first sample is also drawn (the two views cost far more than the
// reading); the rest is the sample file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "display/display.h"
#include "platform/offscreen.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

// Checks what normalize_sample promises for a readable record: every rest coordinate strictly
// between -1 and 1, and a search window of at least one unit.
static void check_prepared_sample(const recogniser& r)
{
    if (r.search_x < 1 || r.search_y < 1)
        __builtin_trap();
    for (int32_t i = 0; i < r.sample_count; ++i) {
        const SamplePoint& p = r.sample_point[i];
        if (!(p.tx > -1.0f && p.tx < 1.0f && p.ty > -1.0f && p.ty < 1.0f))
            __builtin_trap();
    }
}

// What the reader promises of any bytes: counts within MAX_POINT, every point on the grid, the
// whole blocks counted from the records, and a fault line exactly when it stopped at one.
static void check_set(const sample_set& set)
{
    if (set.count.size() != set.first.size() || set.whole_blocks * MAX_CHAR > set.records() ||
        set.fault.empty() != (set.fault_record < 0))
        __builtin_trap();
    for (int32_t k = 0; k < set.records(); ++k)
        if (set.count[k] > MAX_POINT)
            __builtin_trap();
    for (const int32_t v : set.points)
        if (v < 0 || v >= SAMPLE_GRID)
            __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static std::unique_ptr<recogniser> held(new recogniser);
    recogniser& r = *held;
    const int32_t cell = 1 + data[0];
    const int32_t blocks = data[1] & 0x3F;
    const bool draw = (data[1] & 0x80) != 0;
    sample_set set;
    parse_sample_set(data + 2, size - 2, "fuzz-samples", set);
    check_set(set);
    int32_t matched = 0;
    std::string error;
    if (!check_samples(set, MAX_CHAR, blocks, &matched, error)) {
        if (error.empty() || error.back() != '\n')
            __builtin_trap();
        return 0;
    }
    r.main_window = draw ? offscreen_window() : nullptr;
    for (int32_t b = 0; b < matched; ++b)
        for (int32_t c = 0; c < MAX_CHAR; ++c) {
            read_sample(r, set, b, c);
            if (r.sample_count > MAX_POINT)
                __builtin_trap();
            if (draw && b == 0 && c == 0) {
                draw_sample_thumbnail(r);
                draw_sample_large(r);
            }
            compute_sample_statistics(r, cell);
            if (r.sample_count >= 1) {   // the driver's filter lets no emptier sample through
                normalize_sample(r);
                check_prepared_sample(r);
            }
        }
    return 0;
}
