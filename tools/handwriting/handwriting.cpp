// Parsers, renderers and writers shared by glyphon-stream and glyphon-samples.
#include "tools/handwriting/handwriting.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text_raster.h"
#include "recognition/fatal.h"

// Turns handwriting from UJI text, Hershey font text and PNG or netpbm images into one-bit square
// bitmaps and resampled grid points, and reads and writes the files that hold them. Text is first
// parsed into trajectories, which are then either drawn as a bitmap or resampled; both routes use
// the same box placement, so shapes are centred and keep their proportions. Scanned images skip
// the trajectory step and are scaled from their ink box straight to a bitmap. The text parsers
// report bad input through fatalf and carry on as if it does not return, while the image and data
// file functions return false. The functions share no changing state, only this character table,
// whose order fixes the indexes: '0' is 0, 'A' is 10, 'a' is 36.
const char glyph_chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int char_index(char label)
{
    // strchr also matches the terminating zero, so without this test a '\0' label would get index
    // 62, one past the last character.
    const char* at = label != '\0' ? strchr(glyph_chars, label) : nullptr;
    return at != nullptr ? static_cast<int>(at - glyph_chars) : -1;
}

namespace {

// Returns false only when the file cannot be opened; an empty file gives empty text and true.
// Binary mode keeps the bytes unchanged, which the image and sample readers need.
bool read_whole_file(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Bounding box of every point of a trajectory.
struct box {
    // The limits start inside out so that the first point replaces all four. With no points the
    // sides come out negative, which place_box treats like a box of no size.
    double min_h = 1e300, max_h = -1e300, min_v = 1e300, max_v = -1e300;
};

box trajectory_box(const trajectory& strokes)
{
    box b;
    for (const pen_stroke& s : strokes)
        for (const pen_point& p : s) {
            b.min_h = std::min(b.min_h, p.h);
            b.max_h = std::max(b.max_h, p.h);
            b.min_v = std::min(b.min_v, p.v);
            b.max_v = std::max(b.max_v, p.v);
        }
    return b;
}

// Scale and offsets that put the box's larger side at size units, centred on centre.
struct placement {
    // A coordinate maps to (value - h0) * scale + centre, or with v0 for the vertical one; h0 and
    // v0 are the middle of the box.
    double scale, h0, v0, centre;
};

placement place_box(const box& b, double size, double centre)
{
    // One scale for both directions keeps the proportions: a box 30 wide and 60 high at size 90
    // gets scale 1.5 and becomes 45 by 90. A single point or an empty trajectory has no positive
    // extent and gets scale 1, which avoids dividing by zero.
    const double extent = std::max(b.max_h - b.min_h, b.max_v - b.min_v);
    return {extent > 0 ? size / extent : 1.0, (b.min_h + b.max_h) / 2, (b.min_v + b.max_v) / 2,
            centre};
}

}  // namespace

// ---- UJI Pen Characters --------------------------------------------------------------------

std::vector<uji_sample> parse_uji(const std::string& text, int writer, const std::string& name)
{
    std::vector<uji_sample> samples;
    // Counts the samples met so far for each character, indexed by char_index, so the first 'a' in
    // the text is numbered 0 and the second 1.
    int seen[62] = {};
    std::istringstream in(text);
    std::string line;
    int line_number = 0;
    // Coordinate lines count only while this is true. A new .SEGMENT clears it, because its sample
    // has no stroke yet for a point to go into.
    bool pen_down = false;
    while (std::getline(in, line)) {
        ++line_number;
        // getline splits at '\n' only, so files with CRLF line ends leave a '\r' here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(".SEGMENT", 0) == 0) {
            // Exactly one character must stand between the first and last quote, so the closing
            // quote lies two places after the opening one. A single quote gives close equal to
            // open and is refused, as is "ab".
            const size_t open = line.find('"');
            const size_t close = line.rfind('"');
            if (open == std::string::npos || close != open + 2)
                fatalf("bad UJI file %s: line %d: no character in \"%.40s\"\n", name.c_str(),
                       line_number, line.c_str());
            const char label = line[open + 1];
            const int c = char_index(label);
            if (c < 0)
                fatalf("bad UJI file %s: line %d: character '%c' is not one of 0-9, A-Z, a-z\n",
                       name.c_str(), line_number, label);
            samples.push_back({writer, seen[c]++, label, {}});
            pen_down = false;
        } else if (line.rfind(".PEN_DOWN", 0) == 0) {
            if (samples.empty())
                fatalf("bad UJI file %s: line %d: .PEN_DOWN before any .SEGMENT\n", name.c_str(),
                       line_number);
            samples.back().strokes.emplace_back();
            pen_down = true;
        } else if (line.rfind(".PEN_UP", 0) == 0) {
            pen_down = false;
        } else if (!line.empty() && line[0] != '.' && pen_down) {
            double h, v;
            char extra;
            // The extra %c catches trailing text: "12 34" converts two items, "12 34 x" three and
            // "12" one, and only two is accepted.
            if (sscanf(line.c_str(), "%lf %lf %c", &h, &v, &extra) != 2)
                fatalf("bad UJI file %s: line %d: \"%.40s\" is not two coordinates\n",
                       name.c_str(), line_number, line.c_str());
            samples.back().strokes.back().push_back({h, v});
        }
    }
    // Strokes without points carry nothing to draw.
    for (uji_sample& s : samples)
        std::erase_if(s.strokes, [](const pen_stroke& st) { return st.empty(); });
    return samples;
}

