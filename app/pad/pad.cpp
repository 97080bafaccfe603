// glyphon-pad: the window. A square writing area takes one character stroke by stroke (mouse,
// pen tablet or touch screen: FLTK sees them all as a pointer that goes down, moves and comes
// up) and draws the ink as it comes. Pen up and a short pause, or Enter or the button, ends the
// character. Reading shows the three best characters with their rank sums, the image read, its
// thinned input points and the best sample bent onto them. Teaching asks for each character of
// a set in turn, round after round, keeps every finished drawing in the trajectory file at once
// and writes the personal sample file at the end of each round.
//
// Start here: main() reads the options, builds and shows the window (build_window), loads the
// shipped samples and the drawings of earlier sessions (a file it cannot use is told of in a
// message box) and runs the event loop until the window closes.

// CLI11 before FLTK: X11's headers define Success and the like as macros.
#include <CLI/CLI.hpp>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/pad/pad.h"
#include "app/window.h"
#include "platform/data_path.h"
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
// Strokes of one character. A sample has at least one point per stroke and at most MAX_POINT
// points; no character needs more than a few dozen strokes.
constexpr size_t MAX_STROKES = 100;

// ---- Options ---------------------------------------------------------------------------------
struct pad_options {
    std::string samples = data_path("data/numeng-multi.pos");  // the shipped samples, four a character
    std::string folder;     // where the writer's files live
    double pause = 1.0;     // seconds after pen up that end a character; 0: never
    uint32_t seed = 1;      // every reading seeds the generator with it
    std::string teach;      // start teaching this set at once
    int rounds = 1;         // rounds of that teaching
};
pad_options options;

// ---- What the pad holds ----------------------------------------------------------------------
enum set_choice { SHIPPED_SAMPLES, MY_SAMPLES, MINE_AND_SHIPPED };

trajectory strokes;            // the character being written, pad pixels
bool pen_down = false;         // a stroke is being drawn
bool finished = false;         // strokes is a finished character: the next pen down starts anew
bool shown_drawing = false;    // strokes shows a drawing already taught, not new ink

record_set shipped;            // the shipped sample file (empty when it cannot be read)
std::string shipped_name;      // its path
record_set mine;               // made from the drawings
set_choice choice = SHIPPED_SAMPLES;
reading_result last;           // the last reading

teach_drawings drawings;       // every finished drawing of the writer
bool drawings_readable = true; // false: the trajectory file could not be read; never overwritten
bool teaching = false;
std::string teach_set;         // characters of the rounds, in char_table order
size_t teach_at = 0;           // position in teach_set
size_t teach_round = 0;        // drawing index being taught
int rounds_left = 0;           // rounds still to come after this one

std::string strokes_path()
{
    return options.folder + "/strokes.uji";
}
std::string samples_path()
{
    return options.folder + "/samples.pos";
}
std::string medians_path()
{
    return options.folder + "/medians.txt";
}

// ---- Widgets ---------------------------------------------------------------------------------
Fl_Double_Window* window = nullptr;
Fl_Menu_Bar* menu_bar = nullptr;
Fl_Box* prompt_box = nullptr;      // what to write
Fl_Box* status_box = nullptr;      // what just happened
Fl_Box* place_box[3] = {};         // the three best characters
Fl_Box* rank_box[3] = {};          // their rank sums
Fl_Box* info_box = nullptr;        // the sample set and the time of the last reading
Fl_Button* done_button = nullptr;
Fl_Button* previous_button = nullptr;
Fl_Button* next_button = nullptr;
std::string prompt_text, status_text, info_text;
std::string place_text[3], rank_text[3];

void finish_character();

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

std::string mixed_path()
{
    return options.folder + "/mine-and-shipped.pos";
}

// The writer's blocks and then the shipped ones.
record_set mine_and_shipped()
{
    record_set both = mine;
    both.records.insert(both.records.end(), shipped.records.begin(), shipped.records.end());
    return both;
}

// The samples a reading uses: the pad's loaded copies, whatever happens to the files.
record_set active_set()
{
    return choice == MY_SAMPLES ? mine : choice == MINE_AND_SHIPPED ? mine_and_shipped() : shipped;
}

