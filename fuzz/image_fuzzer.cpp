// Fuzz target: the image stream reader and pattern generation, as the driver walks a stream.
// Input: bytes 0 and 1 choose the image width and height (1 .. 120 each), the rest is the
// image stream, read through fmemopen until its end-of-file indicator is set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "pattern/pattern.h"
#include "platform/offscreen.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"

// Ink pixels of an image: whole bytes counted at once, the bits past the last column of each
// row's last byte left out.
static int64_t ink_pixels(const unsigned char* image)
{
    const unsigned tail = image_width % 8 == 0 ? 0xFFu : (0xFFu << (8 - image_width % 8)) & 0xFFu;
    int64_t ink = 0;
    for (int r = 0; r < image_height; ++r) {
        const unsigned char* row = image + static_cast<size_t>(r) * bytes_per_row;
        for (int k = 0; k + 1 < bytes_per_row; ++k)
            ink += __builtin_popcount(row[k]);
        ink += __builtin_popcount(row[bytes_per_row - 1] & tail);
    }
    return ink;
}

// What generate_pattern promises for an accepted image: points inside (-1, 1), no more of them
// than ink pixels nor than one per 6 x 6 block, and a bounding box inside the image.
static void check_pattern(const unsigned char* image)
{
    const int64_t ink = ink_pixels(image);
    const int64_t blocks = static_cast<int64_t>((image_height + 5) / 6) * ((image_width + 5) / 6);
    if (input_count == 0 || input_count > ink || input_count > blocks)
        __builtin_trap();
    if (input_min_x < 0 || input_max_x >= image_height || input_min_y < 0 || input_max_y >= image_width)
        __builtin_trap();
    for (uint32_t k = 0; k < input_count; ++k) {
        const InputPoint& p = input_data[k];
        if (!(p.x > -1.0f && p.x < 1.0f && p.y > -1.0f && p.y < 1.0f))
            __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    image_width = 1 + data[0] % IMAGE_SIDE;
    image_height = 1 + data[1] % IMAGE_SIDE;
    bytes_per_row = image_width / 8 + (image_width % 8 != 0 ? 1 : 0);
    FILE* stream = size > 2 ? fmemopen(const_cast<uint8_t*>(data + 2), size - 2, "rb")
                            : fmemopen(nullptr, 1, "w+b");   // an empty stream
    if (stream == nullptr)
        return 0;
    main_window = offscreen_window();
    watch_run();
    try {
        unsigned char* image =
            static_cast<unsigned char*>(calloc(static_cast<size_t>(bytes_per_row) * image_height, 1));
        do {
            read_image(stream, image);
            generate_pattern(image);
            if (input_count > 0) {
                check_pattern(image);
                free(input_data);
            }
        } while (!feof(stream) && !ferror(stream));
        free(image);
        release_run(false);
    } catch (const fatal_stop&) {
        release_run(true);
    }
    fclose(stream);
    return 0;
}
