// glyphon-pad's views: the writing area (the ink as it comes), the image read and the matching
// (its thinned input points in red, the best sample bent onto them in blue), the three best with
// the numbers that chose them, and the labels, every one fitted to its box with the box's font.
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/pad/window.h"
#include "app/window.h"
#include "pad/presenter.h"
#include "pad/text_fit.h"
#include "pen/render.h"

namespace pad_window {

Fl_Double_Window* window = nullptr;
Fl_Menu_Bar* menu_bar = nullptr;

namespace {

Fl_Box* prompt_box = nullptr;      // what to write
Fl_Box* status_box = nullptr;      // what just happened
Fl_Box* heading_box = nullptr;     // what the three best are and what their numbers say
Fl_Box* place_box[3] = {};         // the three best characters
Fl_Box* rank_box[3] = {};          // their numbers
Fl_Box* legend_box[2] = {};        // what red and blue are
Fl_Box* info_box = nullptr;        // the sample set and the time of the last reading
Fl_Button* done_button = nullptr;
Fl_Button* previous_button = nullptr;
Fl_Button* next_button = nullptr;
Fl_Box* note_box = nullptr;        // what the numbers under them mean
std::string prompt_text, status_text, info_text, legend_text[2], heading_text, note_text;
std::string place_text[3], rank_text[3];


// ---- The writing area ------------------------------------------------------------------------

// The strokes in the current colour.
void draw_ink(const trajectory& strokes, int left, int top)
{
    fl_line_style(FL_SOLID | FL_CAP_ROUND | FL_JOIN_ROUND, static_cast<int>(INK_WIDTH));
    for (const pen_stroke& s : strokes) {
        if (s.size() == 1) {
            fl_line(left + static_cast<int>(s[0].h), top + static_cast<int>(s[0].v),
                    left + static_cast<int>(s[0].h), top + static_cast<int>(s[0].v));
            continue;
        }
        fl_begin_line();
        for (const pen_point& p : s)
            fl_vertex(left + p.h, top + p.v);
        fl_end_line();
    }
    fl_line_style(0);
}

// The pointer in pad pixels, kept inside the area.
pen_point pointer_in(const Fl_Widget* area)
{
    const int h = std::clamp(Fl::event_x() - area->x(), 0, AREA_SIDE - 1);
    const int v = std::clamp(Fl::event_y() - area->y(), 0, AREA_SIDE - 1);
    return {static_cast<double>(h), static_cast<double>(v)};
}

// The grey of a kept drawing shown in Teach: new ink is black.
const Fl_Color KEPT_INK = fl_rgb_color(150, 150, 150);

class writing_area : public Fl_Widget {
public:
    writing_area() : Fl_Widget(AREA_LEFT, AREA_TOP, AREA_SIDE, AREA_SIDE) {}

    void draw() override
    {
        fl_draw_box(FL_DOWN_BOX, x(), y(), w(), h(), FL_WHITE);
        fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
        // A faint base line helps to write at a steady size.
        fl_color(fl_rgb_color(225, 225, 235));
        fl_line(x() + 10, y() + h() * 3 / 4, x() + w() - 10, y() + h() * 3 / 4);
        fl_color(model.showing_kept() ? KEPT_INK : FL_BLACK);
        draw_ink(model.ink(), x(), y());
        fl_pop_clip();
    }

    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH: {
            if (Fl::event_button() != FL_LEFT_MOUSE)
                return 0;
            Fl::remove_timeout(pause_over);
            const bool was_kept = model.showing_kept();
            const pad_news news = model.pen_down(pointer_in(this));
            if (!news.status.empty())
                set_status(news.status);
            else if (was_kept)
                set_status(std::string("Writing a new ") + model.asked() +
                           ": Enter keeps it in place of the grey one.");
            redraw();
            return 1;
        }
        case FL_DRAG:
            // The points came one by one through pen_motion; FLTK reports only the last of
            // a burst of motions here.
            if (!model.pen_is_down())
                return 0;
            redraw();
            return 1;
        case FL_RELEASE:
            if (!model.pen_is_down())
                return 0;
            model.pen_up(pointer_in(this));
            if (pause_seconds > 0 && model.pause_ends_character())
                Fl::add_timeout(pause_seconds, pause_over);
            return 1;
        default:
            return Fl_Widget::handle(event);
        }
    }
};

