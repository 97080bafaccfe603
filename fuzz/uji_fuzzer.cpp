// Fuzz target: the UJI Pen Characters reader, and every drawing it accepts drawn into an image
// and resampled into a sample, as glyphon-stream, glyphon-samples and the pad use them. Input:
// the text of a writer file. Built with float-cast-overflow, so that a coordinate the reader
// lets through and the drawing cannot convert to a pixel or a grid point is a crash.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pen/render.h"
#include "pen/resample.h"
#include "pen/uji.h"
#include "recognition/characters.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"

// What the reader promises of a file it accepts: labels of the 62 characters, drawing indexes
// counting up per character, no empty stroke, coordinates finite and within the limit.
static void check_drawings(const std::vector<uji_sample>& samples)
{
    int seen[MAX_CHAR] = {};
    for (const uji_sample& s : samples) {
        const int c = char_index(s.label);
        if (c < 0 || s.index != seen[c]++ || s.writer != 3)
            __builtin_trap();
        for (const pen_stroke& stroke : s.strokes) {
            if (stroke.empty())
                __builtin_trap();
            for (const pen_point& p : stroke)
                if (!(std::fabs(p.h) <= PEN_COORDINATE_LIMIT &&
                      std::fabs(p.v) <= PEN_COORDINATE_LIMIT))
                    __builtin_trap();
        }
    }
}

// A sample lies on the grid, at most MAX_POINT points, at least one a stroke when there is one.
static void check_sample(const trajectory& strokes, const sample_record& record)
{
    if (record.size() > static_cast<size_t>(MAX_POINT) ||
        (strokes.size() <= static_cast<size_t>(MAX_POINT) && record.size() < strokes.size()))
        __builtin_trap();
    for (const grid_point& p : record)
        if (p.x < 0 || p.x >= SAMPLE_GRID || p.y < 0 || p.y >= SAMPLE_GRID)
            __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const parse_result<std::vector<uji_sample>> read = parse_uji(text, 3, "fuzz");
    if (!read.ok()) {
        // One line naming the file and a line of the text.
        const parse_error& e = *read.error;
        if (e.file != "fuzz" || e.line < 1 || e.message.find('\n') != std::string::npos ||
            e.message.rfind("bad UJI file fuzz: line " + std::to_string(e.line), 0) != 0 ||
            e.drawing >= static_cast<int>(read.value.size()))
            __builtin_trap();
        return 0;
    }
    check_drawings(read.value);
    for (const uji_sample& s : read.value) {
        if (render_trajectory(s.strokes, STREAM_PEN, STREAM_SIZE).size() != IMAGE_BYTES)
            __builtin_trap();
        sample_record record;
        sample_from_trajectory(s.strokes, 40, SAMPLE_SIZE, SAMPLE_MAX_GAP, record);
        check_sample(s.strokes, record);
    }
    return 0;
}
