// Input pattern generation. Reads image_width, image_height, bytes_per_row; writes the input
// state of state.h. The accepted points form a greedy packing: any two differ by at least 6 in
// row or column, so a 120 x 120 image gives at most 400 of them.
#include "pattern/pattern.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "pattern/upright.h"
#include "recognition/image_stream.h"
#include "recognition/observer.h"
#include "recognition/state.h"

// Half side of the exclusion window around an accepted point.
constexpr int EXCLUSION = 5;

// Whether a point accepted before (r, c) lies within EXCLUSION rows and columns of it: the
// exclusion window clipped to the image, tested a byte of temp_image at a time (the window's
// columns in one row span at most three bytes). The scan accepts in row-major order, so no row
// below r holds an accepted point yet, and (r, c) itself is not set before it is accepted; the
// test stops at row r.
static bool near_accepted(recogniser& r, const unsigned char* accepted, int at_row, int c)
{
    const int top = std::max(0, at_row - EXCLUSION);
    const int left = std::max(0, c - EXCLUSION);
    const int right = std::min(r.image_width - 1, c + EXCLUSION);
    const int first_byte = left / 8, last_byte = right / 8;
    const unsigned first_mask = 0xFFu >> (left % 8);
    const unsigned last_mask = (0xFFu << (7 - right % 8)) & 0xFFu;
    for (int rr = top; rr <= at_row; ++rr) {
        const unsigned char* row = accepted + static_cast<size_t>(rr) * r.bytes_per_row;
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

bool generate_pattern(recogniser& r, const unsigned char* image)
{
    if (!thin_pattern(r, image))
        return false;
    if (r.input_count != 0 && r.observer != nullptr)
        r.observer->input_thinned(r, image);
    return true;
}

static bool thin_as_it_is(recogniser& r, const unsigned char* image);

bool thin_pattern(recogniser& r, const unsigned char* image)
{
    if (r.upright > 0) {
        std::vector<unsigned char> upright(static_cast<size_t>(r.image_height) * r.bytes_per_row);
        upright_image(image, r.image_width, r.image_height, r.bytes_per_row, r.upright, upright.data());
        return thin_as_it_is(r, upright.data());
    }
    return thin_as_it_is(r, image);
}

static bool thin_as_it_is(recogniser& r, const unsigned char* image)
{
    free_input(r);
    r.input_count = 0;
    r.input_min_x = 1000;
    r.input_min_y = 1000;
    r.input_max_x = 0;
    r.input_max_y = 0;
    r.input_mean_x = 0.0f;
    r.input_mean_y = 0.0f;

    for (int row = 0; row < r.image_height; ++row) {
        for (int c = 0; c < r.image_width; ++c) {
            if (!image_pixel(image, r.bytes_per_row, row, c))
                continue;
            r.input_mean_x = static_cast<float>(static_cast<double>(r.input_mean_x) + row);
            r.input_mean_y = static_cast<float>(static_cast<double>(r.input_mean_y) + c);
            ++r.input_count;
            if (row < r.input_min_x) r.input_min_x = row;
            if (c < r.input_min_y) r.input_min_y = c;
            if (row > r.input_max_x) r.input_max_x = row;
            if (c > r.input_max_y) r.input_max_y = c;
        }
    }

    // More than width * height - 10 ink pixels is a nearly full image, such as the all-ones
    // buffer that the reader delivers past the stream's end.
    const int64_t full = static_cast<int64_t>(r.image_width) * r.image_height - 10;
    if (r.input_count == 0 || static_cast<int64_t>(r.input_count) > full) {
        r.input_count = 0;
        return true;
    }

    r.input_mean_x = static_cast<float>(static_cast<double>(r.input_mean_x) / static_cast<double>(r.input_count));
    r.input_mean_y = static_cast<float>(static_cast<double>(r.input_mean_y) / static_cast<double>(r.input_count));
    r.input_extent_x = r.input_max_x - r.input_min_x + 1;
    r.input_extent_y = r.input_max_y - r.input_min_y + 1;

    r.input_data = static_cast<InputPoint*>(malloc(sizeof(InputPoint) * r.input_count));
    if (r.input_data == nullptr)
        return fail(r, "memory allocation error in generate pattern : input_data\n");
    unsigned char* temp_image =
        static_cast<unsigned char*>(calloc(static_cast<size_t>(r.image_height) * r.bytes_per_row, 1));
    if (temp_image == nullptr) {
        free(r.input_data);
        r.input_data = nullptr;
        r.input_count = 0;
        return fail(r, "memory allocation error in generation pattern : temp_image\n");
    }

    r.input_count = 0;
    for (int row = r.input_min_x; row <= r.input_max_x; ++row) {
        for (int c = r.input_min_y; c <= r.input_max_y; ++c) {
            if (!image_pixel(image, r.bytes_per_row, row, c))
                continue;
            if (near_accepted(r, temp_image, row, c))
                continue;
            InputPoint& p = r.input_data[r.input_count];
            p.x = static_cast<float>((static_cast<double>(row) - static_cast<double>(r.input_mean_x)) /
                                     static_cast<double>(r.input_extent_x));
            p.y = static_cast<float>((static_cast<double>(c) - static_cast<double>(r.input_mean_y)) /
                                     static_cast<double>(r.input_extent_y));
            ++r.input_count;
            temp_image[row * r.bytes_per_row + c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
        }
    }

    free(temp_image);
    return true;
}

void free_input(recogniser& r)
{
    free(r.input_data);
    r.input_data = nullptr;
    r.input_count = 0;
}