// Takes the writer number from the last run of digits in the file name, then leaves the rest to
// parse_uji, with the path as the name used in messages.
std::vector<uji_sample> read_uji_file(const std::string& path)
{
    std::string text;
    if (!read_whole_file(path, text))
        fatalf("cannot open file %s\n", path.c_str());
    // Stays 0 when the file name has no digits.
    int writer = 0;
    size_t end = path.size();
    while (end > 0 && !isdigit(static_cast<unsigned char>(path[end - 1])))
        --end;
    size_t start = end;
    // At most the last four digits are taken, which also keeps stoi in range: "w07.txt" gives 7
    // and "w12345.txt" gives 2345.
    while (start > 0 && isdigit(static_cast<unsigned char>(path[start - 1])) && end - start < 4)
        --start;
    // A slash after the digits means they belong to a directory, as in "set3/a.txt", and they are
    // ignored.
    if (start < end && path.find('/', start) == std::string::npos)
        writer = std::stoi(path.substr(start, end - start));
    return parse_uji(text, writer, path);
}

// ---- Hershey fonts -------------------------------------------------------------------------
//
// A glyph is: a 5-character number, a 3-character vertex count, then that many pairs of
// characters, each coordinate being the character's code minus 'R'. The first pair is the left
// and right margin; " R" lifts the pen. Long glyphs may continue on the next lines.

std::vector<trajectory> parse_hershey(const std::string& text, const std::string& name)
{
    std::vector<trajectory> glyphs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A blank line between glyphs adds no entry, so it does not shift the positions of the
        // glyphs after it.
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        if (line.size() < 8)
            fatalf("bad Hershey font %s: glyph %zu is too short\n", name.c_str(), glyphs.size());
        // atoi gives 0 when the field holds no number, and the check for fewer than one vertex
        // below then refuses the glyph.
        const int vertices = atoi(line.substr(5, 3).c_str());
        std::string pairs = line.substr(8);
        // Following lines are joined on until there are two characters for each vertex. A count of
        // 40 needs 80 characters, so a first line with 64 after its header takes 16 more from the
        // next line.
        while (static_cast<int>(pairs.size()) < 2 * vertices && std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pairs += line;
        }
        if (vertices < 1 || static_cast<int>(pairs.size()) < 2 * vertices)
            fatalf("bad Hershey font %s: glyph %zu has %d vertices but %zu characters\n",
                   name.c_str(), glyphs.size(), vertices, pairs.size());
        trajectory glyph;
        bool lifted = true;
        // Pair 0 holds the margins and is skipped. A glyph of count 1 therefore has no strokes,
        // but it is still added, so that a glyph's index stays its position in the font.
        for (int k = 1; k < vertices; ++k) {
            const char a = pairs[2 * k], b = pairs[2 * k + 1];
            if (a == ' ' && b == 'R') {
                lifted = true;
                continue;
            }
            // A stroke is opened only when a point arrives after a lift, so repeated or trailing
            // lifts leave no empty strokes.
            if (lifted)
                glyph.emplace_back();
            lifted = false;
            // 'R' itself is 0, 'M' is -5 and 'W' is 5.
            glyph.back().push_back({static_cast<double>(a - 'R'), static_cast<double>(b - 'R')});
        }
        glyphs.push_back(glyph);
    }
    return glyphs;
}

