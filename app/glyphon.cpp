// glyphon: the window program. One fixed window titled "Glyphon" with the menu bar "Demo" and
// "About"; "Demo" clears the drawing area and performs a whole recognition run inside the
// command, on this thread, while the event loop stands still: input given meanwhile waits in
// the queue, and nothing is repainted. The window paints nothing but its background colour, so
// a place that the window system has erased stays empty until a run draws there again.
//
// Start here: main() opens the display, builds the window (build_main_window), makes its outer
// frame 800 x 600 at (100, 50) (fit_frame) and runs the event loop until the window closes.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/window.h"
#include "display/display.h"
#include "pen/labels.h"
#include "platform/data_path.h"
#include "platform/draw.h"
#include "platform/window_draw.h"
#include "recognition/driver.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

namespace {

// Where the outer frame (the window manager's decorations included) stands on the screen.
constexpr int FRAME_LEFT = 100;
constexpr int FRAME_TOP = 50;
constexpr int FRAME_WIDTH = 800;
constexpr int FRAME_HEIGHT = 600;

Fl_Window* main_fl_window = nullptr;   // the one window of the program
Fl_Menu_Bar* menu_bar = nullptr;
platform_window drawing_window;        // what the run draws on (platform/window_draw.h)
Atom command_atom = None;              // GLYPHON_COMMAND
// The recognition state of every run: one for the program's life, so that the display's slot
// counters go on from one run into the next.
std::unique_ptr<recogniser> recognition;
int exit_status = 0;                   // -1 once a run failed
// The three best characters of every image of the last run, with the image's stream position.
std::vector<std::pair<int64_t, std::array<char, 3>>> demo_answers;

void run_command(long command);

void menu_command(Fl_Widget*, void* command)
{
    run_command(reinterpret_cast<long>(command));
}

// Both items stand directly on the bar; there are no drop-down menus and no mnemonics.
Fl_Menu_Item menu_items[] = {
    {"Demo", 0, menu_command, reinterpret_cast<void*>(COMMAND_DEMO), 0, 0, 0, 0, 0},
    {"About", 0, menu_command, reinterpret_cast<void*>(COMMAND_ABOUT), 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

void close_main_window()
{
    close_about_box();
    main_fl_window->hide();
}

// After a run: how many of the demo's characters were read right, against the labels that ship
// beside the stream (input/numeng.labels beside input/numeng.1), and what this method is. On
// standard error, which the run leaves alone (its standard output is the progress lines and
// nothing else). Nothing when there are no labels beside the stream or they do not cover it.
void tell_what_was_read(const std::string& stream_path)
{
    const std::string::size_type slash = stream_path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : stream_path.substr(0, slash + 1);
    const parse_result<std::vector<char>> labels = read_labels_file(folder + "numeng.labels");
    if (!labels.ok() || demo_answers.empty())
        return;
    int scored = 0, first = 0, three = 0;
    for (const auto& [index, best] : demo_answers) {
        if (index < 0 || static_cast<size_t>(index) >= labels.value.size())
            return;   // labels of another stream
        const char truth = labels.value[static_cast<size_t>(index)];
        if (truth == '\0')
            continue;
        ++scored;
        first += best[0] == truth;
        three += best[0] == truth || best[1] == truth || best[2] == truth;
    }
    fprintf(stderr,
            "the demo read %d of %d characters right (%d of %d among the three best; "
            "input/numeng.labels)\n"
            "this is the described method, one sample per character (data/numeng.pos); "
            "glyphon-batch --accurate and glyphon-pad read with every shipped drawing per "
            "character (data/numeng-all.pos), a shortlist and a vote instead\n",
            first, scored, three, scored);
}

// "Demo": the menu bar is drawn once more so that it stays whole during the run, the drawing
// area is cleared to bg_color, and the run goes on until the image stream is exhausted.
void demo_command()
{
    menu_bar->redraw();
    Fl::flush();
    platform_dc* dc = platform_acquire(&drawing_window);
    platform_fill(dc, &client_rect, bg_color);
    platform_release(&drawing_window, dc);
    const std::string samples = data_path("data/numeng.pos");
    // A sample file the run can use whose whole blocks end at an unsound record: said on
    // standard error (standard output holds the run's lines alone).
    sample_set set;
    std::string unused;
    int32_t blocks = 0;
    if (read_sample_set(samples.c_str(), set, unused) && check_samples(set, 62, 1, &blocks, unused) &&
        set.fault_record >= 0)
        fprintf(stderr, "glyphon: %s", sample_set_warning(set).c_str());
    const std::string stream_path = data_path("input/numeng.1");
    demo_answers.clear();
    if (run_recognition(*recognition, &drawing_window, samples.c_str(), 62, stream_path.c_str(), 120,
                        120, "out", 4) != 0) {
        // The run cannot go on: its one line, and the program ends with -1 (main returns it).
        fputs(recognition->error.c_str(), stdout);
        fflush(stdout);
        exit_status = -1;
        close_main_window();
        return;
    }
    tell_what_was_read(stream_path);
}

void run_command(long command)
{
    if (command == COMMAND_ABOUT)
        show_about_box();
    else if (command == COMMAND_CLOSE)
        close_main_window();
    else if (command == COMMAND_DEMO)
        demo_command();
}

// The close box (and Alt+F4) close the window; Esc, which FLTK sends to the window's callback
// too, does nothing on the main window.
void main_window_callback(Fl_Widget*, void*)
{
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    close_main_window();
}

// Alt+? and Alt+/ open the About box: the character typed decides, whichever key gives it.
// Nothing else is a shortcut; "?" and "/" without Alt do nothing.
int shortcut_handler(int event)
{
    if (event != FL_SHORTCUT || Fl::modal() != nullptr || Fl::event_alt() == 0)
        return 0;
    const char* text = Fl::event_text();
    const bool about_key = (Fl::event_length() == 1 && (text[0] == '?' || text[0] == '/')) ||
                           (Fl::event_length() == 0 && Fl::event_key() == '/');
    if (!about_key)
        return 0;
    run_command(COMMAND_ABOUT);
    return 1;
}

// Commands from other programs, in the order they came. A menu that is open (a click on the bar
// queued during a run, say) holds FLTK's grab until its item is chosen; a command carried out
// meanwhile would run inside the menu's loop and lose that choice, so it waits for the grab.
std::deque<long> pending_commands;
bool command_running = false;     // a command from outside is being carried out

void run_pending_commands(void*)
{
    if (Fl::grab() != nullptr) {
        Fl::repeat_timeout(0.02, run_pending_commands);
        return;
    }
    if (pending_commands.empty())
        return;
    const long command = pending_commands.front();
    pending_commands.pop_front();
    command_running = true;
    run_command(command);   // About returns when its box is closed, Demo when its run is over
    command_running = false;
    if (!pending_commands.empty())
        Fl::add_timeout(0.0, run_pending_commands);
}

// Commands from other programs: a ClientMessage of type GLYPHON_COMMAND to the main window with
// the command number in its first long. Numbers other than 104, 105 and 132 do nothing.
int command_handler(void* event, void*)
{
    const XEvent* x = static_cast<const XEvent*>(event);
    if (x->type != ClientMessage || x->xclient.message_type != command_atom ||
        x->xclient.format != 32 || !main_fl_window->shown() ||
        x->xclient.window != fl_xid(main_fl_window))
        return 0;
    pending_commands.push_back(x->xclient.data.l[0]);
    if (!command_running && !Fl::has_timeout(run_pending_commands))
        Fl::add_timeout(0.0, run_pending_commands);
    return 1;
}

// ---- The outer frame ---------------------------------------------------------------------------

struct frame_extents {
    long left = 0, right = 0, top = 0, bottom = 0;   // what the window manager adds, in pixels
};

bool window_manager_running()
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False);
    const int status = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0,
                                          1, False, XA_WINDOW, &type, &format, &count, &after,
                                          &data);
    const bool running = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree(data);
    return running;
}