// Its blocks, as many as a reading may match.
int32_t active_blocks()
{
    const int blocks = choice == MY_SAMPLES         ? mine.blocks()
                       : choice == MINE_AND_SHIPPED ? mine.blocks() + shipped.blocks()
                                                    : shipped.blocks();
    return std::min(blocks, MAX_BLOCK);
}

// The writer's blocks and then the shipped ones, in one file for the reading.
bool write_mixed_file()
{
    if (replace_sample_file(mixed_path(), mine_and_shipped()))
        return true;
    tell("Cannot write " + mixed_path() + ".");
    return false;
}

// Ticks the Samples menu's item of the set.
void tick_samples_item(set_choice which)
{
    const char* paths[] = {"&Samples/Shipped samples", "&Samples/My samples",
                           "&Samples/Mine and shipped"};
    const Fl_Menu_Item* item = menu_bar->find_item(paths[which]);
    if (item != nullptr)
        const_cast<Fl_Menu_Item*>(item)->setonly();
}

void show_info()
{
    const std::string names[] = {shipped_name.empty() ? "none" : shipped_name, "mine",
                                 "mine and " + shipped_name};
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

void show_result()
{
    for (int k = 0; k < 3; ++k) {
        place_text[k] = last.read ? std::string(1, last.best[k]) : "";
        rank_text[k] = last.read ? "rank sum " + std::to_string(last.rank_sum[k]) : "";
        place_box[k]->label(place_text[k].c_str());
        rank_box[k]->label(rank_text[k].c_str());
    }
    window->redraw();
    show_info();
}

// ---- The writing area ------------------------------------------------------------------------

void draw_ink(int left, int top)
{
    fl_color(FL_BLACK);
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

class writing_area : public Fl_Widget {
public:
    writing_area() : Fl_Widget(AREA_LEFT, AREA_TOP, AREA_SIDE, AREA_SIDE) {}

    void draw() override
    {
        fl_draw_box(FL_DOWN_BOX, x(), y(), w(), h(), FL_WHITE);
        fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
        // A faint base line and middle line help to write at a steady size.
        fl_color(fl_rgb_color(225, 225, 235));
        fl_line(x() + 10, y() + h() * 3 / 4, x() + w() - 10, y() + h() * 3 / 4);
        fl_color(shown_drawing ? FL_DARK3 : FL_BLACK);
        draw_ink(x(), y());
        fl_pop_clip();
    }

    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH:
            if (Fl::event_button() != FL_LEFT_MOUSE)
                return 0;
            Fl::remove_timeout(pause_over);
            if (finished) {
                strokes.clear();
                finished = false;
                shown_drawing = false;
            }
            if (strokes.size() >= MAX_STROKES) {
                set_status("That is " + std::to_string(MAX_STROKES) +
                           " strokes, the most of one character: end it or clear it.");
                return 1;
            }
            strokes.push_back({pointer_in(this)});
            pen_down = true;
            redraw();
            return 1;
        case FL_DRAG:
            // The points came one by one through pen_motion; FLTK reports only the last of
            // a burst of motions here.
            if (!pen_down)
                return 0;
            redraw();
            return 1;
        case FL_RELEASE:
            if (!pen_down)
                return 0;
            // Where the pen came up ends the stroke, should no motion have reported it.
            if (const pen_point p = pointer_in(this);
                p.h != strokes.back().back().h || p.v != strokes.back().back().v)
                strokes.back().push_back(p);
            pen_down = false;
            if (options.pause > 0)
                Fl::add_timeout(options.pause, pause_over);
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
    if (x->type != MotionNotify || !pen_down || window == nullptr || !window->shown() ||
        x->xmotion.window != fl_xid(window))
        return 0;
    const pen_point p{
        static_cast<double>(std::clamp(x->xmotion.x - area->x(), 0, AREA_SIDE - 1)),
        static_cast<double>(std::clamp(x->xmotion.y - area->y(), 0, AREA_SIDE - 1))};
    pen_stroke& stroke = strokes.back();
    if (p.h != stroke.back().h || p.v != stroke.back().v)
        stroke.push_back(p);
    return 0;
}

// ---- The image read and the matching ---------------------------------------------------------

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
        fl_color(fl_rgb_color(30, 70, 230));
        for (const pen_point& p : last.bent)
            fl_rectf(x() + static_cast<int>(p.h * MATCH_SCALE) - 1,
                     y() + static_cast<int>(p.v * MATCH_SCALE) - 1, 3, 3);
        fl_color(fl_rgb_color(220, 30, 30));
        for (const pen_point& p : last.input)
            fl_rectf(x() + static_cast<int>(p.h * MATCH_SCALE) - 2,
                     y() + static_cast<int>(p.v * MATCH_SCALE) - 2, 5, 5);
        fl_pop_clip();
    }
};