std::vector<trajectory> read_hershey_font(const std::string& path)
{
    std::string text;
    if (!read_whole_file(path, text))
        fatalf("cannot open file %s\n", path.c_str());
    return parse_hershey(text, path);
}

// ---- Bitmaps -------------------------------------------------------------------------------

bool bitmap_pixel(const std::vector<uint8_t>& bitmap, int row, int column)
{
    // Rows follow one another, IMAGE_SIDE / 8 bytes each, with the leftmost pixel in the highest
    // bit: column 10 is in byte 1 of its row, shifted down by 5. Nothing is checked here, so row
    // and column must lie within 0 to IMAGE_SIDE - 1.
    return (bitmap[row * (IMAGE_SIDE / 8) + column / 8] >> (7 - column % 8)) & 1;
}

void set_bitmap_pixel(std::vector<uint8_t>& bitmap, int row, int column)
{
    // Bits are only ever turned on, so overlapping segments simply merge. Column 10 sets 0x20 in
    // byte 1, matching bitmap_pixel.
    bitmap[row * (IMAGE_SIDE / 8) + column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
}

// Draws each segment as a thick line with round ends, by testing the distance of nearby pixels
// from it. The size applies to the pen's path, so the ink reaches half a pen width further on each
// side. An empty trajectory gives a blank bitmap.
std::vector<uint8_t> render_trajectory(const trajectory& strokes, double pen_width, double size)
{
    std::vector<uint8_t> bitmap(IMAGE_BYTES, 0);
    // Pixel centres lie at whole coordinates, so the middle of the image is half of IMAGE_SIDE -
    // 1: 59.5 for a side of 120.
    const placement at = place_box(trajectory_box(strokes), size, (IMAGE_SIDE - 1) / 2.0);
    const double radius = pen_width / 2;
    auto column_of = [&](const pen_point& p) { return (p.h - at.h0) * at.scale + at.centre; };
    auto row_of = [&](const pen_point& p) { return (p.v - at.v0) * at.scale + at.centre; };
    for (const pen_stroke& s : strokes) {
        for (size_t k = 0; k < s.size(); ++k) {
            // Segment from point k to point k + 1 (a lone point is a segment of length 0).
            const double r0 = row_of(s[k]), c0 = column_of(s[k]);
            const double r1 = row_of(s[k + 1 < s.size() ? k + 1 : k]);
            const double c1 = column_of(s[k + 1 < s.size() ? k + 1 : k]);
            // Only pixels within a pen radius of the segment's box are tested. Clipping to the
            // image keeps set_bitmap_pixel in range, and a segment wholly outside leaves the loops
            // empty.
            const int top = std::max(0, static_cast<int>(std::floor(std::min(r0, r1) - radius)));
            const int bottom =
                std::min(IMAGE_SIDE - 1, static_cast<int>(std::ceil(std::max(r0, r1) + radius)));
            const int left = std::max(0, static_cast<int>(std::floor(std::min(c0, c1) - radius)));
            const int right =
                std::min(IMAGE_SIDE - 1, static_cast<int>(std::ceil(std::max(c0, c1) + radius)));
            const double dr = r1 - r0, dc = c1 - c0, length2 = dr * dr + dc * dc;
            for (int r = top; r <= bottom; ++r)
                for (int c = left; c <= right; ++c) {
                    // t is the position along the segment of the point nearest the pixel. For a
                    // segment in row 5 from column 10 to 20, the pixel at row 6, column 22 gives
                    // 1.2, clamped to 1, so the distance is measured from the end point: about
                    // 2.24.
                    double t = length2 > 0 ? ((r - r0) * dr + (c - c0) * dc) / length2 : 0.0;
                    t = std::clamp(t, 0.0, 1.0);
                    const double er = r - (r0 + t * dr), ec = c - (c0 + t * dc);
                    if (er * er + ec * ec <= radius * radius)
                        set_bitmap_pixel(bitmap, r, c);
                }
            if (s.size() == 1)
                break;
        }
    }
    return bitmap;
}

// ---- Image files ---------------------------------------------------------------------------

namespace {

bool read_png(const std::string& path, grey_image& image, std::string& error)
{
    png_image png;
    // libpng's simplified interface requires a cleared structure with the version set before the
    // first call.
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message;
        return false;
    }
    // Grey with alpha, then composed on white ourselves.
    png.format = PNG_FORMAT_GA;
    std::vector<uint8_t> ga(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, ga.data(), 0, nullptr)) {
        // The message lives in the structure, so it is copied out before the structure is
        // released.
        error = png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const int grey = ga[2 * i], alpha = ga[2 * i + 1];
        // Full transparency gives white, so it does not count as ink later. Grey 100 with alpha
        // 128 gives (12800 + 32385) / 255 = 177.
        image.pixels[i] = static_cast<uint8_t>((grey * alpha + 255 * (255 - alpha)) / 255);
    }
    return true;
}