// The decorations as the window manager states them (_NET_FRAME_EXTENTS); false until it has.
bool read_frame_extents(Window xid, frame_extents* extents)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(fl_display, "_NET_FRAME_EXTENTS", False);
    const int status = XGetWindowProperty(fl_display, xid, property, 0, 4, False, XA_CARDINAL,
                                          &type, &format, &count, &after, &data);
    const bool found = status == Success && type == XA_CARDINAL && format == 32 && count == 4;
    if (found) {
        const long* values = reinterpret_cast<const long*>(data);
        *extents = frame_extents{values[0], values[1], values[2], values[3]};
    }
    if (data != nullptr)
        XFree(data);
    return found;
}

struct client_geometry {
    int x = 0, y = 0, width = 0, height = 0;   // client area on the screen
    bool operator==(const client_geometry&) const = default;
};

client_geometry current_geometry(Window xid)
{
    client_geometry g;
    Window root, child;
    int x, y;
    unsigned int width, height, border, depth;
    if (XGetGeometry(fl_display, xid, &root, &x, &y, &width, &height, &border, &depth)) {
        XTranslateCoordinates(fl_display, xid, root, 0, 0, &g.x, &g.y, &child);
        g.width = static_cast<int>(width);
        g.height = static_cast<int>(height);
    }
    return g;
}