image_view* image_panel = nullptr;
match_view* match_panel = nullptr;

// ---- Reading ---------------------------------------------------------------------------------

void read_strokes()
{
    if (active_blocks() == 0) {
        set_status(choice == SHIPPED_SAMPLES ? "No samples to read with: open a sample file."
                                             : "No samples of yours yet: teach some first.");
        return;
    }
    last = read_drawing(strokes, active_set(), active_blocks(), options.seed,
                        static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    if (!last.read) {
        set_status("Too little or too much ink to read.");
    } else {
        printf("read %c %d %c %d %c %d block %d points %zu strokes %zu ms %.1f\n", last.best[0],
               last.rank_sum[0], last.best[1], last.rank_sum[1], last.best[2], last.rank_sum[2],
               last.best_block, last.input.size(), strokes.size(), last.milliseconds);
        set_status(std::string("Read as ") + last.best[0] + ", then " + last.best[1] + " and " +
                   last.best[2] + ". Write the next character.");
    }
    show_result();
    image_panel->redraw();
    match_panel->redraw();
}

// ---- Teaching --------------------------------------------------------------------------------

void show_prompt()
{
    if (!teaching) {
        prompt_text = "Write a character.";
        previous_button->deactivate();
        next_button->deactivate();
        done_button->label("Read");
    } else {
        char line[120];
        snprintf(line, sizeof line, "Write  %c     (%zu of %zu, round %zu)", teach_set[teach_at],
                 teach_at + 1, teach_set.size(), teach_round + 1);
        prompt_text = line;
        previous_button->activate();
        next_button->activate();
        done_button->label("Keep");
    }
    prompt_box->label(prompt_text.c_str());
    window->redraw();
}

// Shows the drawing of the current character in this round, if it has one already.
void show_current_drawing()
{
    Fl::remove_timeout(pause_over);
    strokes.clear();
    pen_down = false;
    finished = false;
    shown_drawing = false;
    const auto& mine_of = drawings.drawing[char_index(teach_set[teach_at])];
    if (teach_round < mine_of.size()) {
        strokes = mine_of[teach_round];
        finished = true;
        shown_drawing = true;
    }
    area->redraw();
    show_prompt();
}

// The round goes on where it stopped: at the first character of the set with fewest drawings.
void start_round()
{
    size_t fewest = SIZE_MAX;
    for (char ch : teach_set)
        fewest = std::min(fewest, drawings.drawing[char_index(ch)].size());
    teach_round = fewest;
    teach_at = 0;
    while (drawings.drawing[char_index(teach_set[teach_at])].size() != fewest)
        ++teach_at;
    show_current_drawing();
}

void stop_teaching()
{
    teaching = false;
    strokes.clear();
    finished = false;
    shown_drawing = false;
    area->redraw();
    show_prompt();
}

// Makes the personal sample file and its medians from every drawing; false after telling the
// user. Reading with "My samples" reads that file.
bool write_personal_files()
{
    const record_set made = personal_samples(drawings, shipped);
    if (!replace_sample_file(samples_path(), made) ||
        !replace_text_file(medians_path(), medians_text(drawings))) {
        tell("Cannot write " + samples_path() + " or " + medians_path() +
             "; your drawings are kept in " + strokes_path() + ".");
        return false;
    }
    mine = made;
    if (choice == MINE_AND_SHIPPED)
        write_mixed_file();
    show_info();
    return true;
}

void round_over()
{
    const size_t round = teach_round;
    const bool written = write_personal_files();
    if (written) {
        printf("round %zu written: %s %d blocks\n", round + 1, samples_path().c_str(),
               mine.blocks());
        set_status("Round " + std::to_string(round + 1) + " kept: " + samples_path() + " has " +
                   std::to_string(mine.blocks()) + " block(s).");
    }
    if (rounds_left > 0) {
        --rounds_left;
        start_round();
        return;
    }
    stop_teaching();
    if (written) {
        choice = MY_SAMPLES;
        tick_samples_item(MY_SAMPLES);
        show_info();
    }
}

void go_to(size_t position)
{
    if (position >= teach_set.size()) {
        round_over();
        return;
    }
    teach_at = position;
    show_current_drawing();
}

// Keeps the strokes as the current character's drawing of this round and saves every drawing.
void keep_drawing()
{
    const char ch = teach_set[teach_at];
    if (input_point_count(strokes) == 0) {
        set_status(std::string("Too little ink to read: write ") + ch + " again.");
        return;
    }
    auto& mine_of = drawings.drawing[char_index(ch)];
    if (teach_round < mine_of.size())
        mine_of[teach_round] = strokes;
    else
        mine_of.push_back(strokes);
    if (!replace_text_file(strokes_path(), drawings_text(drawings))) {
        tell("Cannot write " + strokes_path() + ": the drawing stays on the pad, and Enter "
             "tries again.");
        return;
    }
    printf("kept %c round %zu strokes %zu\n", ch, teach_round + 1, strokes.size());
    set_status(std::string("Kept ") + ch + ".");
    go_to(teach_at + 1);
}

// "ABC" from "A-C", "0-9a-z" and the like; "all" is every character. Empty when a piece is
// not a character or a range in 0-9, A-Z, a-z.
std::string parse_set(const std::string& text)
{
    if (text == "all")
        return char_table;
    bool in_set[62] = {};
    for (size_t k = 0; k < text.size(); ++k) {
        const int from = char_index(text[k]);
        if (from < 0)
            return "";
        int to = from;
        if (k + 2 < text.size() && text[k + 1] == '-') {
            to = char_index(text[k + 2]);
            if (to < from)
                return "";
            k += 2;
        }
        for (int c = from; c <= to; ++c)
            in_set[c] = true;
    }
    std::string set;
    for (int c = 0; c < 62; ++c)
        if (in_set[c])
            set += char_table[c];
    return set;
}

void begin_teaching(const std::string& set, int rounds)
{
    if (!drawings_readable) {
        tell(strokes_path() + " could not be read, so it is not written over: move it away "
                              "and start the pad again to teach.");
        return;
    }
    teach_set = set;
    rounds_left = rounds - 1;
    teaching = true;
    last = reading_result{};
    show_result();
    image_panel->redraw();
    match_panel->redraw();
    set_status("Teaching: your drawings are saved in " + strokes_path() + " as you go.");
    start_round();
}

// ---- Commands --------------------------------------------------------------------------------

void finish_character()
{
    Fl::remove_timeout(pause_over);
    if (pen_down)
        return;
    if (teaching) {
        if (shown_drawing)
            go_to(teach_at + 1);
        else if (!strokes.empty())
            keep_drawing();
        return;
    }
    if (strokes.empty() || finished)
        return;
    finished = true;
    read_strokes();
}

void undo_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    if (pen_down || strokes.empty() || shown_drawing)
        return;
    strokes.pop_back();
    finished = false;
    area->redraw();
}

