// The offscreen platform: a framebuffer that starts in bg_color, clips like a window, hands out
// a fresh context at every acquire, paints text cells opaquely and writes itself as a PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "batch_run.h"
#include "display/display.h"
#include "platform/draw.h"
#include "platform/offscreen.h"
#include "platform/text_raster.h"
#include "recognition/state.h"
#include "scratch.h"

namespace {

// Differs from the four colours below, so a pixel painted in one of them is told apart from an
// untouched one.
constexpr rgb_color marker = {1, 2, 3};     // what the tests clear to: "not painted"
constexpr rgb_color black = {0, 0, 0};
constexpr rgb_color white = {255, 255, 255};
constexpr rgb_color red = {200, 10, 20};
constexpr rgb_color green = {5, 220, 40};

bool same(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Returns a window of the test's own, by value, so nothing painted in one test shows up in
// another.
platform_window fresh_window()
{
    platform_window window;
    offscreen_clear(&window, marker);
    return window;
}

int painted_count(const platform_window& window)
{
    int n = 0;
    // Each comparison adds 0 or 1. Paint in the marker colour itself would go uncounted.
    for (rgb_color p : window.pixels)
        n += !same(p, marker);
    return n;
}

// The smallest rectangle holding every painted pixel; left = right when there is none.
screen_rect painted_box(const platform_window& window)
{
    // Starts inside out, so the first painted pixel sets all four edges. Right and bottom are kept
    // one past the last painted pixel, as in the rectangles given to platform_fill, so the two can
    // be compared directly.
    screen_rect box = {window.width, window.height, 0, 0};
    for (int v = 0; v < window.height; ++v)
        for (int h = 0; h < window.width; ++h)
            if (!same(offscreen_pixel(&window, h, v), marker)) {
                box.left = std::min(box.left, h);
                box.top = std::min(box.top, v);
                box.right = std::max(box.right, h + 1);
                box.bottom = std::max(box.bottom, v + 1);
            }
    // A painted pixel makes right at least 1, so 0 can only mean that nothing was painted; the
    // inside-out start is then replaced by an empty box.
    if (box.right == 0)
        box = {0, 0, 0, 0};
    return box;
}

// Checks that the cell of `text` at (h, v) shows its ink in `ink` and the rest in `cell`.
void expect_text_cell(const platform_window& window, int h, int v, const char* text, int length,
                      rgb_color ink, rgb_color cell)
{
    // The expected pixels come from the rasteriser itself, so the check does not depend on which
    // font is installed.
    text_bitmap bits;
    ASSERT_TRUE(text_raster(text, length, &bits));
    // Mismatches are counted and reported once, rather than with one failure for each pixel of the
    // cell.
    int wrong = 0;
    for (int r = 0; r < bits.height; ++r)
        for (int c = 0; c < bits.width; ++c) {
            const bool set = bits.ink[static_cast<size_t>(r) * bits.width + c] != 0;
            wrong += !same(offscreen_pixel(&window, h + c, v + r), set ? ink : cell);
        }
    EXPECT_EQ(wrong, 0) << "pixels of \"" << text << "\" not in the text or background colour";
}

}  // namespace

TEST(Offscreen, StartsAsTheDrawingAreaInBackgroundColour)
{
    // Takes the platform's own window, not one from fresh_window, which would already be cleared
    // to the marker.
    const platform_window* window = offscreen_window();
    ASSERT_EQ(window->width, 800);
    ASSERT_EQ(window->height, 600);
    ASSERT_EQ(window->pixels.size(), 800u * 600u);
    int other = 0;
    for (rgb_color p : window->pixels)
        other += !same(p, bg_color);
    EXPECT_EQ(other, 0);
}

TEST(Offscreen, FillsAndPixelsClipLikeAWindow)
{
    struct fill_case { screen_rect rect; screen_rect painted; };
    // Each row gives the rectangle asked for and the part that should be painted in the 800 x 600
    // area; 0, 0, 0, 0 is what painted_box returns when nothing is.
    const fill_case cases[] = {
        {{10, 20, 13, 24}, {10, 20, 13, 24}},          // right and bottom edges excluded
        {{-5, -5, 5, 5}, {0, 0, 5, 5}},                // top-left corner clipped
        {{795, 595, 805, 605}, {795, 595, 800, 600}},  // bottom-right corner clipped
        {{-10, 100, 900, 101}, {0, 100, 800, 101}},    // a line across the whole area
        {{10, 10, 10, 20}, {0, 0, 0, 0}},              // empty
        {{20, 20, 10, 10}, {0, 0, 0, 0}},              // inverted: empty
        {{900, 0, 950, 10}, {0, 0, 0, 0}},             // wholly outside
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.rect.left << "," << c.rect.top << ","
                                        << c.rect.right << "," << c.rect.bottom);
        // A new window for each case, since paint left by an earlier fill would widen the box and
        // raise the count.
        platform_window window = fresh_window();
        platform_dc* dc = platform_acquire(&window);
        ASSERT_NE(dc, nullptr);
        platform_fill(dc, &c.rect, red);
        platform_release(&window, dc);
        const screen_rect box = painted_box(window);
        EXPECT_EQ(box.left, c.painted.left);
        EXPECT_EQ(box.top, c.painted.top);
        EXPECT_EQ(box.right, c.painted.right);
        EXPECT_EQ(box.bottom, c.painted.bottom);
        // The box alone would also match a fill with holes in it; the count shows that it is
        // solid. For the top-left case it must be 5 x 5 = 25 pixels.
        EXPECT_EQ(painted_count(window),
                  (c.painted.right - c.painted.left) * (c.painted.bottom - c.painted.top));
    }

