// Whole runs of the committed fixture, checked region by region against a picture composed
// here from the fixture files alone: headings, the input strip reduced 4:1 pixel by pixel,
// the result labels, the last image at full size, the last sample at half scale and the strip
// of sample thumbnails reduced 10:1. Only the labels come from the run (its printed results).
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch_run.h"
#include "fixture_files.h"
#include "display/display.h"
#include "platform/offscreen.h"
#include "platform/text_raster.h"
#include "recognition/driver.h"
#include "recognition/observer.h"
#include "recognition/state.h"

namespace {

const std::string data_dir = GLYPHON_TEST_DATA;
const std::string pos_path = data_dir + "/fixture.pos";
const std::string img_path = data_dir + "/fixture.img";

constexpr int SIDE = BATCH_IMAGE_SIDE;          // fixture images are 120 x 120

// The drawing area's layout (horizontal, vertical), written here from the panels' description.
constexpr int STRIP_LEFT = 10;                  // input strip and sample strip
constexpr int STRIP_STEP = 30;                  // one column of either strip
constexpr int STRIP_COLUMNS = 17;               // input strip columns
constexpr int INPUT_STRIP_TOP = 25;
constexpr int INPUT_REDUCTION = 4;              // input thumbnails 4:1
constexpr int RESULT_LEFT = 20, RESULT_TOP = 60, RESULT_STEP = 30;   // labels of places 0, 1, 2
constexpr int SAMPLE_ROW_FIRST[3] = {0, 10, 36};      // first slot of the digit, upper, lower rows
constexpr int SAMPLE_ROW_TOP[3] = {410, 440, 470};
constexpr int SAMPLE_ROW_SLOTS = 26;            // slots of the longest row (upper case)
constexpr int SAMPLE_REDUCTION = 10;            // sample thumbnails 10:1
constexpr int LABEL_LINE = 17;                  // rows of one label's text line
constexpr int LARGE_INPUT_H = 50, LARGE_INPUT_V = 250;     // the last image at full size
constexpr int LARGE_SAMPLE_H = 550, LARGE_SAMPLE_V = 250;  // the last sample at half scale

struct grid_point { int row, column; };

constexpr int AREA_WIDTH = 800, AREA_HEIGHT = 600;   // the drawing area

struct picture {
    int width = AREA_WIDTH, height = AREA_HEIGHT;
    std::vector<rgb_color> pixels = std::vector<rgb_color>(AREA_WIDTH * AREA_HEIGHT, bg_color);
    rgb_color at(int h, int v) const { return pixels[static_cast<size_t>(v) * width + h]; }
    void set(int h, int v, rgb_color c) { pixels[static_cast<size_t>(v) * width + h] = c; }
};

bool same(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::vector<unsigned char> read_bytes(const std::string& path)
{
    const bytes content = read_file(path);
    EXPECT_FALSE(content.empty()) << path;
    return std::vector<unsigned char>(content.begin(), content.end());
}

int32_t word_at(const std::vector<unsigned char>& b, size_t at)
{
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<std::vector<grid_point>> read_samples()
{
    const std::vector<unsigned char> b = read_bytes(pos_path);
    std::vector<std::vector<grid_point>> records;
    size_t at = 0;
    while (at + 4 <= b.size()) {
        const int32_t n = word_at(b, at);
        at += 4;
        std::vector<grid_point> points;
        for (int32_t i = 0; i < n; ++i, at += 8)
            points.push_back({word_at(b, at), word_at(b, at + 4)});
        records.push_back(points);
    }
    return records;
}

bool pixel_set(const unsigned char* image, int row, int column)
{
    return (image[row * (SIDE / 8) + column / 8] & (0x80 >> (column % 8))) != 0;
}

// The fixture's images that a run processes (some foreground, not nearly all), in order.
std::vector<std::vector<unsigned char>> processed_images()
{
    const std::vector<unsigned char> b = read_bytes(img_path);
    std::vector<std::vector<unsigned char>> shown;
    for (size_t at = 0; at + BATCH_IMAGE_BYTES <= b.size(); at += BATCH_IMAGE_BYTES) {
        int set = 0;
        for (int r = 0; r < SIDE; ++r)
            for (int c = 0; c < SIDE; ++c)
                set += pixel_set(&b[at], r, c);
        if (set > 0 && set <= SIDE * SIDE - 10)
            shown.emplace_back(b.begin() + static_cast<long>(at),
                               b.begin() + static_cast<long>(at) + BATCH_IMAGE_BYTES);
    }
    return shown;
}

struct text_at { int h, v; std::string text; rgb_color ink; };

const text_at headings[4] = {
    {10, 7, "Input Handprint Characters ...", text_color},
    {50, 233, "Input Character", text_color},
    {550, 233, "Supported Character", text_color},
    {10, 385, "Supported Characters", text_color},
};

screen_rect cell_of(const text_at& t)
{
    text_bitmap bits;
    EXPECT_TRUE(text_raster(t.text.c_str(), static_cast<int>(t.text.size()), &bits));
    return {t.h, t.v, t.h + bits.width, t.v + bits.height};
}

void paint_text(picture* p, const text_at& t)
{
    text_bitmap bits;
    ASSERT_TRUE(text_raster(t.text.c_str(), static_cast<int>(t.text.size()), &bits));
    for (int r = 0; r < bits.height; ++r)
        for (int c = 0; c < bits.width; ++c)
            p->set(t.h + c, t.v + r,
                   bits.ink[static_cast<size_t>(r) * bits.width + c] != 0 ? t.ink : bg_color);
}

// What the drawing area shows after `shown` images (in strip order, from column 0 and sample
// slot 0) were each matched against `chars` characters and labelled with `labels` (three per
// image, best first).
picture expected_picture(const std::vector<std::vector<unsigned char>>& shown, int chars,
                         const std::vector<std::string>& labels)
{
    picture p;
    const std::vector<std::vector<grid_point>> samples = read_samples();
    for (const text_at& t : headings)
        paint_text(&p, t);

    // Sample thumbnails: drawing d goes to slot d mod 62 and shows record d mod chars; a
    // thumbnail pixel is lit by any point of its 10 x 10 block, and never erased.
    const int drawings = static_cast<int>(shown.size()) * chars;
    for (int d = 0; d < drawings; ++d) {
        const int s = d % MAX_CHAR;
        const int row = s < SAMPLE_ROW_FIRST[1] ? 0 : s < SAMPLE_ROW_FIRST[2] ? 1 : 2;
        const int h0 = STRIP_LEFT + STRIP_STEP * (s - SAMPLE_ROW_FIRST[row]);
        const int v0 = SAMPLE_ROW_TOP[row];
        for (const grid_point& q : samples[static_cast<size_t>(d % chars)])
            p.set(h0 + q.column / SAMPLE_REDUCTION, v0 + q.row / SAMPLE_REDUCTION, sample_color);
    }
    // The last sample at half scale.
    for (const grid_point& q : samples[static_cast<size_t>(chars - 1)])
        p.set(LARGE_SAMPLE_H + q.column / 2, LARGE_SAMPLE_V + q.row / 2, sample_color);

    for (size_t k = 0; k < shown.size(); ++k) {
        const int column = static_cast<int>(k % STRIP_COLUMNS);
        for (int r = 0; r < SIDE; ++r)
            for (int c = 0; c < SIDE; ++c)
                if (pixel_set(shown[k].data(), r, c))
                    p.set(STRIP_LEFT + STRIP_STEP * column + c / INPUT_REDUCTION,
                          INPUT_STRIP_TOP + r / INPUT_REDUCTION, input_color);
        for (int place = 0; place < 3; ++place)
            paint_text(&p, {RESULT_LEFT + STRIP_STEP * column, RESULT_TOP + RESULT_STEP * place,
                            std::string(1, labels[k][static_cast<size_t>(place)]), sample_color});
    }
    // The last image at full size.
    for (int r = 0; r < SIDE; ++r)
        for (int c = 0; c < SIDE; ++c)
            if (pixel_set(shown.back().data(), r, c))
                p.set(LARGE_INPUT_H + c, LARGE_INPUT_V + r, input_color);
    return p;
}

// Compares region by region, so that a failure names the panel that is wrong.
void expect_same_picture(const picture& want, const picture& got)
{
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    struct region { const char* name; screen_rect rect; };
    const int strip_right = STRIP_LEFT + STRIP_STEP * STRIP_COLUMNS;
    std::vector<region> regions = {
        {"input strip", {STRIP_LEFT, INPUT_STRIP_TOP, strip_right, INPUT_STRIP_TOP + SIDE / INPUT_REDUCTION}},
        {"result labels", {RESULT_LEFT, RESULT_TOP, strip_right, RESULT_TOP + 2 * RESULT_STEP + LABEL_LINE}},
        {"full-size input", {LARGE_INPUT_H, LARGE_INPUT_V, LARGE_INPUT_H + SIDE, LARGE_INPUT_V + SIDE}},
        {"half-scale sample", {LARGE_SAMPLE_H, LARGE_SAMPLE_V, LARGE_SAMPLE_H + SAMPLE_GRID / 2,
                               LARGE_SAMPLE_V + SAMPLE_GRID / 2}},
        {"sample strip", {STRIP_LEFT, SAMPLE_ROW_TOP[0], STRIP_LEFT + SAMPLE_ROW_SLOTS * STRIP_STEP,
                          SAMPLE_ROW_TOP[2] + SAMPLE_GRID / SAMPLE_REDUCTION}},
        {"whole drawing area", {0, 0, want.width, want.height}},
    };
    for (const text_at& t : headings)
        regions.push_back({t.text.c_str(), cell_of(t)});
    for (const region& r : regions) {
        int wrong = 0;
        for (int v = r.rect.top; v < r.rect.bottom; ++v)
            for (int h = r.rect.left; h < r.rect.right; ++h)
                wrong += !same(want.at(h, v), got.at(h, v));
        EXPECT_EQ(wrong, 0) << "pixels differ in the " << r.name;
    }
    // The headings are there: text-coloured pixels in each heading's cell.
    for (const text_at& t : headings) {
        const screen_rect cell = cell_of(t);
        int ink = 0;
        for (int v = cell.top; v < cell.bottom; ++v)
            for (int h = cell.left; h < cell.right; ++h)
                ink += same(got.at(h, v), text_color);
        EXPECT_GT(ink, 20) << "heading \"" << t.text << "\" missing";
    }
}

bool read_png(const std::string& path, picture* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (image.width != AREA_WIDTH || image.height != AREA_HEIGHT ||
        png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    for (size_t k = 0; k < out->pixels.size(); ++k)
        out->pixels[k] = {bytes[3 * k], bytes[3 * k + 1], bytes[3 * k + 2]};
    return true;
}

// Runs glyphon-batch on the fixture; returns the three labels of every processed image from
// its "top A B C" lines.
std::vector<std::string> batch_labels(const std::string& extra)
{
    const batch_result r = run_batch("--samples " + pos_path + " --images " + img_path +
                                     " --seed 7 " + extra);
    EXPECT_EQ(r.status, 0) << extra << "\n" << r.err;
    std::vector<std::string> labels;
    for (const std::string& line : split_lines(r.out)) {
        char a, b, c;
        if (sscanf(line.c_str(), "top %c %c %c", &a, &b, &c) == 3)
            labels.push_back({a, b, c});
    }
    return labels;
}

}  // namespace

// glyphon-batch --png writes the drawing area at the end of the run, --frames after each image.
TEST(WholeRun, PictureAndFramesOfTheFixture)
{
    const std::vector<std::vector<unsigned char>> shown = processed_images();
    ASSERT_EQ(shown.size(), 3u);   // the fixture's third image is blank
    const scratch_folder scratch;
    const std::string& dir = scratch.dir;
    const std::vector<std::string> labels =
        batch_labels("--png " + dir + "/run.png --frames " + dir + "/frames");
    ASSERT_EQ(labels.size(), shown.size());

    picture got;
    ASSERT_TRUE(read_png(dir + "/run.png", &got));
    {
        SCOPED_TRACE("--png");
        expect_same_picture(expected_picture(shown, MAX_CHAR, labels), got);
    }
    for (size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        picture frame;
        ASSERT_TRUE(read_png(dir + "/frames/image-" + std::to_string(k) + ".png", &frame));
        const std::vector<std::vector<unsigned char>> so_far(shown.begin(),
                                                              shown.begin() + long(k) + 1);
        expect_same_picture(expected_picture(so_far, MAX_CHAR, labels), frame);
    }
    EXPECT_NE(access((dir + "/frames/image-3.png").c_str(), F_OK), 0);
}

// With 10 characters per image, the second image's digits go to slots 10 .. 19 and the
// third's to 20 .. 29: the slot counts drawings, not characters.
TEST(WholeRun, TenCharactersFillTheStripByDrawings)
{
    const std::vector<std::vector<unsigned char>> shown = processed_images();
    const scratch_folder scratch;
    const std::vector<std::string> labels = batch_labels("--chars 10 --png " + scratch.path("run.png"));
    ASSERT_EQ(labels.size(), shown.size());
    picture got;
    ASSERT_TRUE(read_png(scratch.path("run.png"), &got));
    expect_same_picture(expected_picture(shown, 10, labels), got);
    // Slot 30 on (the strip after the third image) is untouched: column 20 of the upper-case
    // row to the end of the strip.
    for (int v = SAMPLE_ROW_TOP[1]; v < SAMPLE_ROW_TOP[2] + SAMPLE_GRID / SAMPLE_REDUCTION; ++v)
        for (int h = STRIP_LEFT + STRIP_STEP * (30 - SAMPLE_ROW_FIRST[1]); h < STRIP_LEFT + SAMPLE_ROW_SLOTS * STRIP_STEP; ++h)
            ASSERT_TRUE(same(got.at(h, v), bg_color)) << h << "," << v;
}

// With one recogniser the slots carry over (the window program keeps one for its life): a
// second run puts its thumbnails and labels in the columns after the first run's, and its
// sample strip starts again at slot 0.
TEST(WholeRun, SecondRunContinuesTheStrips)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    std::vector<std::string> labels;
    r.after_rank = [&labels](recogniser& run) {
        labels.push_back({char_table[run.min_char[0]], char_table[run.min_char[1]],
                          char_table[run.min_char[2]]});
    };
    r.seed_mode = SEED_ONCE;
    r.seed_value = 3;
    r.print_run_lines = false;
    platform_window window;
    offscreen_clear(&window, bg_color);
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(run_recognition(r, &window, pos_path.c_str(), MAX_CHAR, img_path.c_str(), SIDE, SIDE,
                                  "out", 4), 0) << r.error;

    const std::vector<std::vector<unsigned char>> once = processed_images();
    std::vector<std::vector<unsigned char>> shown = once;
    shown.insert(shown.end(), once.begin(), once.end());
    ASSERT_EQ(labels.size(), shown.size());
    EXPECT_EQ(r.input_slot, 6);
    EXPECT_EQ(r.result_slot, 6);
    EXPECT_EQ(r.sample_slot, 62u);
    picture got;
    got.pixels = window.pixels;
    expect_same_picture(expected_picture(shown, MAX_CHAR, labels), got);
}

namespace {

// An observer that writes down what it is told: S for the start, I for an image with input
// points (with its bytes), R for a record read (with its point count), P for a place (with its
// label).
struct recording_observer final : run_observer {
    std::string events;
    std::vector<std::vector<unsigned char>> images;
    std::vector<int32_t> records;
    std::string labels;
    void run_started(recogniser&) override { events += 'S'; }
    void input_thinned(recogniser& r, const unsigned char* image) override
    {
        events += 'I';
        images.emplace_back(image, image + static_cast<size_t>(r.bytes_per_row) * r.image_height);
    }
    void sample_read(recogniser& r) override
    {
        events += 'R';
        records.push_back(r.sample_count);
    }
    void result_placed(recogniser&, int32_t place, char label) override
    {
        events += 'P';
        events += static_cast<char>('0' + place);
        labels += label;
    }
};

}  // namespace

// The stages tell the run's observer every step in the order of the flow, without a window:
// the start, then per processed image its input, every candidate's record and the three places
// of its result; a run with the observer gives the energies of a run without one.
TEST(RunObserver, IsToldEveryStepInTheOrderOfTheFlow)
{
    const std::vector<std::vector<unsigned char>> shown = processed_images();
    const std::vector<std::vector<grid_point>> records = read_samples();
    ASSERT_GE(records.size(), static_cast<size_t>(MAX_CHAR));
    std::vector<std::vector<float>> energies[2];
    recording_observer told;
    for (int watched = 0; watched < 2; ++watched) {
        const std::unique_ptr<recogniser> state(new recogniser);
        recogniser& r = *state;
        r.seed_mode = SEED_ONCE;
        r.seed_value = 7;
        r.print_run_lines = false;
        r.observer = watched ? &told : nullptr;
        std::string labels;
        r.after_rank = [&](recogniser& run) {
            energies[watched].emplace_back(&run.char_energy[0][0], &run.char_energy[0][0] + 9 * MAX_CHAR);
            labels += {char_table[run.min_char[0]], char_table[run.min_char[1]], char_table[run.min_char[2]]};
        };
        ASSERT_EQ(run_recognition(r, nullptr, pos_path.c_str(), MAX_CHAR, img_path.c_str(), SIDE, SIDE,
                                  "out", 4), 0) << r.error;
        if (watched) {
            EXPECT_EQ(told.labels, labels);
        }
    }
    std::string want = "S";
    std::vector<int32_t> want_records;
    for (size_t k = 0; k < shown.size(); ++k) {
        want += 'I';
        want += std::string(MAX_CHAR, 'R');
        want += "P0P1P2";
        for (int c = 0; c < MAX_CHAR; ++c)
            want_records.push_back(static_cast<int32_t>(records[c].size()));
    }
    EXPECT_EQ(told.events, want);
    EXPECT_EQ(told.images, shown);
    EXPECT_EQ(told.records, want_records);
    EXPECT_EQ(energies[0], energies[1]);
    EXPECT_EQ(energies[0].size(), shown.size());
}