void clear_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    if (pen_down)
        return;
    strokes.clear();
    finished = false;
    shown_drawing = false;
    area->redraw();
}

void done_command(Fl_Widget*, void*)
{
    finish_character();
}

void previous_command(Fl_Widget*, void*)
{
    if (teaching && teach_at > 0)
        go_to(teach_at - 1);
}

void next_command(Fl_Widget*, void*)
{
    if (teaching)
        go_to(teach_at + 1);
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
    choice = SHIPPED_SAMPLES;
    tick_samples_item(SHIPPED_SAMPLES);
    set_status("Reading with " + shipped_name + ".");
    show_info();
}

void save_command(Fl_Widget*, void*)
{
    if (mine.blocks() == 0) {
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
    if (!replace_sample_file(chooser.filename(), mine))
        tell(std::string("Cannot write ") + chooser.filename() + ".");
    else
        set_status(std::string("Saved ") + chooser.filename() + ".");
}

void quit_command(Fl_Widget*, void*)
{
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

void stop_command(Fl_Widget*, void*)
{
    if (teaching)
        stop_teaching();
}

void samples_command(Fl_Widget*, void* which)
{
    const set_choice wanted = static_cast<set_choice>(reinterpret_cast<long>(which));
    if (wanted != SHIPPED_SAMPLES && mine.blocks() == 0) {
        tick_samples_item(SHIPPED_SAMPLES);
        tell("No samples of yours yet: teach some first.");
        return;
    }
    if (wanted == MINE_AND_SHIPPED && !write_mixed_file()) {
        tick_samples_item(choice);
        return;
    }
    choice = wanted;
    show_info();
}

void about_command(Fl_Widget*, void*)
{
    show_about_box();
}

Fl_Menu_Item menu_items[] = {
    {"&File", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"&Open sample file...", FL_CTRL + 'o', open_command, nullptr, 0, 0, 0, 0, 0},
    {"&Save my samples as...", FL_CTRL + 's', save_command, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"&Quit", FL_CTRL + 'q', quit_command, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Edit", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"&Undo stroke", FL_CTRL + 'z', undo_command, nullptr, 0, 0, 0, 0, 0},
    {"&Clear", FL_Delete, clear_command, nullptr, 0, 0, 0, 0, 0},
    {"&Done", FL_Enter, done_command, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Teach", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Teach &all characters", FL_CTRL + 't', teach_all_command, nullptr, 0, 0, 0, 0, 0},
    {"Teach &characters...", FL_CTRL + FL_SHIFT + 't', teach_set_command, nullptr, FL_MENU_DIVIDER,
     0, 0, 0, 0},
    {"&Previous character", FL_Page_Up, previous_command, nullptr, 0, 0, 0, 0, 0},
    {"&Next character", FL_Page_Down, next_command, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"&Stop teaching", 0, stop_command, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Samples", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Shipped samples", FL_CTRL + '1', samples_command, reinterpret_cast<void*>(SHIPPED_SAMPLES), FL_MENU_RADIO | FL_MENU_VALUE, 0, 0, 0, 0},
    {"My samples", FL_CTRL + '2', samples_command, reinterpret_cast<void*>(MY_SAMPLES), FL_MENU_RADIO, 0, 0, 0, 0},
    {"Mine and shipped", FL_CTRL + '3', samples_command, reinterpret_cast<void*>(MINE_AND_SHIPPED), FL_MENU_RADIO, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"&Help", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"&About", FL_ALT + '/', about_command, nullptr, 0, 0, 0, 0, 0},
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

    auto* heading = label_box(RIGHT, AREA_TOP, 360, 20, 13, FL_ALIGN_LEFT);
    heading->label("Best three (rank sums: smaller is better)");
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
    match_heading->label("Input points and the best sample bent");
    image_panel = new image_view();
    match_panel = new match_view();
    info_box = label_box(RIGHT, MATCH_TOP + IMAGE_SIDE * MATCH_SCALE + 10, 360, 40, 12,
                         FL_ALIGN_LEFT);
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
    app.add_option("--samples", options.samples, "the shipped sample file")->capture_default_str();
    app.add_option("--folder", options.folder,
                   "folder of your drawings (strokes.uji) and samples (samples.pos, medians.txt); "
                   "default $XDG_DATA_HOME/glyphon-pad");
    app.add_option("--pause", options.pause, "seconds after pen up that end a character (0: "
                                             "only Enter or the button)")
        ->capture_default_str()->check(CLI::Range(0.0, 10.0));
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
    // FLTK's own file chooser, the same on every desktop, GTK or not.
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    set_about_text("Glyphon Pad\nVersion  1.0", "Reads your handwriting and\nlearns your own samples.");
    build_window();
    window->show();
    Fl::add_system_handler(pen_motion, nullptr);

    if (options.folder.empty())
        options.folder = default_folder();
    std::error_code made;
    std::filesystem::create_directories(options.folder, made);
    std::string error;
    if (load_sample_set(options.samples, shipped, error))
        shipped_name = options.samples;
    else
        tell(error + "; open a sample file to read.");
    if (!load_drawings(strokes_path(), drawings, error)) {
        drawings_readable = false;
        tell(error + "; it is left as it is, and teaching is off.");
    }
    if (std::filesystem::exists(samples_path()) && !load_sample_set(samples_path(), mine, error))
        tell(error + "; teach a round to make it again.");
    show_prompt();
    show_result();
    printf("ready area %d %d %d image %d %d folder %s\n", AREA_LEFT, AREA_TOP, AREA_SIDE,
           IMAGE_LEFT, IMAGE_TOP, options.folder.c_str());
    if (!first_set.empty())
        begin_teaching(first_set, options.rounds);
    Fl::run();
    return 0;
}
