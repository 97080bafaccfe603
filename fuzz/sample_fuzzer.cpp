// Fuzz target: the sample file reader and the preparation of each sample, as the driver runs
// them for one image. Input: byte 0 chooses the cell divisor (1 .. 256); byte 1 the number of
// records read (1 .. 62, from its low six bits) and, in its high bit, whether the first sample is
// also drawn (the two views cost far more than the reading); the rest is the sample file, read
// through fmemopen.
#include <cstdint>
#include <cstdio>

#include "display/display.h"
#include "fuzz/fuzz_support.h"
#include "platform/offscreen.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

// Checks what normalize_sample promises for a readable record: every rest coordinate strictly
// between -1 and 1, and a search window of at least one unit.
static void check_prepared_sample()
{
    if (search_x < 1 || search_y < 1)
        __builtin_trap();
    for (int32_t i = 0; i < sample_count; ++i) {
        const SamplePoint& p = sample_point[i];
        if (!(p.tx > -1.0f && p.tx < 1.0f && p.ty > -1.0f && p.ty < 1.0f))
            __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t cell = 1 + data[0];
    const int32_t records = 1 + (data[1] & 0x3F) % MAX_CHAR;
    const bool draw = (data[1] & 0x80) != 0;
    FILE* stream = size > 2 ? fmemopen(const_cast<uint8_t*>(data + 2), size - 2, "rb")
                            : fmemopen(nullptr, 1, "w+b");   // an empty file
    if (stream == nullptr)
        return 0;
    main_window = offscreen_window();
    sample_path = "fuzz-samples";
    watch_run();
    try {
        for (int32_t c = 0; c < records; ++c) {
            sample_char = c;
            read_sample(stream);
            if (sample_count > MAX_POINT)
                __builtin_trap();
            if (draw && c == 0) {
                draw_sample_thumbnail();
                draw_sample_large();
            }
            compute_sample_statistics(cell);
            if (sample_count >= 1) {   // the driver's filter lets no emptier sample through
                normalize_sample();
                check_prepared_sample();
            }
        }
        release_run(false);
    } catch (const fatal_stop&) {
        release_run(true);
    }
    fclose(stream);
    return 0;
}
