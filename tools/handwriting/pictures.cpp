// Reading image files of single characters into one-bit pictures.
#include "tools/handwriting/pictures.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "pen/text_input.h"
#include "tools/handwriting/data_files.h"

namespace {

// Follows the order of libpng's simplified API: begin reads the header, then the output format is
// chosen, then finish decodes the pixels into our buffer.
bool read_png(const std::string& path, grey_image& image, std::string& error)
{
    png_image png;
    // The png_image must start zeroed with its version set, or libpng refuses it.
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message;
        return false;
    }
    // Grey with alpha, then composed on white ourselves.
    png.format = PNG_FORMAT_GA;
    // PNG_IMAGE_SIZE depends on the format and the sides, so it is taken after both are set. The
    // buffer holds two bytes a pixel, grey then alpha.
    std::vector<uint8_t> ga(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, ga.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const int grey = ga[2 * i], alpha = ga[2 * i + 1];
        // Weighted mean of the pixel and white: grey 0 at alpha 128 gives 255 * 127 / 255 = 127,
        // and alpha 0 gives 255 whatever the grey.
        image.pixels[i] = static_cast<uint8_t>((grey * alpha + 255 * (255 - alpha)) / 255);
    }
    return true;
}

// Netpbm: P1/P4 bitmaps (1 = black), P2/P5 grey maps, P3/P6 pixmaps (averaged to grey).
bool read_pnm(const std::string& text, grey_image& image, std::string& error)
{
    size_t at = 0;
    // A comment is skipped up to its newline, which the next turn of the loop takes as ordinary
    // space.
    auto skip_space = [&]() {
        while (at < text.size()) {
            if (text[at] == '#') {
                while (at < text.size() && text[at] != '\n')
                    ++at;
            } else if (isspace(static_cast<unsigned char>(text[at]))) {
                ++at;
            } else {
                break;
            }
        }
    };
    // Returns false with value untouched when no digit follows. The largest result is 9999999,
    // which fits a 32-bit long and fails the header's limits.
    auto number = [&](long& value) {
        skip_space();
        if (at >= text.size() || !isdigit(static_cast<unsigned char>(text[at])))
            return false;
        value = 0;
        while (at < text.size() && isdigit(static_cast<unsigned char>(text[at])) && value < 1000000)
            value = value * 10 + (text[at++] - '0');
        return true;
    };
    // '?' sorts after '6', so a short text or one without the P fails the range test below.
    const char kind = text.size() > 2 && text[0] == 'P' ? text[1] : '?';
    if (kind < '1' || kind > '6') {
        error = "not a PNG, PBM, PGM or PPM file";
        return false;
    }
    at = 2;
    // Sides up to 10000 pixels; samples up to 65535, the largest netpbm allows. Numbers stop
    // growing past a million, so that a long run of digits cannot overflow.
    long width, height, maxval = 1;
    // The || chain fixes the reading order: width, height, then maxval. Bitmaps have no maxval
    // field, so reading one would swallow pixel data; they keep the 1 set above.
    if (!number(width) || !number(height) || width < 1 || height < 1 || width > 10000 ||
        height > 10000 || (kind != '1' && kind != '4' && (!number(maxval) || maxval < 1 ||
                                                         maxval > 65535))) {
        error = "bad netpbm header";
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    const size_t count = static_cast<size_t>(width) * height;
    // Starts white, so the P4 branch writes just the black pixels.
    image.pixels.assign(count, 255);
    const bool plain = kind <= '3';
    const int channels = (kind == '3' || kind == '6') ? 3 : 1;
    if (!plain)
        ++at;   // the single whitespace after the header
    if (kind == '4') {
        // P4 rows are padded to whole bytes with the leftmost pixel in the top bit: at width 10 a
        // row takes 2 bytes, and column 9 is bit 6 of the second.
        const size_t row_bytes = (width + 7) / 8;
        // One test covers the whole raster, which lets the loops below index text without further
        // checks.
        if (text.size() < at + row_bytes * height) {
            error = "netpbm file cut short";
            return false;
        }
        for (long r = 0; r < height; ++r)
            for (long c = 0; c < width; ++c)
                if ((static_cast<uint8_t>(text[at + r * row_bytes + c / 8]) >> (7 - c % 8)) & 1)
                    image.pixels[r * width + c] = 0;
        return true;
    }
    const int sample_bytes = maxval > 255 ? 2 : 1;
    for (size_t i = 0; i < count; ++i) {
        long sum = 0;
        for (int ch = 0; ch < channels; ++ch) {
            long value;
            if (plain) {
                if (kind == '1') {
                    // P1 digits may stand without spaces between them, so they are taken one
                    // character at a time; number() would read "0110" as a single value.
                    skip_space();
                    if (at >= text.size() || (text[at] != '0' && text[at] != '1')) {
                        error = "netpbm file cut short";
                        return false;
                    }
                    value = text[at++] == '1' ? 0 : 1;   // 1 is black
                } else if (!number(value)) {
                    error = "netpbm file cut short";
                    return false;
                }
            } else {
                if (at + sample_bytes > text.size()) {
                    error = "netpbm file cut short";
                    return false;
                }
                // Two-byte samples have the high byte first: 1 then 2 is 258.
                value = static_cast<uint8_t>(text[at++]);
                if (sample_bytes == 2)
                    value = value * 256 + static_cast<uint8_t>(text[at++]);
            }
            // Clamping to maxval keeps the scaled result within 0 to 255.
            sum += std::min(value, maxval);
        }
        // Multiplying before dividing keeps the precision: red 255, 0, 0 at maxval 255 gives 255 *
        // 255 / 765 = 85.
        image.pixels[i] = static_cast<uint8_t>(sum * 255 / (maxval * channels));
    }
    return true;
}

}  // namespace