// Netpbm: P1/P4 bitmaps (1 = black), P2/P5 grey maps, P3/P6 pixmaps (averaged to grey).
bool read_pnm(const std::string& text, grey_image& image, std::string& error)
{
    // The read position, shared by both lambdas below and by the pixel loops; each moves it on
    // past what it has used.
    size_t at = 0;
    // Comments from '#' to the end of the line are skipped together with white space.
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
    auto number = [&](long& value) {
        skip_space();
        if (at >= text.size() || !isdigit(static_cast<unsigned char>(text[at])))
            return false;
        value = 0;
        // Stopping once the value reaches a million bounds it at 9999999, which fits any long. In
        // the header such a number is beyond the limits and is refused.
        while (at < text.size() && isdigit(static_cast<unsigned char>(text[at])) && value < 1000000)
            value = value * 10 + (text[at++] - '0');
        return true;
    };
    // '?' sorts after '6', so the range test below also rejects text that is too short or lacks
    // the 'P'.
    const char kind = text.size() > 2 && text[0] == 'P' ? text[1] : '?';
    if (kind < '1' || kind > '6') {
        error = "not a PNG, PBM, PGM or PPM file";
        return false;
    }
    at = 2;
    long width, height, maxval = 1;
    // The conditions run from left to right and move the read position, so width, height and
    // maxval must stay in file order. P1 and P4 have no maxval and keep 1.
    if (!number(width) || !number(height) || width < 1 || height < 1 || width > 10000 ||
        height > 10000 || (kind != '1' && kind != '4' && (!number(maxval) || maxval < 1 ||
                                                         maxval > 65535))) {
        error = "bad netpbm header";
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    const size_t count = static_cast<size_t>(width) * height;
    image.pixels.assign(count, 255);
    const bool plain = kind <= '3';
    const int channels = (kind == '3' || kind == '6') ? 3 : 1;
    // Binary data must not go through skip_space, as a pixel byte may happen to equal a space or
    // '#'.
    if (!plain)
        ++at;   // the single whitespace after the header
    if (kind == '4') {
        // Each P4 row is padded to whole bytes: a width of 10 takes 2 bytes, and the last 6 bits
        // are ignored.
        const size_t row_bytes = (width + 7) / 8;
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
                    // P1 digits may stand together without spaces, so they are read one character
                    // at a time rather than with number.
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
                // Samples with maxval above 255 take two bytes, the high one first.
                value = static_cast<uint8_t>(text[at++]);
                if (sample_bytes == 2)
                    value = value * 256 + static_cast<uint8_t>(text[at++]);
            }
            // Clipping to maxval keeps the scaled result within 255.
            sum += std::min(value, maxval);
        }
        // Averages the channels and scales to 0-255 in one step: 30, 60, 90 with maxval 255 gives
        // 180 * 255 / 765 = 60.
        image.pixels[i] = static_cast<uint8_t>(sum * 255 / (maxval * channels));
    }
    return true;
}

}  // namespace

