// glyphon-pad: the window. A square writing area takes one character stroke by stroke (mouse,
// pen tablet or touch screen: FLTK sees them all as a pointer that goes down, moves and comes
// up) and draws the ink as it comes. Pen up and a short pause (the Pause menu), or Enter or the
// button, ends the character; in Teach only Enter or Keep does. Reading shows the three best
// characters with their scores, the image read, its thinned input points and the best sample
// bent onto them, with a legend. Teaching asks for each character of a set in turn, round after
// round, keeps every finished drawing in the trajectory file at once and writes the personal
// sample file at the end of each round (or when it is stopped).
//
// What the pad knows and decides lives in its model (teach.h: the ink, the Teach round, the
// writer's folder and its files); this file shows it and forwards the pointer and the commands.
//
// Start here: main() reads the options, builds and shows the window (build_window), loads the
// shipped samples, opens the writer's folder (its lock, the drawings and settings of earlier
// sessions; a file it cannot use is told of in a message box) and runs the event loop until the
// window closes.

// CLI11 before FLTK: X11's headers define Success and the like as macros.
#include <CLI/CLI.hpp>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>
#include <thread>

#include "app/pad/pad.h"
#include "platform/data_path.h"
#include "app/pad/teach.h"
#include "app/window.h"
#include "recognition/state.h"