    platform_window window = fresh_window();
    platform_dc* dc = platform_acquire(&window);
    // Pixels just past each edge, and one far away. In a buffer stored row by row, (800, 0) has
    // the index of (0, 1), so checking the index alone would paint the start of the next row; h
    // must be checked against the width as well.
    const int outside[][2] = {{-1, 0}, {0, -1}, {800, 0}, {0, 600}, {-100000, 100000}};
    for (const auto& p : outside)
        platform_pixel(dc, p[0], p[1], red);
    EXPECT_EQ(painted_count(window), 0);
    // The last pixel of the area, index 479999, must still be painted: the clipping may not be one
    // too strict.
    platform_pixel(dc, 799, 599, red);
    EXPECT_TRUE(same(offscreen_pixel(&window, 799, 599), red));
    platform_release(&window, dc);
}

TEST(Offscreen, NoWindowGivesNoContext)
{
    EXPECT_EQ(platform_acquire(nullptr), nullptr);
}

// A window nobody looks at hands out no context, so the display routines leave it untouched;
// turned on again, the same routines paint.
TEST(Offscreen, UndrawnWindowGivesNoContext)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    platform_window window = fresh_window();
    r.main_window = &window;
    r.sample_count = 0;
    // From here platform_acquire returns null for this window, so the three draw routines below
    // must cope with having no context.
    offscreen_set_drawn(&window, false);
    EXPECT_EQ(platform_acquire(&window), nullptr);
    draw_headings(r);
    draw_sample_large(r);
    draw_sample_thumbnail(r);
    EXPECT_EQ(painted_count(window), 0);
    offscreen_set_drawn(&window, true);
    draw_headings(r);
    draw_sample_large(r);
    // Shows that the zero above came from the switch: the same recogniser, still with no samples,
    // does paint once drawing is on.
    EXPECT_GT(painted_count(window), 0);
}

// glyphon-batch draws only when a picture is asked for: the text of a run is the same either way.
TEST(Offscreen, BatchTextIsTheSameWithAndWithoutPictures)
{
    scratch_folder dir;
    // Both runs share this command line, seed included, so the picture options are the only
    // difference between them.
    const std::string run = std::string("--samples ") + GLYPHON_TEST_DATA + "/fixture.pos --images " +
                            GLYPHON_TEST_DATA + "/fixture.img --seed 7 --energies";
    const batch_result plain = run_batch(run);
    const batch_result drawn = run_batch(run + " --png " + dir.path("run.png") + " --frames " + dir.path("frames"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    // Two empty outputs would also be equal, so first make sure that the run reported something.
    EXPECT_NE(plain.out.find("top "), std::string::npos);
    EXPECT_EQ(plain.out, drawn.out);
    // Confirms that the second run really wrote a picture; otherwise the comparison would say
    // nothing about drawing.
    EXPECT_FALSE(read_file(dir.path("run.png")).empty());
}

TEST(OffscreenText, GlyphsAreMonochromeInAnOpaqueCell)
{
    platform_window window = fresh_window();
    platform_dc* dc = platform_acquire(&window);
    // Neither colour is a default or the marker, so ink, cell background and untouched pixels can
    // be counted separately.
    platform_set_text_color(dc, red);
    platform_set_bk_color(dc, green);
    platform_text(dc, 100, 50, "Ag", 2);
    platform_release(&window, dc);

    text_bitmap cell;
    ASSERT_TRUE(text_raster("Ag", 2, &cell));
    const screen_rect box = painted_box(window);
    // The point given to platform_text is the cell's top left corner, not the baseline. The
    // background fills the cell out to its edges, so the painted box is the whole cell even where
    // the glyphs leave it blank.
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 100 + cell.width);
    EXPECT_EQ(box.bottom, 50 + text_line_height());
    expect_text_cell(window, 100, 50, "Ag", 2, red, green);
    int ink = 0, background = 0;
    for (rgb_color p : window.pixels) {
        ink += same(p, red);
        background += same(p, green);
    }
    EXPECT_GT(ink, 0);
    EXPECT_GT(background, 0);
    // Ink and background together make up the full cell area, which leaves no pixel for a blended
    // shade such as an anti-aliased edge would give.
    EXPECT_EQ(ink + background, cell.width * cell.height);
}

// A text of length 1 paints one advance, whatever bytes follow it.
TEST(OffscreenText, OneCharacterPaintsOneAdvance)
{
    platform_window window = fresh_window();
    platform_dc* dc = platform_acquire(&window);
    // If the length were ignored, the three W that follow would push the right edge beyond one
    // advance. The default colours do here, as both black and white differ from the marker.
    platform_text(dc, 30, 40, "MWWW", 1);
    platform_release(&window, dc);
    text_bitmap m;
    ASSERT_TRUE(text_raster("M", 1, &m));
    const screen_rect box = painted_box(window);
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.right, 30 + m.width);
    EXPECT_EQ(painted_count(window), m.width * text_line_height());
}