writing_area* area = nullptr;

}  // namespace


// Every pointer motion while the pen is down is a point of the stroke. FLTK merges a burst of
// motions into one drag event (the pointer may move many times between two turns of the event
// loop), so the points are taken from the window system's events themselves, in order.
int pen_motion(void* event, void*)
{
    const XEvent* x = static_cast<const XEvent*>(event);
    if (x->type != MotionNotify || !model.pen_is_down() || window == nullptr ||
        !window->shown() || x->xmotion.window != fl_xid(window))
        return 0;
    model.pen_move({static_cast<double>(std::clamp(x->xmotion.x - area->x(), 0, AREA_SIDE - 1)),
                    static_cast<double>(std::clamp(x->xmotion.y - area->y(), 0, AREA_SIDE - 1))});
    return 0;
}

namespace {

// ---- The image read and the matching ---------------------------------------------------------

const Fl_Color INPUT_RED = fl_rgb_color(220, 30, 30);
const Fl_Color SAMPLE_BLUE = fl_rgb_color(30, 70, 230);

class image_view : public Fl_Widget {
public:
    image_view() : Fl_Widget(IMAGE_LEFT, IMAGE_TOP, IMAGE_SIDE, IMAGE_SIDE) {}

    void draw() override
    {
        fl_rectf(x(), y(), w(), h(), FL_WHITE);
        if (last.image.empty())
            return;
        fl_color(FL_BLACK);
        for (int r = 0; r < IMAGE_SIDE; ++r)
            for (int c = 0; c < IMAGE_SIDE; ++c)
                if (bitmap_pixel(last.image, r, c))
                    fl_point(x() + c, y() + r);
    }
};

class match_view : public Fl_Widget {
public:
    match_view()
        : Fl_Widget(MATCH_LEFT, MATCH_TOP, IMAGE_SIDE * MATCH_SCALE, IMAGE_SIDE * MATCH_SCALE)
    {
    }