namespace {

// ---- Layout (client-area pixels) -------------------------------------------------------------
constexpr int WINDOW_WIDTH = 800;
constexpr int WINDOW_HEIGHT = 560;
constexpr int BAR_HEIGHT = 25;
constexpr int AREA_LEFT = 10, AREA_TOP = BAR_HEIGHT + 10, AREA_SIDE = 400;  // writing area
constexpr int RIGHT = AREA_LEFT + AREA_SIDE + 15;                          // right column
constexpr int IMAGE_LEFT = RIGHT, IMAGE_TOP = AREA_TOP + 140;               // image read, 1:1
constexpr int MATCH_LEFT = RIGHT + IMAGE_SIDE + 10, MATCH_TOP = IMAGE_TOP;   // matching, 2:1
constexpr int MATCH_SCALE = 2;
constexpr double INK_WIDTH = 4;   // pixels of the ink on the writing area
constexpr int LEGEND_TOP = MATCH_TOP + IMAGE_SIDE * MATCH_SCALE + 8;     // what the colours are

// ---- Options ---------------------------------------------------------------------------------
struct pad_options {
    std::string samples;   // the shipped samples; by default data/numeng-all.pos (found beside
                           // the program too), else data/numeng-multi.pos
    std::string folder;     // where the writer's files live
    double pause = -1;      // --pause: seconds after pen up that end a character; -1: the setting
    uint32_t seed = 1;      // every reading seeds the generator with it
    std::string teach;      // start teaching this set at once
    int rounds = 1;         // rounds of that teaching
};
pad_options options;

// ---- What the pad holds ----------------------------------------------------------------------
enum set_choice { SHIPPED_SAMPLES, MY_SAMPLES, MINE_AND_SHIPPED };
const char* const CHOICE_NAMES[] = {"shipped", "mine", "mine-and-shipped"};   // in the settings

pad_model model;               // the ink, the Teach round, the writer's folder
pad_settings settings;         // the pause and the sample choice, kept in the folder
double pause_seconds = 1.0;    // seconds after pen up that end a character outside Teach; 0: never
record_set shipped;            // the shipped sample file (empty when it cannot be read)
std::string shipped_name;      // its path
set_choice choice = SHIPPED_SAMPLES;
reading_result last;           // the last reading

// ---- Widgets ---------------------------------------------------------------------------------
Fl_Double_Window* window = nullptr;
Fl_Menu_Bar* menu_bar = nullptr;
Fl_Box* prompt_box = nullptr;      // what to write
Fl_Box* status_box = nullptr;      // what just happened
Fl_Box* place_box[3] = {};         // the three best characters
Fl_Box* rank_box[3] = {};          // their scores
Fl_Box* legend_box[2] = {};        // what red and blue are
Fl_Box* info_box = nullptr;        // the sample set and the time of the last reading
Fl_Button* done_button = nullptr;
Fl_Button* previous_button = nullptr;
Fl_Button* next_button = nullptr;
std::string prompt_text, status_text, info_text, legend_text;
std::string place_text[3], rank_text[3];

void finish_character();

// A line on standard output, where scripts and the tests follow the pad. A write that fails
// (a full disk, a closed pipe) is told once on standard error; the pad goes on.
void print_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_line(const char* format, ...)
{
    static bool told = false;
    va_list list;
    va_start(list, format);
    const bool written = vprintf(format, list) >= 0 && fflush(stdout) == 0;
    va_end(list);
    if (!written && !told) {
        told = true;
        fprintf(stderr, "glyphon-pad: cannot write to standard output: %s\n", strerror(errno));
    }
}

// One clear line for the user: in a message box, and on standard error.
void tell(const std::string& line)
{
    fprintf(stderr, "glyphon-pad: %s\n", line.c_str());
    fl_alert("%s", line.c_str());
}

void set_status(const std::string& text)
{
    status_text = text;
    status_box->label(status_text.c_str());
    status_box->redraw();
}

// A dialog (message, question, file chooser) shows over the middle of the pad's window rather
// than where the pointer is: FLTK shows it and makes it modal, and the next turn of the event
// loop moves it there. It moves again when the window does: at the start a message may come
// before the window manager has placed the window.
void centre_dialogs(void*)
{
    static Fl_Window* centred = nullptr;   // the dialog moved last
    static int centred_on[2] = {};         // where the window was then (screen pixels)
    Fl_Window* dialog = Fl::modal();
    // Menus are modal too, but borderless: they stay where they drop down.
    if (dialog == nullptr || dialog == window || !dialog->shown() || !dialog->border()) {
        centred = nullptr;
        return;
    }
    // Where the window is on the screen now: FLTK learns of the place the window manager gave
    // it only from an event that may not have come yet.
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(fl_display, fl_xid(window), RootWindow(fl_display, fl_screen), 0, 0,
                          &left, &top, &child);
    if (dialog == centred && left == centred_on[0] && top == centred_on[1])
        return;
    centred = dialog;
    centred_on[0] = left;
    centred_on[1] = top;
    dialog->position(left + (window->w() - dialog->w()) / 2,
                     top + (window->h() - dialog->h()) / 2);
}

// The samples a reading uses: the pad's loaded copies (the writer's blocks first when mixed),
// whatever happens to the files meanwhile.
// With yours and the shipped ones, the shipped blocks come first (the shortlist's first stage is
// their first blocks) and yours after them, weighed more in the vote.
record_set active_set()
{
    if (choice == MY_SAMPLES)
        return model.mine();
    record_set set = shipped;
    if (choice == MINE_AND_SHIPPED)
        set.records.insert(set.records.end(), model.mine().records.begin(), model.mine().records.end());
    return set;
}

// The decision of the shipped file (FILE.params beside FILE.pos: the vote, the shortlist, the
// weight of the writer's own drawings and the case rule), when it has one.
decision_params shipped_params;
bool shipped_has_params = false;

void load_shipped_params()
{
    shipped_has_params = false;
    const std::string name = shipped_name.size() > 4 && shipped_name.ends_with(".pos")
                                 ? shipped_name.substr(0, shipped_name.size() - 4) + ".params"
                                 : shipped_name + ".params";
    if (!std::filesystem::exists(name))
        return;
    decision_params_result read = read_decision_params(name);
    if (const decision_params* params = std::get_if<decision_params>(&read)) {
        shipped_params = *params;
        shipped_has_params = true;
    } else {
        tell(std::get<decision_params_error>(read).message + "; reading without it.");
    }
}

// The ink's size relative to the writer's: against the median of the writer's kept drawings
// (at least five of them), 0 when unknown.
double relative_size(const trajectory& ink)
{
    const size_measure measure = shipped_params.case_rule.measure;
    std::vector<double> sizes;
    for (const auto& of_character : model.drawings().drawing)
        for (const trajectory& drawing : of_character) {
            const ink_extent e = trajectory_extent(drawing);
            sizes.push_back(ink_size(measure, e.width, e.height));
        }
    if (sizes.size() < 5)
        return 0;
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const double median = sizes[sizes.size() / 2];
    const ink_extent e = trajectory_extent(ink);
    const double size = ink_size(measure, e.width, e.height);
    return median > 0 && size > 0 ? size / median : 0;
}

// How the reading decides: the shipped file's way (the most accurate measured), with the
// writer's own blocks weighed more; the plain ranking with the writer's samples alone.
reading_setup active_setup(const trajectory& ink)
{
    reading_setup setup;
    if (choice == MY_SAMPLES || !shipped_has_params)
        return setup;
    setup.vote = shipped_params.vote;
    setup.shortlist = shipped_params.shortlist;
    setup.case_rule = &shipped_params.case_rule;
    setup.relative_size = relative_size(ink);
    if (choice == MINE_AND_SHIPPED) {
        setup.own_from_block = shipped.blocks();
        setup.own_weight = shipped_params.own_weight;
    }
    return setup;
}

// Its blocks, as many as a reading may match.
int32_t active_blocks()
{
    const int blocks = choice == MY_SAMPLES         ? model.mine().blocks()
                       : choice == MINE_AND_SHIPPED ? model.mine().blocks() + shipped.blocks()
                                                    : shipped.blocks();
    return std::min(blocks, MAX_BLOCK);
}

// ---- Menus -----------------------------------------------------------------------------------

void previous_command(Fl_Widget*, void*);
void next_command(Fl_Widget*, void*);
void stop_command(Fl_Widget*, void*);
void samples_command(Fl_Widget*, void*);
void pause_command(Fl_Widget*, void*);

// The menu's item of a command (and its argument).
Fl_Menu_Item* menu_item(Fl_Callback* command, long argument = 0)
{
    // Every item, submenus and their ends included, in one array.
    for (int k = 0; k < menu_bar->size(); ++k) {
        const Fl_Menu_Item& item = menu_bar->menu()[k];
        if (item.label() != nullptr && item.callback() == command && item.argument() == argument)
            return const_cast<Fl_Menu_Item*>(&item);
    }
    return nullptr;
}

// Ticks the Samples menu's item of the set.
void tick_samples_item(set_choice which)
{
    if (Fl_Menu_Item* item = menu_item(samples_command, which))
        item->setonly();
}

// The Pause menu's item of the pause, if it has one.
constexpr double PAUSES[] = {0, 0.5, 1, 2, 3};
void tick_pause_item()
{
    for (size_t k = 0; k < std::size(PAUSES); ++k)
        if (Fl_Menu_Item* item = menu_item(pause_command, static_cast<long>(k))) {
            if (PAUSES[k] == pause_seconds)
                item->setonly();
            else
                item->clear();
        }
}

// Previous, Next and Stop act in Teach only, and look it.
void enable_teach_items()
{
    for (Fl_Callback* command : {previous_command, next_command, stop_command})
        if (Fl_Menu_Item* item = menu_item(command)) {
            if (model.teaching())
                item->activate();
            else
                item->deactivate();
        }
}

void save_settings()
{
    settings.pause = pause_seconds;
    settings.samples = CHOICE_NAMES[choice];
    const pad_news news = model.save_settings(settings);
    for (const std::string& problem : news.problems)
        tell(problem);
    if (!news.status.empty())
        set_status(news.status);
}

// ---- What the window shows -------------------------------------------------------------------

void show_info()
{
    // The shipped file by its name; Open and the status line give its whole path.
    const std::string file = std::filesystem::path(shipped_name).filename().string();
    const std::string names[] = {shipped_name.empty() ? "none" : file, "yours",
                                 "yours and " + file};
    char line[400];
    snprintf(line, sizeof line, "Samples: %.300s, %d block%s", names[choice].c_str(),
             active_blocks(), active_blocks() == 1 ? "" : "s");
    info_text = line;
    if (last.read) {
        snprintf(line, sizeof line, "\nRead in %.0f ms (%zu input points)", last.milliseconds,
                 last.input.size());
        info_text += line;
    }
    info_box->label(info_text.c_str());
    info_box->redraw();
}

void image_views_redraw();

void show_result()
{
    for (int k = 0; k < 3; ++k) {
        place_text[k] = last.read ? std::string(1, last.best[k]) : "";
        rank_text[k] = last.read ? "score " + std::to_string(last.rank_sum[k]) : "";
        place_box[k]->label(place_text[k].c_str());
        rank_box[k]->label(rank_text[k].c_str());
    }
    legend_text = last.read ? std::string("blue: the sample of ") + last.best[0] + " bent onto them"
                            : "blue: the best sample bent onto them";
    legend_box[1]->label(legend_text.c_str());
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
    if (!model.teaching()) {
        prompt_text = "Write a character.";
        previous_button->deactivate();
        next_button->deactivate();
        done_button->label("Read");
    } else {
        char line[120];
        snprintf(line, sizeof line, "Write  %c     (%zu of %zu, round %zu)", model.asked(),
                 model.position() + 1, model.set_size(), model.round() + 1);
        prompt_text = line;
        previous_button->activate();
        next_button->activate();
        done_button->label("Keep");
    }
    prompt_box->label(prompt_text.c_str());
    enable_teach_items();
    window->redraw();
}

// Shows what a command of the model did: its lines on standard output, its problems in message
// boxes, its status line, and the samples it made.
void show_news(const pad_news& news)
{
    for (const std::string& line : news.printed)
        print_line("%s\n", line.c_str());
    if (news.clear_result && last.read)
        clear_result();
    if (news.teaching_ended && news.samples_changed) {
        // After a whole round the pad reads with the writer's samples; after a round stopped
        // part way, with them and the shipped ones, which know the characters not yet taught.
        set_choice wanted = news.whole_round ? MY_SAMPLES : MINE_AND_SHIPPED;
        if (wanted == MINE_AND_SHIPPED) {
            model.set_shipped(shipped);
            const pad_news mixed = model.write_mixed();
            for (const std::string& problem : mixed.problems)
                tell(problem);
            if (!mixed.samples_changed)
                wanted = MY_SAMPLES;
        }
        choice = wanted;
        tick_samples_item(choice);
        save_settings();
    } else if (news.samples_changed && choice == MINE_AND_SHIPPED) {
        for (const std::string& problem : model.write_mixed().problems)
            tell(problem);
    }
    if (!news.status.empty())
        set_status(news.status);
    for (const std::string& problem : news.problems)
        tell(problem);
    show_prompt();
    show_info();
}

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

void pause_over(void*)
{
    finish_character();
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

void image_views_redraw()
{
    image_panel->redraw();
    match_panel->redraw();
}

// ---- Reading ---------------------------------------------------------------------------------

// A reading runs on a thread of its own (its candidates over every core), so that the window
// stays live: the ink of the next character can be written meanwhile. What it read comes back
// to the window's thread through Fl::awake; a reading asked for while one runs starts when that
// one is over, on the ink of that moment.
struct reading_request {
    trajectory ink;
    record_set samples;
    int32_t blocks;
    reading_setup setup;
};
std::thread reading_thread;
bool reading_running = false;
bool reading_again = false;           // asked for while one ran
reading_result thread_result;         // written by the thread, read after it is joined

void reading_done(void*);

void start_reading()
{
    reading_request request{model.ink(), active_set(), active_blocks(), active_setup(model.ink())};
    reading_running = true;
    set_status("Reading...");
    reading_thread = std::thread([request = std::move(request)] {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        thread_result = read_drawing(request.ink, request.samples, request.blocks, options.seed, cores,
                                     request.setup);
        Fl::awake(reading_done, nullptr);
    });
}

void show_reading();

void reading_done(void*)
{
    reading_thread.join();
    reading_running = false;
    last = std::move(thread_result);
    show_reading();
    if (reading_again) {
        reading_again = false;
        start_reading();
    }
}

void read_strokes()
{
    if (active_blocks() == 0) {
        set_status(choice == SHIPPED_SAMPLES ? "No samples to read with: open a sample file."
                                             : "No samples of yours yet: teach some first.");
        return;
    }
    if (reading_running) {
        reading_again = true;
        return;
    }
    start_reading();
}

// What the last reading found, on the window.
void show_reading()
{
    if (!last.read) {
        set_status("Too little or too much ink to read.");
    } else {
        print_line("read %c %d %c %d %c %d block %d points %zu strokes %zu ms %.1f\n",
                   last.best[0], last.rank_sum[0], last.best[1], last.rank_sum[1], last.best[2],
                   last.rank_sum[2], last.best_block, last.input.size(), last.strokes,
                   last.milliseconds);
        set_status(std::string("Read as ") + last.best[0] + ", then " + last.best[1] + " and " +
                   last.best[2] + ". Write the next character.");
    }
    show_result();
    image_views_redraw();
}

// ---- Commands --------------------------------------------------------------------------------

void begin_teaching(const std::string& set, int rounds)
{
    Fl::remove_timeout(pause_over);
    model.set_shipped(shipped);
    show_news(model.begin(set, rounds));
    area->redraw();
}

void finish_character()
{
    Fl::remove_timeout(pause_over);
    model.set_shipped(shipped);
    const pad_news news = model.finish();
    show_news(news);
    area->redraw();
    if (news.read_now)
        read_strokes();
}

void undo_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    show_news(model.undo());
    area->redraw();
}

void clear_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    show_news(model.clear());
    area->redraw();
}