bool read_image_file(const std::string& path, grey_image& image, std::string& error)
{
    std::string text;
    if (!read_whole_file(path, text)) {
        error = "cannot open file";
        return false;
    }
    // The type is told from the content, not the file's extension. A PNG is opened again by path
    // through libpng, while netpbm data is parsed from the text already read.
    if (text.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(text.data()), 0, 8) == 0)
        return read_png(path, image, error);
    return read_pnm(text, image, error);
}

// Finds the box around the ink, scales it evenly and centres it, then looks up the source pixels
// for each target pixel. Without ink it returns false and leaves the bitmap blank.
bool image_to_bitmap(const grey_image& image, int threshold, double size,
                     std::vector<uint8_t>& bitmap)
{
    // The bounds start beyond the opposite edges, so bottom is still -1 after the scan if no pixel
    // was ink.
    int top = image.height, bottom = -1, left = image.width, right = -1;
    // Ink is strictly darker than the threshold: at 128, a grey of 127 counts and 128 does not.
    auto ink = [&](int r, int c) { return image.pixels[static_cast<size_t>(r) * image.width + c] < threshold; };
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            if (ink(r, c)) {
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
            }
    bitmap.assign(IMAGE_BYTES, 0);
    if (bottom < 0)
        return false;
    // The ink box spans (right - left + 1) pixels; its larger side becomes size pixels.
    const int ink_h = right - left + 1, ink_v = bottom - top + 1;
    // An ink box 40 wide and 80 high at size 100 gets scale 1.25 and becomes 50 by 100. With a
    // side of 120 it starts at column 35 and row 10.
    const double scale = size / std::max(ink_h, ink_v);
    const double out_w = ink_h * scale, out_h = ink_v * scale;
    const double out_left = (IMAGE_SIDE - out_w) / 2, out_top = (IMAGE_SIDE - out_h) / 2;
    constexpr int SUB = 4;   // 4 x 4 samples per target pixel
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c) {
            int hits = 0;
            for (int sr = 0; sr < SUB; ++sr)
                for (int sc = 0; sc < SUB; ++sc) {
                    // Maps the middle of each sub-cell back into the ink box. With out_top 10 and
                    // scale 1.25, the first sample of row 10 gives (10.125 - 10) / 1.25 = 0.1, the
                    // top ink row.
                    const double y = (r + (sr + 0.5) / SUB - out_top) / scale;
                    const double x = (c + (sc + 0.5) / SUB - out_left) / scale;
                    // This must come before the casts, which would round -0.5 to 0 and smear the
                    // edge rows and columns outwards.
                    if (y < 0 || x < 0 || y >= ink_v || x >= ink_h)
                        continue;
                    hits += ink(top + static_cast<int>(y), left + static_cast<int>(x));
                }
            // A target pixel is set when at least 8 of its 16 samples hit ink.
            if (2 * hits >= SUB * SUB)
                set_bitmap_pixel(bitmap, r, c);
        }
    return true;
}

// ---- Samples -------------------------------------------------------------------------------

double trajectory_length(const trajectory& strokes)
{
    // Counts pen-down travel only: the jump from one stroke to the next is left out, and a single
    // point adds 0.
    double length = 0;
    for (const pen_stroke& s : strokes)
        for (size_t k = 1; k < s.size(); ++k)
            length += std::hypot(s[k].h - s[k - 1].h, s[k].v - s[k - 1].v);
    return length;
}

