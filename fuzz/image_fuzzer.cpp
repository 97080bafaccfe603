// Fuzz target: the image stream reader and pattern generation, as the driver walks a stream.
// Input: bytes 0 and 1 choose the image width and height (1 .. 120 each), the rest is the
// image stream, read until its end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "display/display.h"
#include "pattern/pattern.h"
#include "platform/offscreen.h"
#include "recognition/driver.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"

// Ink pixels of an image: whole bytes counted at once, the bits past the last column of each
// row's last byte left out.
static int64_t ink_pixels(const recogniser& r, const unsigned char* image)
{
    const unsigned tail = r.image_width % 8 == 0 ? 0xFFu : (0xFFu << (8 - r.image_width % 8)) & 0xFFu;
    int64_t ink = 0;
    for (int row = 0; row < r.image_height; ++row) {
        const unsigned char* bytes = image + static_cast<size_t>(row) * r.bytes_per_row;
        for (int k = 0; k + 1 < r.bytes_per_row; ++k)
            ink += __builtin_popcount(bytes[k]);
        ink += __builtin_popcount(bytes[r.bytes_per_row - 1] & tail);
    }
    return ink;
}

// What generate_pattern promises for an accepted image: points inside (-1, 1), no more of them
// than ink pixels nor than one per 6 x 6 block, and a bounding box inside the image.
static void check_pattern(const recogniser& r, const unsigned char* image)
{
    const int64_t ink = ink_pixels(r, image);
    const int64_t blocks = static_cast<int64_t>((r.image_height + 5) / 6) * ((r.image_width + 5) / 6);
    if (r.input_count == 0 || r.input_count > ink || r.input_count > blocks)
        __builtin_trap();
    if (r.input_min_x < 0 || r.input_max_x >= r.image_height || r.input_min_y < 0 ||
        r.input_max_y >= r.image_width)
        __builtin_trap();
    for (uint32_t k = 0; k < r.input_count; ++k) {
        const InputPoint& p = r.input_data[k];
        if (!(p.x > -1.0f && p.x < 1.0f && p.y > -1.0f && p.y < 1.0f))
            __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static std::unique_ptr<recogniser> held(new recogniser);
    recogniser& r = *held;
    set_image_size(r, 1 + data[0] % IMAGE_SIDE, 1 + data[1] % IMAGE_SIDE);
    r.main_window = offscreen_window();
    r.observer = &window_panels();   // generate_pattern draws the input as a run does
    image_stream stream;
    stream.bytes = data + 2;
    stream.size = size - 2;
    std::vector<unsigned char> image(static_cast<size_t>(r.bytes_per_row) * r.image_height);
    do {
        read_image(r, stream, image.data());
        if (!generate_pattern(r, image.data()))
            __builtin_trap();   // only an allocation can fail
        if (r.input_count > 0)
            check_pattern(r, image.data());
    } while (!stream.ended);
    free_input(r);
    return 0;
}
