// The display panels, drawn straight onto main_window while a run goes on: nothing is composed
// elsewhere and nothing is drawn again later, so each place shows what was drawn there last.
//
// Layout of the 800 x 600 drawing area (horizontal, vertical), for 120 x 120 images:
//   (10, 7)     heading 0          (10 + 30k, 25)  input thumbnail of column k = 0 .. 16, 4:1
//   (20 + 30k, 60 / 90 / 120)      result labels of places 0, 1, 2 under column k
//   (50, 233)   heading 1          (50, 250)       current input at full size, 120 x 120
//   (550, 233)  heading 2          (550, 250)      current sample at half scale, 150 x 150
//   (10, 385)   heading 3          (10 + 30s, 410 / 440 / 470) sample thumbnail of slot s, 10:1
// The input panels follow the image size (2 * bytes_per_row pixels per strip column); the
// sample panels are fixed, as samples always lie on the 300 x 300 grid.
//
// Every routine acquires paint_dc at its start and releases it at its end. When no context can
// be had, the routine draws nothing, but the slot counters advance all the same.
#include "display/display.h"

#include <cstring>

#include "platform/draw.h"
#include "recognition/state.h"

const char panel_title[4][PANEL_TITLE_SIZE] = {
    "Input Handprint Characters ...",
    "Input Character",
    "Supported Character",
    "Supported Characters",
};
const rgb_color bg_color = {0, 103, 153};
const rgb_color text_color = {255, 255, 200};
const rgb_color input_color = {255, 255, 128};
const rgb_color sample_color = {128, 255, 255};
const screen_rect client_rect = {0, 0, 800, 600};

namespace {

constexpr int STRIP_COLUMNS = 17;       // columns of the input strip and of the result labels
constexpr int SAMPLE_SLOTS = 62;        // slots of the sample strip
constexpr int THUMB_REDUCTION = 10;     // sample grid cells per thumbnail pixel, each axis
constexpr int THUMB_SIDE = SAMPLE_GRID / THUMB_REDUCTION;   // 30
constexpr int LARGE_SIDE = SAMPLE_GRID / 2;                  // 150

// Positions (horizontal, vertical) of the layout above.
constexpr int HEADING_AT[4][2] = {{10, 7}, {50, 233}, {550, 233}, {10, 385}};
constexpr int STRIP_LEFT = 10;          // the input strip and the sample strip start here
constexpr int INPUT_STRIP_TOP = 25;
constexpr int RESULT_LEFT = STRIP_LEFT + 10;   // labels stand 10 pixels into their column
constexpr int RESULT_TOP = 60;          // place p at RESULT_TOP + p * SAMPLE_GRID / 10
// The sample strip's three rows: digits, upper case, lower case; first slot and top of each.
constexpr int SAMPLE_ROW_FIRST[3] = {0, 10, 36};
constexpr int SAMPLE_ROW_TOP[3] = {410, 440, 470};
constexpr int LARGE_INPUT_AT[2] = {50, 250};
constexpr int LARGE_SAMPLE_AT[2] = {550, 250};

static_assert(sizeof(recogniser::sample_blocks[0]) == LARGE_SIDE);

// Draws the current sample `reduction` to 1 with block (0, 0) at pixel (h0, v0): a pixel is lit
// in sample_color when its block of the grid holds a point, and left as it was otherwise. Each
// block is drawn once, at its first point. Going through the points instead of testing every
// cell of every block gives the same picture at a cost that follows the sample's size (two
// sample views are drawn for every character of every image).
void draw_sample_blocks(recogniser& r, int h0, int v0, int reduction)
{
    const int side = SAMPLE_GRID / reduction;
    // r.sample_blocks: the current sample reduced `reduction` to 1 on both axes, block [row][c]
    // covering grid rows reduction * row .. reduction * row + reduction - 1 and the same
    // columns, marks which blocks have been drawn.
    for (int row = 0; row < side; ++row)
        memset(r.sample_blocks[row], 0, static_cast<size_t>(side));
    // The sample reader accepts only points on the grid; one outside it has no block.
    for (int32_t i = 0; i < r.sample_count && i < MAX_POINT; ++i) {
        const int32_t x = r.sample_point[i].x;
        const int32_t y = r.sample_point[i].y;
        if (x < 0 || x >= SAMPLE_GRID || y < 0 || y >= SAMPLE_GRID)
            continue;
        unsigned char& drawn = r.sample_blocks[x / reduction][y / reduction];
        if (drawn == 0) {
            drawn = 1;
            platform_pixel(r.paint_dc, h0 + y / reduction, v0 + x / reduction, sample_color);
        }
    }
}

// paint_dc for main_window; false when none can be had.
bool acquire(recogniser& r)
{
    if (r.main_window == nullptr)
        return false;
    r.paint_dc = platform_acquire(r.main_window);
    return r.paint_dc != nullptr;
}

void release(recogniser& r)
{
    if (r.paint_dc == nullptr)
        return;
    platform_release(r.main_window, r.paint_dc);
    r.paint_dc = nullptr;
}

}  // namespace

// Draws the four panel_title headings in text_color on bg_color.
void draw_headings(recogniser& r)
{
    if (!acquire(r))
        return;
    platform_set_text_color(r.paint_dc, text_color);
    platform_set_bk_color(r.paint_dc, bg_color);
    for (int k = 0; k < 4; ++k)
        platform_text(r.paint_dc, HEADING_AT[k][0], HEADING_AT[k][1], panel_title[k],
                      static_cast<int>(strlen(panel_title[k])));
    release(r);
}