// Spreads exactly count points over the strokes in proportion to their length, evenly spaced along
// each, and puts them on the grid in stroke order. With no strokes, or fewer points than strokes,
// it returns an empty record and leaves stroke_sizes untouched. Each stroke must hold at least one
// point, as those from the parsers here do.
sample_record resample_trajectory(const trajectory& strokes, int count, double size,
                                  std::vector<int>* stroke_sizes)
{
    sample_record record;
    const placement at = place_box(trajectory_box(strokes), size, (GRID_SIDE - 1) / 2.0);
    const int stroke_count = static_cast<int>(strokes.size());
    if (stroke_count == 0 || count < stroke_count)
        return record;
    std::vector<double> lengths;
    for (const pen_stroke& s : strokes)
        lengths.push_back(trajectory_length({s}));
    const double total = trajectory_length(strokes);
    // Every stroke one point; the rest by largest remainder of length share.
    std::vector<int> share(stroke_count, 1);
    const int rest = count - stroke_count;
    std::vector<std::pair<double, int>> remainders;
    int given = 0;
    for (int k = 0; k < stroke_count; ++k) {
        // Ten points over strokes of length 2 and 1 leave 8 after one each. The exact shares 5.33
        // and 2.67 give 5 and 2, and the last point goes to the second stroke for its larger
        // remainder: 6 and 4 in all.
        const double exact = total > 0 ? rest * lengths[k] / total : 0.0;
        share[k] += static_cast<int>(exact);
        given += static_cast<int>(exact);
        // Remainders are negated so that an ascending sort puts the largest first; equal ones fall
        // in stroke order.
        remainders.push_back({-(exact - std::floor(exact)), k});
    }
    std::stable_sort(remainders.begin(), remainders.end());
    // The modulo matters when all strokes have length 0, since then nothing was given out above.
    // Two dots and 5 points take the remaining 3 in turn and end with 3 and 2.
    for (int k = 0; given < rest; ++k, ++given)
        share[remainders[k % stroke_count].second] += 1;
    if (stroke_sizes != nullptr)
        *stroke_sizes = share;

    // Clamping keeps points on the grid even when size exceeds it; read_sample_file refuses a file
    // with coordinates outside that range.
    auto grid = [&](double value, double origin) {
        const long v = std::lround((value - origin) * at.scale + at.centre);
        return static_cast<int32_t>(std::clamp(v, 0L, static_cast<long>(GRID_SIDE - 1)));
    };
    for (int k = 0; k < stroke_count; ++k) {
        const pen_stroke& s = strokes[k];
        const int n = share[k];
        // Points at arc lengths 0, L/(n-1), ..., L (one point: the stroke's middle).
        size_t segment = 0;
        double walked = 0;   // arc length at the start of segment
        for (int i = 0; i < n; ++i) {
            // A stroke of length 12 with 4 points has targets 0, 4, 8 and 12. The targets only
            // grow, so segment and walked carry over from point to point and the stroke is walked
            // once.
            const double target = n == 1 ? lengths[k] / 2 : lengths[k] * i / (n - 1);
            while (segment + 1 < s.size()) {
                const double piece =
                    std::hypot(s[segment + 1].h - s[segment].h, s[segment + 1].v - s[segment].v);
                // The walk also stops at the last segment, so rounding in the summed lengths
                // cannot carry it past the end of the stroke.
                if (walked + piece >= target || segment + 2 >= s.size())
                    break;
                walked += piece;
                ++segment;
            }
            pen_point p = s[segment];
            if (segment + 1 < s.size()) {
                const pen_point& q = s[segment + 1];
                const double piece = std::hypot(q.h - p.h, q.v - p.v);
                // Repeated points make a segment of length 0, which would otherwise divide by
                // zero.
                const double t = piece > 0 ? std::clamp((target - walked) / piece, 0.0, 1.0) : 0.0;
                p = {p.h + t * (q.h - p.h), p.v + t * (q.v - p.v)};
            }
            // The vertical value goes first: x of a grid point is the row and y the column, as
            // sample_cell also reads them.
            record.push_back({grid(p.v, at.v0), grid(p.h, at.h0)});
        }
    }
    return record;
}