void done_command(Fl_Widget*, void*)
{
    finish_character();
}

void previous_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    show_news(model.previous());
    area->redraw();
}

void next_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    model.set_shipped(shipped);
    show_news(model.next());
    area->redraw();
}

void stop_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    model.set_shipped(shipped);
    show_news(model.stop());
    area->redraw();
}

// PageUp and PageDown: the menu shows them by these names, which FLTK's own shortcut labels
// would not ("Prior", "Next"), so the keys come here.
int page_keys(int event)
{
    if (event != FL_SHORTCUT || Fl::modal() != nullptr)
        return 0;
    if (Fl::event_key() == FL_Page_Up) {
        previous_command(nullptr, nullptr);
        return 1;
    }
    if (Fl::event_key() == FL_Page_Down) {
        next_command(nullptr, nullptr);
        return 1;
    }
    return 0;
}

void open_command(Fl_Widget*, void*)
{
    Fl_Native_File_Chooser chooser;
    chooser.title("Open sample file");
    chooser.filter("Sample files\t*.pos\nAll files\t*");
    chooser.type(Fl_Native_File_Chooser::BROWSE_FILE);
    // Where the current sample file is.
    std::error_code unknown;
    const std::string folder =
        std::filesystem::absolute(std::filesystem::path(shipped_name).parent_path(), unknown);
    chooser.directory(folder.c_str());
    if (chooser.show() != 0 || chooser.filename() == nullptr)
        return;
    record_set set;
    std::string error;
    if (!load_sample_set(chooser.filename(), set, error)) {
        tell(error);
        return;
    }
    shipped = set;
    shipped_name = chooser.filename();
    load_shipped_params();
    model.set_shipped(shipped);
    choice = SHIPPED_SAMPLES;
    tick_samples_item(SHIPPED_SAMPLES);
    set_status("Reading with " + shipped_name + ".");
    show_info();
}