// Reads the current sample; advances sample_slot. Draws it 10:1 into slot sample_slot mod 62:
// a pixel is lit in sample_color when its 10 x 10 block of the grid holds a point, and left as
// it was otherwise. The slot counts drawings, not characters.
void draw_sample_thumbnail(recogniser& r)
{
    r.sample_slot = r.sample_slot % SAMPLE_SLOTS;
    const int s = static_cast<int>(r.sample_slot);
    const int row = s < SAMPLE_ROW_FIRST[1] ? 0 : s < SAMPLE_ROW_FIRST[2] ? 1 : 2;
    const int h0 = STRIP_LEFT + THUMB_SIDE * (s - SAMPLE_ROW_FIRST[row]);
    const int v0 = SAMPLE_ROW_TOP[row];
    r.sample_slot = static_cast<uint32_t>(s) + 1;

    if (!acquire(r))
        return;
    draw_sample_blocks(r, h0, v0, THUMB_REDUCTION);
    release(r);
}

// Reads the current sample. Clears the 150 x 150 view at (550, 250) to bg_color and draws the
// sample 2:1 in sample_color: a pixel is lit when its 2 x 2 block of the grid holds a point.
void draw_sample_large(recogniser& r)
{
    const screen_rect BigInput = {LARGE_SAMPLE_AT[0], LARGE_SAMPLE_AT[1], LARGE_SAMPLE_AT[0] + LARGE_SIDE,
                                  LARGE_SAMPLE_AT[1] + LARGE_SIDE};
    if (!acquire(r))
        return;
    platform_fill(r.paint_dc, &BigInput, bg_color);
    draw_sample_blocks(r, BigInput.left, BigInput.top, SAMPLE_GRID / LARGE_SIDE);
    release(r);
}

// Reads bytes_per_row and image_height; advances input_slot (0 .. 16, then back to 0). Draws
// `image` 4:1 at (10 + input_slot * 2 * bytes_per_row, 25) in input_color, without erasing:
// each byte column of a group of four rows gives two pixels, the left one lit by the byte's
// four high bits, the right one by its four low bits. Rows past the end of the image in the
// last group count as background.
void draw_input_thumbnail(recogniser& r, const unsigned char* image)
{
    const int h0 = STRIP_LEFT + r.input_slot * 2 * r.bytes_per_row;
    const int v0 = INPUT_STRIP_TOP;
    r.input_slot = r.input_slot + 1;
    if (r.input_slot == STRIP_COLUMNS)
        r.input_slot = 0;

    if (!acquire(r))
        return;
    for (int i = 0; i < r.image_height; i += 4) {
        for (int j = 0; j < r.bytes_per_row; ++j) {
            unsigned u = 0;
            for (int t = 0; t < 4 && i + t < r.image_height; ++t)
                u |= image[static_cast<size_t>(i + t) * r.bytes_per_row + j];
            if ((u & 0xF0) != 0)
                platform_pixel(r.paint_dc, h0 + 2 * j, v0 + i / 4, input_color);
            if ((u & 0x0F) != 0)
                platform_pixel(r.paint_dc, h0 + 2 * j + 1, v0 + i / 4, input_color);
        }
    }
    release(r);
}

// Reads bytes_per_row and image_height. Clears the view at (50, 250) to bg_color and draws
// every bit of `image` (all 8 * bytes_per_row bits of a row, padding included) at full size
// in input_color.
void draw_input_large(recogniser& r, const unsigned char* image)
{
    const screen_rect BigInput = {LARGE_INPUT_AT[0], LARGE_INPUT_AT[1], LARGE_INPUT_AT[0] + 8 * r.bytes_per_row,
                                  LARGE_INPUT_AT[1] + r.image_height};
    if (!acquire(r))
        return;
    platform_fill(r.paint_dc, &BigInput, bg_color);
    for (int i = 0; i < r.image_height; ++i)
        for (int j = 0; j < r.bytes_per_row; ++j) {
            const unsigned char byte = image[static_cast<size_t>(i) * r.bytes_per_row + j];
            for (int k = 0; k < 8; ++k)
                if ((byte & (0x80 >> k)) != 0)
                    platform_pixel(r.paint_dc, BigInput.left + 8 * j + k, BigInput.top + i,
                                   input_color);
        }
    release(r);
}

// Reads bytes_per_row; place 2 advances result_slot (0 .. 16, then back to 0). Draws the one
// character `label` in sample_color on bg_color at (20 + result_slot * 2 * bytes_per_row,
// 60 + 30 * place), 10 pixels right of the input column with the same number.
void draw_result(recogniser& r, int32_t place, char label)
{
    const char pp[2] = {label, '\0'};
    const int h = RESULT_LEFT + r.result_slot * 2 * r.bytes_per_row;
    const int v = RESULT_TOP + place * SAMPLE_GRID / 10;
    if (place == 2)
        r.result_slot = r.result_slot + 1;
    if (r.result_slot == STRIP_COLUMNS)
        r.result_slot = 0;

    if (!acquire(r))
        return;
    platform_set_text_color(r.paint_dc, sample_color);
    platform_set_bk_color(r.paint_dc, bg_color);
    platform_text(r.paint_dc, h, v, pp, 1);
    release(r);
}

namespace {

// What the stages tell, drawn as the routines above draw it.
struct panels final : run_observer {
    void run_started(recogniser& r) override { draw_headings(r); }
    void input_thinned(recogniser& r, const unsigned char* image) override
    {
        draw_input_thumbnail(r, image);
        draw_input_large(r, image);
    }
    void sample_read(recogniser& r) override
    {
        draw_sample_thumbnail(r);
        draw_sample_large(r);
    }
    void result_placed(recogniser& r, int32_t place, char label) override { draw_result(r, place, label); }
};

}  // namespace

run_observer& window_panels()
{
    static panels drawn;
    return drawn;
}