// Gives the largest distance, in grid units, between neighbouring points of one stroke. With sizes
// 3 and 2 it compares points 0-1, 1-2 and 3-4, but not 2-3, where the pen was lifted. The sizes
// are those resample_trajectory reports for the same record.
double largest_stroke_gap(const sample_record& record, const std::vector<int>& stroke_sizes)
{
    double gap = 0;
    size_t start = 0;
    for (int n : stroke_sizes) {
        for (size_t k = start + 1; k < start + n && k < record.size(); ++k)
            gap = std::max(gap, std::hypot(record[k].x - record[k - 1].x,
                                           record[k].y - record[k - 1].y));
        start += n;
    }
    return gap;
}

// ---- Files ---------------------------------------------------------------------------------

namespace {

// Writes the low byte first whatever the machine's own order: 258 becomes 02 01 00 00. The word
// lambda in read_sample_file reverses this.
void put_word(std::string& out, int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
}

bool write_whole_file(const std::string& path, const std::string& bytes)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered data may only fail to reach the disk here.
    return fclose(out) == 0 && written;
}

}  // namespace

// Each record is its point count followed by x and y for each point, as 4-byte words with no file
// header, so 3 points take 28 bytes.
bool write_sample_file(const std::string& path, const std::vector<sample_record>& records)
{
    std::string bytes;
    for (const sample_record& r : records) {
        put_word(bytes, static_cast<int32_t>(r.size()));
        for (const grid_point& p : r) {
            put_word(bytes, p.x);
            put_word(bytes, p.y);
        }
    }
    return write_whole_file(path, bytes);
}

// Reads what write_sample_file writes and checks each count and coordinate. If the file cannot be
// opened, records is unchanged; if the data is bad, it holds the records before the fault.
bool read_sample_file(const std::string& path, std::vector<sample_record>& records)
{
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    records.clear();
    size_t at = 0;
    auto word = [&](int32_t& value) {
        if (at + 4 > bytes.size())
            return false;
        uint32_t u = 0;
        for (int b = 0; b < 4; ++b)
            u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + b])) << (8 * b);
        at += 4;
        value = static_cast<int32_t>(u);
        return true;
    };
    while (at < bytes.size()) {
        int32_t count;
        // The count is checked before it is used to size the record, so a damaged word cannot ask
        // for a huge or negative size.
        if (!word(count) || count < 0 || count > SAMPLE_POINT_LIMIT)
            return false;
        sample_record r(count);
        for (grid_point& p : r)
            if (!word(p.x) || !word(p.y) || p.x < 0 || p.x >= GRID_SIDE || p.y < 0 ||
                p.y >= GRID_SIDE)
                return false;
        records.push_back(r);
    }
    return true;
}

// Images are joined with no header or separator, so each must be IMAGE_BYTES long for read_stream
// to cut them apart again.
bool write_stream(const std::string& path, const std::vector<std::vector<uint8_t>>& images)
{
    std::string bytes;
    for (const auto& image : images)
        bytes.append(image.begin(), image.end());
    return write_whole_file(path, bytes);
}

bool read_stream(const std::string& path, std::vector<std::vector<uint8_t>>& images)
{
    std::string bytes;
    // A size that is not a whole number of images is refused; an empty file is accepted and gives
    // none.
    if (!read_whole_file(path, bytes) || bytes.size() % IMAGE_BYTES != 0)
        return false;
    images.clear();
    for (size_t at = 0; at < bytes.size(); at += IMAGE_BYTES)
        images.emplace_back(bytes.begin() + at, bytes.begin() + at + IMAGE_BYTES);
    return true;
}

bool write_labels(const std::string& path, const std::vector<char>& labels)
{
    std::string text;
    for (char c : labels) {
        // A '\0' label becomes an empty line, so that line k still belongs to label k.
        if (c != '\0')
            text.push_back(c);
        text.push_back('\n');
    }
    return write_whole_file(path, text);
}