// The window can be moved and closed, nothing else: no resizing, no minimising, no maximising.
// FLTK rewrites these hints whenever the size changes, so they are set again after each change.
void set_window_functions(Window xid)
{
    // Only the functions named are offered (MWM_FUNC_ALL, "all but these", is left out: not
    // every window manager reads it that way).
    constexpr long MWM_HINTS_FUNCTIONS = 1;
    constexpr long MWM_FUNC_MOVE = 4, MWM_FUNC_CLOSE = 32;
    long hints[5] = {MWM_HINTS_FUNCTIONS, MWM_FUNC_MOVE | MWM_FUNC_CLOSE, 0, 0, 0};
    const Atom property = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, xid, property, property, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
}

// Turns the event loop until `done` holds or `seconds` have passed.
template <typename Test>
bool wait_until(Test done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Fl::wait(0.02);
    }
    return true;
}

bool viewable(Window xid)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(fl_display, xid, &attributes) && attributes.map_state == IsViewable;
}

// A window manager that was still starting up when the window was mapped may never act on the
// request, and the window would stay off the screen. Ask again until it shows (a few seconds
// at most; a manager that handled the first request takes the repeat as a no-op).
void ensure_mapped(Window xid)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (wait_until([&] { return viewable(xid); }, 1.0))
            return;
        XMapWindow(fl_display, xid);
        XFlush(fl_display);
    }
}

void place_client(const client_geometry& want)
{
    main_fl_window->size_range(want.width, want.height, want.width, want.height);
    main_fl_window->resize(want.x, want.y, want.width, want.height);
    menu_bar->resize(0, 0, want.width, MENU_BAR_HEIGHT);
    set_window_functions(fl_xid(main_fl_window));
}

// Sizes and places the client area so that the outer frame, decorations included, is
// FRAME_WIDTH x FRAME_HEIGHT at (FRAME_LEFT, FRAME_TOP). The decorations are only known once
// the window manager has framed the window, so the window is shown first and then corrected;
// without a window manager the client area is the frame. The window has static gravity
// (FLTK sets it), so the manager places the client exactly where it is asked to.
void fit_frame()
{
    const Window xid = fl_xid(main_fl_window);
    frame_extents extents;
    const bool managed = window_manager_running();
    if (managed)
        wait_until([&] { return read_frame_extents(xid, &extents); }, 3.0);
    for (int round = 0; round < 3; ++round) {
        if (managed)
            read_frame_extents(xid, &extents);
        const client_geometry want{
            FRAME_LEFT + static_cast<int>(extents.left), FRAME_TOP + static_cast<int>(extents.top),
            FRAME_WIDTH - static_cast<int>(extents.left + extents.right),
            FRAME_HEIGHT - static_cast<int>(extents.top + extents.bottom)};
        if (current_geometry(xid) == want)
            break;
        place_client(want);
        wait_until([&] { return current_geometry(xid) == want; }, 1.0);
    }
}