// The content decides the format, not the file name. A PNG is recognised from the bytes in memory
// and then read again from path by libpng.
bool read_image_file(const std::string& path, grey_image& image, std::string& error)
{
    std::string text, reason;
    const file_read read = read_whole_file(path, text, reason);
    if (read != file_read::whole) {
        error = file_error(path, read, reason).message;
        return false;
    }
    if (text.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(text.data()), 0, 8) == 0)
        return read_png(path, image, error);
    return read_pnm(text, image, error);
}

// Finds the ink's bounding box first, then walks the target pixels and maps each back into that
// box, so enlarging leaves no holes.
bool image_to_bitmap(const grey_image& image, int threshold, double size,
                     std::vector<uint8_t>& bitmap)
{
    // The limits start inside out, so the first ink pixel sets all four; bottom stays -1 when
    // there is none.
    int top = image.height, bottom = -1, left = image.width, right = -1;
    auto ink = [&](int r, int c) { return image.pixels[static_cast<size_t>(r) * image.width + c] < threshold; };
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            if (ink(r, c)) {
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
            }
    // Cleared before the ink test, so a false return still leaves a blank picture of the full
    // size.
    bitmap.assign(IMAGE_BYTES, 0);
    if (bottom < 0)
        return false;
    // The ink box spans (right - left + 1) pixels; its larger side becomes size pixels.
    const int ink_h = right - left + 1, ink_v = bottom - top + 1;
    // Example: ink 50 wide and 100 high with size 80 gives scale 0.8, an output of 40 x 80, and on
    // a side of 120 the offsets left 40 and top 20.
    const double scale = size / std::max(ink_h, ink_v);
    const double out_w = ink_h * scale, out_h = ink_v * scale;
    const double out_left = (IMAGE_SIDE - out_w) / 2, out_top = (IMAGE_SIDE - out_h) / 2;
    constexpr int SUB = 4;   // 4 x 4 samples per target pixel
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c) {
            int hits = 0;
            for (int sr = 0; sr < SUB; ++sr)
                for (int sc = 0; sc < SUB; ++sc) {
                    const double y = (r + (sr + 0.5) / SUB - out_top) / scale;
                    const double x = (c + (sc + 0.5) / SUB - out_left) / scale;
                    // Must come before the casts: they truncate towards zero, so -0.3 would count
                    // as the first row or column.
                    if (y < 0 || x < 0 || y >= ink_v || x >= ink_h)
                        continue;
                    hits += ink(top + static_cast<int>(y), left + static_cast<int>(x));
                }
            // 8 of the 16 samples are enough to ink the pixel.
            if (2 * hits >= SUB * SUB)
                set_bitmap_pixel(bitmap, r, c);
        }
    return true;
}