// Colours set on one context do not carry over to the next: a fresh one draws black on white.
TEST(OffscreenText, EveryAcquireStartsWithDefaultColours)
{
    platform_window window = fresh_window();
    platform_dc* dc = platform_acquire(&window);
    // Nothing is drawn with this context; it only sets colours that would show up in the next one
    // if they were kept in the window.
    platform_set_text_color(dc, red);
    platform_set_bk_color(dc, green);
    platform_release(&window, dc);

    dc = platform_acquire(&window);
    platform_text(dc, 0, 0, "H", 1);
    platform_release(&window, dc);
    expect_text_cell(window, 0, 0, "H", 1, black, white);
}

// Text running off the drawing area is clipped: only the cell's visible part is painted.
TEST(OffscreenText, ClippedAtTheEdges)
{
    text_bitmap cell;
    ASSERT_TRUE(text_raster("Wide text", 9, &cell));
    // The first place runs off the right and bottom edges, the second off the left and top. At
    // (795, 590) only 5 columns and at most 10 rows are visible; at (-4, -3) the first 4 columns
    // and 3 rows of the cell are lost.
    const int at[][2] = {{795, 590}, {-4, -3}};
    for (const auto& p : at) {
        platform_window window = fresh_window();
        platform_dc* dc = platform_acquire(&window);
        platform_text(dc, p[0], p[1], "Wide text", 9);
        platform_release(&window, dc);
        // Visible width is the cell's right edge cut at 800 minus its left edge cut at 0; the
        // height works the same way with 600.
        const int visible_w = std::min(p[0] + cell.width, 800) - std::max(p[0], 0);
        const int visible_h = std::min(p[1] + cell.height, 600) - std::max(p[1], 0);
        EXPECT_EQ(painted_count(window), visible_w * visible_h) << p[0] << "," << p[1];
    }
}

TEST(OffscreenPng, HoldsTheFramebufferAsEightBitRgb)
{
    platform_window window = fresh_window();
    for (int v = 0; v < window.height; ++v)
        for (int h = 0; h < window.width; ++h)
            window.pixels[static_cast<size_t>(v) * window.width + h] =
                rgb_color{static_cast<unsigned char>(h), static_cast<unsigned char>(v),
                          static_cast<unsigned char>(h ^ v)};
    // The process number keeps test processes running at the same time from sharing one file.
    const std::string path = testing::TempDir() + "offscreen-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(offscreen_write_png(&window, path.c_str()));

    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    EXPECT_EQ(image.width, 800u);
    EXPECT_EQ(image.height, 600u);
    // The begin call fills in the format found in the file. It is left unchanged, so the finish
    // call delivers the pixels without conversion.
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));  // 8 bits, no alpha
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, which is why pixel k starts at byte 3 *
    // k below. No background colour is needed, as there is no alpha to remove.
    ASSERT_NE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr), 0);
    // The file may go only now, because the finish call still reads the rows from it.
    unlink(path.c_str());
    int wrong = 0;
    for (size_t k = 0; k < window.pixels.size(); ++k) {
        const rgb_color p = window.pixels[k];
        wrong += bytes[3 * k] != p.red || bytes[3 * k + 1] != p.green || bytes[3 * k + 2] != p.blue;
    }
    EXPECT_EQ(wrong, 0);
}

// A missing parent folder and a path that is itself a folder must both come back as false.
TEST(OffscreenPng, ReportsAFileThatCannotBeWritten)
{
    platform_window window = fresh_window();
    EXPECT_FALSE(offscreen_write_png(&window, "/nonexistent-folder/picture.png"));
    EXPECT_FALSE(offscreen_write_png(&window, testing::TempDir().c_str()));  // a folder
}