void build_main_window()
{
    main_fl_window = new Fl_Window(FRAME_LEFT, FRAME_TOP, FRAME_WIDTH, FRAME_HEIGHT, "Glyphon");
    main_fl_window->xclass("Glyphon");
    // The background that the window system's erasing shows: the colour of a window's inside.
    main_fl_window->color(FL_BACKGROUND2_COLOR);
    menu_bar = new Fl_Menu_Bar(0, 0, FRAME_WIDTH, MENU_BAR_HEIGHT);
    menu_bar->menu(menu_items);
    main_fl_window->end();
    main_fl_window->callback(main_window_callback);
    main_fl_window->size_range(FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH, FRAME_HEIGHT);
    main_fl_window->icons(const_cast<const Fl_RGB_Image**>(program_icons()), PROGRAM_ICON_COUNT);
    drawing_window.window = main_fl_window;
    drawing_window.area_top = MENU_BAR_HEIGHT;
}

}  // namespace

int main(int argc, char** argv)
{
    // No options: anything on the command line gets the help (and status 2 unless it asked).
    if (argc > 1) {
        const bool asked = std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h";
        printf("Usage: glyphon\n"
               "The window of Glyphon, which recognises handprinted characters (0-9, A-Z, a-z) by\n"
               "elastic matching. \"Demo\" recognises the demo stream input/numeng.1 against the\n"
               "samples of data/numeng.pos, found in the working folder, else beside the program or\n"
               "under ../share/glyphon from its folder; \"About\" (Alt+/, Alt+?) tells what it is.\n"
               "Progress lines go to standard output; after a run, how many of the demo's\n"
               "characters were read right goes to standard error (from input/numeng.labels\n"
               "beside the stream).\n\n"
               "Options:\n  -h,--help   print this help and exit\n\n"
               "Exit status: 0; 1 without a display; 2 for a bad option.\n");
        return asked && fflush(stdout) == 0 ? 0 : 2;
    }
    // Progress lines show as the run goes, on a terminal or through a pipe.
    setvbuf(stdout, nullptr, _IONBF, 0);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = XDisplayName(nullptr);
        if (name == nullptr || name[0] == '\0')
            fprintf(stderr, "glyphon: no window: DISPLAY is not set\n");
        else
            fprintf(stderr, "glyphon: no window: cannot open the X display \"%s\"\n", name);
        return 1;
    }
    fl_open_display(display);
    command_atom = XInternAtom(fl_display, "GLYPHON_COMMAND", False);

    build_main_window();
    // FLTK maps the window as it creates it and writes its own function hints just before;
    // holding the server meanwhile lets ours replace them before the window manager reads them.
    XGrabServer(fl_display);
    main_fl_window->show();
    set_window_functions(fl_xid(main_fl_window));
    XUngrabServer(fl_display);
    XFlush(fl_display);
    ensure_mapped(fl_xid(main_fl_window));
    fit_frame();

    Fl::add_handler(shortcut_handler);
    Fl::add_system_handler(command_handler, nullptr);
    recognition.reset(new recogniser);
    recognition->after_rank = [](recogniser& run) {
        demo_answers.push_back({run.stream_index, {char_table[run.min_char[0]],
                                                   char_table[run.min_char[1]],
                                                   char_table[run.min_char[2]]}});
    };
    Fl::run();
    return exit_status;
}
