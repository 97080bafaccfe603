// The survey of an image stream (recognition/run_stream_survey.h).
#include "recognition/run_stream_survey.h"

#include <memory>

#include "pattern/pattern.h"
#include "recognition/driver.h"

void survey_stream(const sample_set& set, int32_t characters, int32_t blocks, int32_t width,
                   int32_t height, const unsigned char* bytes, size_t size,
                   std::vector<uint32_t>& points, std::vector<uint64_t>& draws, double upright)
{
    points.clear();
    draws.clear();
    std::unique_ptr<recogniser> scan(new recogniser);
    set_image_size(*scan, width, height);
    scan->char_count = characters;
    scan->block_count = blocks;
    scan->samples = &set;
    scan->upright = upright;
    const size_t image = static_cast<size_t>(scan->bytes_per_row) * static_cast<size_t>(height);
    const int32_t total = blocks * characters;
    // A zero image size would never advance, so it ends the loop at once. With images of 1800
    // bytes and 4000 bytes in all, images start at 0 and 1800; the 400 bytes left at 3600 are no
    // whole image.
    for (size_t at = 0; image > 0 && size - at >= image && at < size; at += image) {
        thin_pattern(*scan, bytes + at);
        // Both lists grow together, so entry i of each belongs to image i, images without points
        // included.
        points.push_back(scan->input_count);
        draws.push_back(scan->input_count == 0 ? 0 : candidate_draws(*scan, 0, total));
    }
    free_input(*scan);
    scan->samples = nullptr;
}