void save_command(Fl_Widget*, void*)
{
    if (model.mine().blocks() == 0) {
        tell("No samples of yours yet: teach some first.");
        return;
    }
    Fl_Native_File_Chooser chooser;
    chooser.title("Save my samples as");
    chooser.filter("Sample files\t*.pos");
    chooser.type(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
    chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
    if (chooser.show() != 0 || chooser.filename() == nullptr)
        return;
    // A file there that cannot be read is not written over.
    std::string bytes, error;
    if (read_whole_file(chooser.filename(), bytes, error) == file_read::unreadable)
        tell(error + "; it is not written over.");
    else if (!replace_sample_file(chooser.filename(), model.mine(), error))
        tell(error + ".");
    else
        set_status(std::string("Saved ") + chooser.filename() + ".");
}

void quit_command(Fl_Widget*, void*)
{
    // Closing in the middle of a round stops it: what was drawn becomes samples, as with Stop.
    if (model.teaching())
        stop_command(nullptr, nullptr);
    close_about_box();
    window->hide();
}

void teach_all_command(Fl_Widget*, void*)
{
    begin_teaching(char_table, 1);
}

void teach_set_command(Fl_Widget*, void*)
{
    const char* text = fl_input("Characters to teach (for example 0-9A-Z, LO, or all):", "all");
    if (text == nullptr)
        return;
    const std::string set = parse_set(text);
    if (set.empty()) {
        tell(std::string("\"") + text + "\" is not a set of characters of 0-9, A-Z, a-z.");
        return;
    }
    const char* rounds_text = fl_input("Rounds (each character once a round):", "1");
    if (rounds_text == nullptr)
        return;
    const int rounds = atoi(rounds_text);
    if (rounds < 1 || rounds > 20) {
        tell("Give 1 to 20 rounds.");
        return;
    }
    begin_teaching(set, rounds);
}

void samples_command(Fl_Widget*, void* which)
{
    const set_choice wanted = static_cast<set_choice>(reinterpret_cast<long>(which));
    if (wanted != SHIPPED_SAMPLES && model.mine().blocks() == 0) {
        tick_samples_item(choice);
        tell("No samples of yours yet: teach some first.");
        return;
    }
    if (wanted == MINE_AND_SHIPPED) {
        model.set_shipped(shipped);
        const pad_news news = model.write_mixed();
        for (const std::string& problem : news.problems)
            tell(problem);
        if (!news.samples_changed) {
            tick_samples_item(choice);
            return;
        }
    }
    choice = wanted;
    save_settings();
    show_info();
}

void pause_command(Fl_Widget*, void* which)
{
    pause_seconds = PAUSES[reinterpret_cast<long>(which)];
    tick_pause_item();
    save_settings();
    char line[120];
    snprintf(line, sizeof line, "A pause of %g s after the pen comes up ends a character (in "
             "Teach, only Enter or Keep does).", pause_seconds);
    set_status(pause_seconds == 0 ? "Only Enter or Read ends a character now." : line);
}

void about_command(Fl_Widget*, void*)
{
    show_about_box();
}

// The spaces after a label keep it clear of its shortcut, which FLTK sets close to the longest
// label of the menu.
Fl_Menu_Item menu_items[] = {
    {"&File", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"&Open sample file...     ", FL_CTRL + 'o', open_command, nullptr, 0, 0, 0, 0, 0},
    {"&Save my samples as...     ", FL_CTRL + 's', save_command, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"&Quit", FL_CTRL + 'q', quit_command, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Edit", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"&Undo stroke     ", FL_CTRL + 'z', undo_command, nullptr, 0, 0, 0, 0, 0},
    {"&Clear", FL_Delete, clear_command, nullptr, 0, 0, 0, 0, 0},
    {"&Done", FL_Enter, done_command, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Teach", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Teach &all characters     ", FL_CTRL + 't', teach_all_command, nullptr, 0, 0, 0, 0, 0},
    {"Teach &characters...     ", FL_CTRL + FL_SHIFT + 't', teach_set_command, nullptr,
     FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"&Previous character   (PageUp)", 0, previous_command, nullptr, FL_MENU_INACTIVE, 0, 0, 0, 0},
    {"&Next character   (PageDown)", 0, next_command, nullptr, FL_MENU_DIVIDER | FL_MENU_INACTIVE, 0, 0, 0, 0},
    {"&Stop teaching", 0, stop_command, nullptr, FL_MENU_INACTIVE, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Samples", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Shipped samples     ", FL_CTRL + '1', samples_command, reinterpret_cast<void*>(SHIPPED_SAMPLES), FL_MENU_RADIO | FL_MENU_VALUE, 0, 0, 0, 0},
    {"My samples     ", FL_CTRL + '2', samples_command, reinterpret_cast<void*>(MY_SAMPLES), FL_MENU_RADIO, 0, 0, 0, 0},
    {"Mine and shipped     ", FL_CTRL + '3', samples_command, reinterpret_cast<void*>(MINE_AND_SHIPPED), FL_MENU_RADIO, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Pause", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"&Never (Enter or Read)", 0, pause_command, reinterpret_cast<void*>(0L), FL_MENU_RADIO, 0, 0, 0, 0},
    {"0.&5 seconds", 0, pause_command, reinterpret_cast<void*>(1L), FL_MENU_RADIO, 0, 0, 0, 0},
    {"&1 second", 0, pause_command, reinterpret_cast<void*>(2L), FL_MENU_RADIO, 0, 0, 0, 0},
    {"&2 seconds", 0, pause_command, reinterpret_cast<void*>(3L), FL_MENU_RADIO, 0, 0, 0, 0},
    {"&3 seconds", 0, pause_command, reinterpret_cast<void*>(4L), FL_MENU_RADIO, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Help", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"&About     ", FL_ALT + '/', about_command, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

// Esc, which FLTK sends to the window's callback too, does not close the pad.
void window_callback(Fl_Widget*, void*)
{
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    quit_command(nullptr, nullptr);
}

Fl_Box* label_box(int x, int y, int w, int h, int size, Fl_Align align)
{
    auto* box = new Fl_Box(x, y, w, h);
    box->labelsize(size);
    box->align(align | FL_ALIGN_INSIDE);
    return box;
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

    const int buttons_top = AREA_TOP + AREA_SIDE + 10;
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
    prompt_box = label_box(AREA_LEFT, buttons_top + 35, AREA_SIDE, 34, 18, FL_ALIGN_LEFT);
    status_box = label_box(AREA_LEFT, WINDOW_HEIGHT - 30, WINDOW_WIDTH - 20, 24, 13, FL_ALIGN_LEFT);

    auto* heading = label_box(RIGHT, AREA_TOP, 370, 20, 13, FL_ALIGN_LEFT);
    heading->label("Best three, closest first (the lower the score, the closer)");
    for (int k = 0; k < 3; ++k) {
        place_box[k] = label_box(RIGHT + 120 * k, AREA_TOP + 22, 110, 70, k == 0 ? 56 : 40,
                                 FL_ALIGN_CENTER);
        place_box[k]->box(FL_BORDER_BOX);
        place_box[k]->color(FL_WHITE);
        place_box[k]->labelfont(FL_HELVETICA_BOLD);
        rank_box[k] = label_box(RIGHT + 120 * k, AREA_TOP + 94, 110, 20, 12, FL_ALIGN_CENTER);
    }
    auto* image_heading = label_box(IMAGE_LEFT, IMAGE_TOP - 22, IMAGE_SIDE, 20, 12, FL_ALIGN_LEFT);
    image_heading->label("Image read");
    auto* match_heading = label_box(MATCH_LEFT, MATCH_TOP - 22, 240, 20, 12, FL_ALIGN_LEFT);
    match_heading->label("How the best sample fits");
    image_panel = new image_view();
    match_panel = new match_view();
    // The legend of the matching view: a square of each colour and what it is.
    const Fl_Color colours[] = {INPUT_RED, SAMPLE_BLUE};
    for (int k = 0; k < 2; ++k) {
        auto* square = new Fl_Box(MATCH_LEFT, LEGEND_TOP + 18 * k + 5, 8, 8);
        square->box(FL_FLAT_BOX);
        square->color(colours[k]);
        legend_box[k] = label_box(MATCH_LEFT + 12, LEGEND_TOP + 18 * k, 230, 18, 12, FL_ALIGN_LEFT);
    }
    legend_box[0]->label("red: your points");
    info_box = label_box(RIGHT, LEGEND_TOP + 40, 370, 40, 12, FL_ALIGN_LEFT);
    window->end();
    window->callback(window_callback);
    window->size_range(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_WIDTH, WINDOW_HEIGHT);
    window->icons(const_cast<const Fl_RGB_Image**>(program_icons()), PROGRAM_ICON_COUNT);
}

std::string default_folder()
{
    const char* data = getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/glyphon-pad";
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/glyphon-pad";
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"glyphon-pad: write characters, have them read, teach your own samples"};
    app.add_option("--samples", options.samples,
                   "the shipped sample file (default data/numeng-all.pos, read with the vote, the "
                   "shortlist and the case rule of its .params file)");
    app.add_option("--folder", options.folder,
                   "folder of your drawings (strokes.uji) and samples (samples.pos, medians.txt); "
                   "default $XDG_DATA_HOME/glyphon-pad");
    app.add_option("--pause", options.pause, "seconds after pen up that end a character outside "
                                             "Teach (0: only Enter or the button); default: the "
                                             "Pause menu's setting, at first 1")
        ->check(CLI::Range(0.0, MAX_PAUSE));
    app.add_option("--seed", options.seed, "seed of every reading")->capture_default_str();
    app.add_option("--teach", options.teach, "start teaching these characters (\"all\", \"0-9\")");
    app.add_option("--rounds", options.rounds, "rounds of --teach")->capture_default_str()
        ->check(CLI::Range(1, 20));
    CLI11_PARSE(app, argc, argv);
    setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string first_set = options.teach.empty() ? "" : parse_set(options.teach);
    if (!options.teach.empty() && first_set.empty()) {
        fprintf(stderr, "glyphon-pad: --teach \"%s\" is not a set of characters of 0-9, A-Z, a-z\n",
                options.teach.c_str());
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "glyphon-pad: no window: cannot open the X display\n");
        return 1;
    }
    fl_open_display(display);
    fl_message_title_default("Glyphon Pad: message");
    fl_message_hotspot(0);
    Fl::add_check(centre_dialogs);
    // FLTK's own file chooser, the same on every desktop, GTK or not.
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    set_about_text("Glyphon Pad\nVersion  1.0", "Reads your handwriting and\nlearns your own samples.");
    build_window();
    window->show();
    no_maximise_button();
    Fl::add_system_handler(pen_motion, nullptr);
    Fl::add_handler(page_keys);

    if (options.folder.empty())
        options.folder = default_folder();
    std::string error;
    if (options.samples.empty()) {
        options.samples = data_path("data/numeng-all.pos");
        if (!std::filesystem::exists(options.samples))
            options.samples = data_path("data/numeng-multi.pos");
    }
    if (load_sample_set(options.samples, shipped, error)) {
        shipped_name = options.samples;
        load_shipped_params();
    } else {
        tell(error + "; open a sample file to read.");
    }
    model.set_shipped(shipped);
    const pad_news opened = model.open_folder(options.folder, settings);
    for (const std::string& problem : opened.problems)
        tell(problem);
    if (!opened.status.empty())
        set_status(opened.status);
    // The settings of the last session, unless the command line says otherwise.
    pause_seconds = options.pause >= 0 ? options.pause : settings.pause;
    tick_pause_item();
    if (settings.samples == CHOICE_NAMES[MY_SAMPLES] && model.mine().blocks() > 0)
        choice = MY_SAMPLES;
    else if (settings.samples == CHOICE_NAMES[MINE_AND_SHIPPED] && model.mine().blocks() > 0 &&
             model.write_mixed().samples_changed)
        choice = MINE_AND_SHIPPED;
    tick_samples_item(choice);
    show_prompt();
    show_result();
    print_line("ready area %d %d %d image %d %d pause %g samples %s folder %s\n", AREA_LEFT,
               AREA_TOP, AREA_SIDE, IMAGE_LEFT, IMAGE_TOP, pause_seconds, CHOICE_NAMES[choice],
               options.folder.c_str());
    if (!first_set.empty())
        begin_teaching(first_set, options.rounds);
    Fl::lock();   // readings come back from their thread through Fl::awake
    Fl::run();
    if (reading_thread.joinable())
        reading_thread.join();
    return 0;
}