    void draw() override
    {
        fl_rectf(x(), y(), w(), h(), FL_WHITE);
        if (last.image.empty())
            return;
        // The ink faintly, the thinned input points in red, the bent sample in blue.
        fl_color(fl_rgb_color(225, 225, 225));
        for (int r = 0; r < IMAGE_SIDE; ++r)
            for (int c = 0; c < IMAGE_SIDE; ++c)
                if (bitmap_pixel(last.image, r, c))
                    fl_rectf(x() + c * MATCH_SCALE, y() + r * MATCH_SCALE, MATCH_SCALE,
                             MATCH_SCALE);
        fl_push_clip(x(), y(), w(), h());
        fl_color(SAMPLE_BLUE);
        for (const pen_point& p : last.bent)
            fl_rectf(x() + static_cast<int>(p.h * MATCH_SCALE) - 1,
                     y() + static_cast<int>(p.v * MATCH_SCALE) - 1, 3, 3);
        fl_color(INPUT_RED);
        for (const pen_point& p : last.input)
            fl_rectf(x() + static_cast<int>(p.h * MATCH_SCALE) - 2,
                     y() + static_cast<int>(p.v * MATCH_SCALE) - 2, 5, 5);
        fl_pop_clip();
    }
};

image_view* image_panel = nullptr;
match_view* match_panel = nullptr;

Fl_Box* label_box(int x, int y, int w, int h, int size, Fl_Align align)
{
    auto* box = new Fl_Box(x, y, w, h);
    box->labelsize(size);
    box->align(align | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    return box;
}

}  // namespace

void image_views_redraw()
{
    image_panel->redraw();
    match_panel->redraw();
}
void set_fitted_label(Fl_Box* box, std::string& storage, const std::string& text, size_t lines)
{
    fl_font(box->labelfont(), box->labelsize());
    // FLTK keeps an inside label a few pixels from the box's edges.
    const double width = box->w() - 6;
    storage = fit_text(text, width, lines, [](const std::string& piece) { return fl_width(piece.c_str()); });
    box->label(storage.c_str());
    box->redraw();
}

void set_status(const std::string& text)
{
    set_fitted_label(status_box, status_text, text, 2);
}

// ---- What the window shows -------------------------------------------------------------------

void show_info()
{
    // The samples on one line, the reading's time on the next (the status line tells which of
    // the writer's rounds read when not all fit).
    std::string text = "Samples: " + ::samples_description(choice, active_samples(), false);
    if (!shipped_warning.empty() && choice != MY_SAMPLES)
        text += " (cut short)";
    if (last.read) {
        char line[120];
        snprintf(line, sizeof line, "\nRead in %.0f ms (%zu input points)", last.milliseconds,
                 last.input.size());
        text += line;
    }
    set_fitted_label(info_box, info_text, text, 2);
}

namespace {

// The vote the next reading takes: the shipped file's, unless the writer's samples read alone.
int vote_of_choice()
{
    return choice == MY_SAMPLES || !shipped_has_params ? 1 : shipped_params.vote;
}

}  // namespace

// The heading says what the three and their numbers are: with a vote, the votes (which ordered
// them); without, the rank sums of their closest samples.
void show_result()
{
    const result_texts texts = result_heading(
        last, vote_of_choice(), choice == MINE_AND_SHIPPED ? shipped_params.own_weight : 1);
    set_fitted_label(heading_box, heading_text, texts.heading, 1);
    set_fitted_label(note_box, note_text, texts.note, 2);
    for (int k = 0; k < 3; ++k) {
        place_text[k] = last.read ? std::string(1, last.best[k]) : "";
        rank_text[k] = ::rank_text(last, k);
        place_box[k]->label(place_text[k].c_str());
        rank_box[k]->label(rank_text[k].c_str());
    }
    set_fitted_label(legend_box[1], legend_text[1], bent_sample_legend(last), 1);
    window->redraw();
    show_info();
}

void clear_result()
{
    last = reading_result{};
    show_result();
    image_views_redraw();
}

void show_prompt()
{
    std::string text;
    if (!model.teaching()) {
        text = "Write a character.";
        previous_button->deactivate();
        next_button->deactivate();
        done_button->label("Read");
    } else {
        char line[120];
        snprintf(line, sizeof line, "Write  %c     (%zu of %zu, round %zu)", model.asked(),
                 model.position() + 1, model.set_size(), model.round() + 1);
        text = line;
        previous_button->activate();
        next_button->activate();
        done_button->label("Keep");
    }
    set_fitted_label(prompt_box, prompt_text, text, 1);
    enable_teach_items();
    window->redraw();
}

void redraw_area()
{
    area->redraw();
}

// The window keeps its size: its frame offers no maximise button (Motif window manager hints,
// which openbox, xfwm, KWin and Mutter read), as the fixed size range alone does not say so to
// every window manager.
void no_maximise_button()
{
    struct {
        unsigned long flags, functions, decorations;
        long input_mode;
        unsigned long status;
    } hints = {1 | 2,            // functions and decorations given
               4 | 8 | 32,       // move, minimise, close
               2 | 8 | 16 | 32,  // border, title, window menu, minimise button
               0, 0};
    const Atom atom = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(window), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
}

void build_window()
{
    window = new Fl_Double_Window(WINDOW_WIDTH, WINDOW_HEIGHT, "Glyphon Pad");
    window->xclass("glyphon-pad");
    menu_bar = new Fl_Menu_Bar(0, 0, WINDOW_WIDTH, BAR_HEIGHT);
    menu_bar->menu(menu_items);
    area = new writing_area();

    const int buttons_top = BUTTONS_TOP;
    auto* undo = new Fl_Button(AREA_LEFT, buttons_top, 70, 28, "Undo");
    undo->callback(undo_command);
    auto* clear = new Fl_Button(AREA_LEFT + 75, buttons_top, 70, 28, "Clear");
    clear->callback(clear_command);
    previous_button = new Fl_Button(AREA_LEFT + 175, buttons_top, 70, 28, "@<  Prev");
    previous_button->callback(previous_command);
    next_button = new Fl_Button(AREA_LEFT + 250, buttons_top, 70, 28, "Next  @>");
    next_button->callback(next_command);
    done_button = new Fl_Button(AREA_LEFT + AREA_SIDE - 70, buttons_top, 70, 28, "Read");
    done_button->callback(done_command);
    // The buttons act on a click only, so that Enter and the arrows stay the menu's keys.
    for (Fl_Button* b : {undo, clear, previous_button, next_button, done_button})
        b->visible_focus(0);
    prompt_box = label_box(AREA_LEFT, buttons_top + 33, AREA_SIDE, 32, 18, FL_ALIGN_LEFT);
    // Two lines: a Teach hint with the folder's path, a reading with the samples that read.
    status_box = label_box(AREA_LEFT, WINDOW_HEIGHT - 44, WINDOW_WIDTH - 20, 40, 13, FL_ALIGN_LEFT);

    heading_box = label_box(RIGHT, AREA_TOP - 2, RIGHT_WIDTH, 20, 13, FL_ALIGN_LEFT);
    for (int k = 0; k < 3; ++k) {
        place_box[k] = label_box(RIGHT + 120 * k, AREA_TOP + 20, 110, 60, k == 0 ? 50 : 36,
                                 FL_ALIGN_CENTER);
        place_box[k]->box(FL_BORDER_BOX);
        place_box[k]->color(FL_WHITE);
        place_box[k]->labelfont(FL_HELVETICA_BOLD);
        rank_box[k] = label_box(RIGHT + 120 * k, AREA_TOP + 81, 110, 18, 12, FL_ALIGN_CENTER);
    }
    note_box = label_box(RIGHT, AREA_TOP + 99, RIGHT_WIDTH, 28, 11, FL_ALIGN_LEFT);
    auto* image_heading = label_box(IMAGE_LEFT, IMAGE_TOP - 19, IMAGE_SIDE, 18, 12, FL_ALIGN_LEFT);
    image_heading->label("Image read");
    auto* match_heading = label_box(MATCH_LEFT, MATCH_TOP - 19, 240, 18, 12, FL_ALIGN_LEFT);
    match_heading->label("How the best sample fits");
    image_panel = new image_view();
    match_panel = new match_view();
    // The legend of the matching view: a square of each colour and what it is.
    const Fl_Color colours[] = {INPUT_RED, SAMPLE_BLUE};
    for (int k = 0; k < 2; ++k) {
        auto* square = new Fl_Box(RIGHT, LEGEND_TOP + 18 * k + 5, 8, 8);
        square->box(FL_FLAT_BOX);
        square->color(colours[k]);
        legend_box[k] = label_box(RIGHT + 12, LEGEND_TOP + 18 * k, RIGHT_WIDTH - 12, 18, 12, FL_ALIGN_LEFT);
    }
    set_fitted_label(legend_box[0], legend_text[0], "red: your points, the image thinned", 1);
    info_box = label_box(RIGHT, LEGEND_TOP + 38, RIGHT_WIDTH, 32, 12, FL_ALIGN_LEFT | FL_ALIGN_TOP);
    window->end();
    window->callback(window_callback);
    window->size_range(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_WIDTH, WINDOW_HEIGHT);
    window->icons(const_cast<const Fl_RGB_Image**>(program_icons()), PROGRAM_ICON_COUNT);
}

}  // namespace pad_window