bool read_labels_file(const std::string& path, std::vector<char>& labels)
{
    std::string text;
    if (!read_whole_file(path, text))
        return false;
    labels.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An empty line, or one longer than a single character, becomes '\0' instead of being
        // dropped, which keeps the later labels in step.
        labels.push_back(line.size() == 1 ? line[0] : '\0');
    }
    return true;
}

// ---- Contact sheets ------------------------------------------------------------------------

sheet_cell bitmap_cell(const std::vector<uint8_t>& bitmap, const std::string& caption)
{
    sheet_cell cell;
    cell.side = IMAGE_SIDE;
    cell.pixels.assign(IMAGE_SIDE * IMAGE_SIDE, 255);
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c)
            if (bitmap_pixel(bitmap, r, c))
                cell.pixels[r * IMAGE_SIDE + c] = 0;
    cell.caption = caption;
    return cell;
}

sheet_cell sample_cell(const sample_record& record, const std::string& caption)
{
    sheet_cell cell;
    // The sheet shows the grid at half size. A point at row 101, column 40 blackens rows 50-51 and
    // columns 20-21, and blocks at the far edges are clipped.
    cell.side = GRID_SIDE / 2;
    cell.pixels.assign(cell.side * cell.side, 255);
    for (const grid_point& p : record) {
        const int r = p.x / 2, c = p.y / 2;
        for (int dr = 0; dr < 2; ++dr)
            for (int dc = 0; dc < 2; ++dc)
                if (r + dr < cell.side && c + dc < cell.side)
                    cell.pixels[(r + dr) * cell.side + c + dc] = 0;
    }
    cell.caption = caption;
    return cell;
}

// Lays the cells out row by row on a grey ground, each a square with a caption strip below, and
// writes them as a grey PNG. The largest cell sets the size of all squares.
bool write_sheet(const std::string& path, const std::vector<sheet_cell>& cells, int columns)
{
    int side = 1;
    for (const sheet_cell& c : cells)
        side = std::max(side, c.side);
    // Keeps the column count between 1 and the number of cells, which avoids a division by zero
    // below and empty columns on the right.
    columns = std::max(1, std::min(columns, static_cast<int>(std::max<size_t>(cells.size(), 1))));
    constexpr int GAP = 4, CAPTION = 18;
    // Rounds up, so 7 cells in 3 columns take 3 rows.
    const int rows = static_cast<int>((cells.size() + columns - 1) / columns);
    const int width = GAP + columns * (side + GAP);
    // At least one row is allowed for, so a sheet without cells still has a valid size.
    const int height = GAP + std::max(rows, 1) * (side + CAPTION + GAP);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 160);
    for (size_t k = 0; k < cells.size(); ++k) {
        const sheet_cell& cell = cells[k];
        const int left = GAP + static_cast<int>(k % columns) * (side + GAP);
        const int top = GAP + static_cast<int>(k / columns) * (side + CAPTION + GAP);
        for (int r = 0; r < side + CAPTION; ++r)
            for (int c = 0; c < side; ++c) {
                // White fills the caption strip and whatever a smaller cell leaves free, as its
                // pixels go in the upper left corner.
                uint8_t value = 255;
                if (r < cell.side && c < cell.side)
                    value = cell.pixels[r * cell.side + c];
                pixels[static_cast<size_t>(top + r) * width + left + c] = value;
            }
        text_bitmap text;
        // The caption is left out if it is empty or text_raster reports failure; text wider than
        // the cell is cut off before it reaches the next one.
        if (!cell.caption.empty() &&
            text_raster(cell.caption.c_str(), static_cast<int>(cell.caption.size()), &text))
            for (int r = 0; r < text.height && r < CAPTION; ++r)
                for (int c = 0; c < text.width && c + 2 < side; ++c)
                    if (text.ink[r * text.width + c])
                        pixels[static_cast<size_t>(top + side + r + 1) * width + left + 2 + c] = 0;
    }
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_GRAY;
    return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), width, nullptr) != 0;
}
