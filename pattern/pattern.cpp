// Input pattern generation. Reads image_width, image_height, bytes_per_row; writes the input
// state of state.h. The accepted points form a greedy packing: any two differ by at least 6 in
// row or column, so a 120 x 120 image gives at most 400 of them.
#include "pattern/pattern.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "display/display.h"
#include "recognition/fatal.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"

// Half side of the exclusion window around an accepted point.
constexpr int EXCLUSION = 5;

// Whether a point accepted before (r, c) lies within EXCLUSION rows and columns of it: the
// exclusion window clipped to the image, tested a byte of temp_image at a time (the window's
// columns in one row span at most three bytes). The scan accepts in row-major order, so no row
// below r holds an accepted point yet, and (r, c) itself is not set before it is accepted; the
// test stops at row r.
static bool near_accepted(const unsigned char* accepted, int r, int c)
{
    const int top = std::max(0, r - EXCLUSION);
    const int left = std::max(0, c - EXCLUSION);
    const int right = std::min(image_width - 1, c + EXCLUSION);
    const int first_byte = left / 8, last_byte = right / 8;
    const unsigned first_mask = 0xFFu >> (left % 8);
    const unsigned last_mask = (0xFFu << (7 - right % 8)) & 0xFFu;
    for (int rr = top; rr <= r; ++rr) {
        const unsigned char* row = accepted + static_cast<size_t>(rr) * bytes_per_row;
        for (int k = first_byte; k <= last_byte; ++k) {
            unsigned mask = 0xFFu;
            if (k == first_byte) mask &= first_mask;
            if (k == last_byte) mask &= last_mask;
            if (row[k] & mask)
                return true;
        }
    }
    return false;
}

void generate_pattern(const unsigned char* image)
{
    thin_pattern(image);
    if (input_count != 0)
        draw_pattern(image);
}

void draw_pattern(const unsigned char* image)
{
    draw_input_thumbnail(image);
    draw_input_large(image);
}

void thin_pattern(const unsigned char* image)
{
    input_count = 0;
    input_min_x = 1000;
    input_min_y = 1000;
    input_max_x = 0;
    input_max_y = 0;
    input_mean_x = 0.0f;
    input_mean_y = 0.0f;

    for (int r = 0; r < image_height; ++r) {
        for (int c = 0; c < image_width; ++c) {
            if (!image_pixel(image, bytes_per_row, r, c))
                continue;
            input_mean_x = static_cast<float>(static_cast<double>(input_mean_x) + r);
            input_mean_y = static_cast<float>(static_cast<double>(input_mean_y) + c);
            ++input_count;
            if (r < input_min_x) input_min_x = r;
            if (c < input_min_y) input_min_y = c;
            if (r > input_max_x) input_max_x = r;
            if (c > input_max_y) input_max_y = c;
        }
    }

    // More than width * height - 10 ink pixels is a nearly full image, such as the all-ones
    // buffer that the reader delivers past the stream's end.
    const int64_t full = static_cast<int64_t>(image_width) * image_height - 10;
    if (input_count == 0 || static_cast<int64_t>(input_count) > full) {
        input_count = 0;
        return;
    }

    input_mean_x = static_cast<float>(static_cast<double>(input_mean_x) / static_cast<double>(input_count));
    input_mean_y = static_cast<float>(static_cast<double>(input_mean_y) / static_cast<double>(input_count));
    input_extent_x = input_max_x - input_min_x + 1;
    input_extent_y = input_max_y - input_min_y + 1;

    input_data = static_cast<InputPoint*>(malloc(sizeof(InputPoint) * input_count));
    if (input_data == nullptr)
        fatal("memory allocation error in generate pattern : input_data\n");
    unsigned char* temp_image =
        static_cast<unsigned char*>(calloc(static_cast<size_t>(image_height) * bytes_per_row, 1));
    if (temp_image == nullptr)
        fatal("memory allocation error in generation pattern : temp_image\n");

    input_count = 0;
    for (int r = input_min_x; r <= input_max_x; ++r) {
        for (int c = input_min_y; c <= input_max_y; ++c) {
            if (!image_pixel(image, bytes_per_row, r, c))
                continue;
            if (near_accepted(temp_image, r, c))
                continue;
            InputPoint& p = input_data[input_count];
            p.x = static_cast<float>((static_cast<double>(r) - static_cast<double>(input_mean_x)) /
                                     static_cast<double>(input_extent_x));
            p.y = static_cast<float>((static_cast<double>(c) - static_cast<double>(input_mean_y)) /
                                     static_cast<double>(input_extent_y));
            ++input_count;
            temp_image[r * bytes_per_row + c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
        }
    }

    free(temp_image);
}
