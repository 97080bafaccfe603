// glyphon-pad: the window. A square writing area takes one character stroke by stroke (mouse,
// pen tablet or touch screen: FLTK sees them all as a pointer that goes down, moves and comes
// up) and draws the ink as it comes. Pen up and a short pause (the Pause menu), or Enter or the
// button, ends the character; in Teach only Enter or Keep does. Reading shows the three best
// characters with their scores, the image read, its thinned input points and the best sample
// bent onto them, with a legend. Teaching asks for each character of a set in turn, round after
// round, keeps every finished drawing in the trajectory file at once and writes the personal
// sample file at the end of each round (or when it is stopped).
//
// What the pad knows and decides lives in its model library (pad/: the ink, the Teach round, the
// writer's folder and its files, the readings); the window's parts (window.h) show it and
// forward the pointer and the commands: views.cpp, commands.cpp, reading_thread.cpp and this
// file (the options, the messages, main).
//
// Start here: main() reads the options, builds and shows the window (build_window), loads the
// shipped samples, opens the writer's folder (its lock, the drawings and settings of earlier
// sessions; a file it cannot use is told of in a message box) and runs the event loop until the
// window closes.

// CLI11 before FLTK: X11's headers define Success and the like as macros.
#include "pad/cli_options.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>

#include "app/pad/window.h"
#include "app/window.h"
#include "platform/data_path.h"
#include "recognition/state.h"

namespace pad_window {

pad_options options;
pad_model model;
pad_settings settings;
double pause_seconds = 1.0;
record_set shipped;
std::string shipped_name;
std::string shipped_warning;
decision_params shipped_params;
bool shipped_has_params = false;
set_choice choice = SHIPPED_SAMPLES;
reading_result last;

// A line on standard output, where scripts and the tests follow the pad. A write that fails
// (a full disk, a closed pipe) is told once on standard error; the pad goes on.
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

void load_shipped_params()
{
    std::string problem;
    const std::optional<decision_params> params = params_beside(shipped_name, problem);
    shipped_has_params = params.has_value();
    if (params)
        shipped_params = *params;
    else if (!problem.empty())
        tell(problem + "; reading without it.");
}


namespace {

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

}  // namespace

}  // namespace pad_window

using namespace pad_window;

int main(int argc, char** argv)
{
    CLI::App app{"glyphon-pad: write characters, have them read, teach your own samples"};
    add_pad_options(app, options, "data/numeng-all.pos", "$XDG_DATA_HOME/glyphon-pad");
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
        options.folder = default_pad_folder();
    std::string error;
    if (options.samples.empty()) {
        options.samples = data_path("data/numeng-all.pos");
        if (!std::filesystem::exists(options.samples))
            options.samples = data_path("data/numeng-multi.pos");
    }
    if (load_sample_set(options.samples, shipped, error, &shipped_warning)) {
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
    choose_samples_at_start();
    // A file cut short says so, and which blocks read.
    if (!shipped_warning.empty()) {
        set_status(shipped_warning + ".");
        print_line("samples warning: %s\n", shipped_warning.c_str());
    }
    show_prompt();
    show_result();
    print_line("ready area %d %d %d image %d %d pause %g samples %s folder %s\n", AREA_LEFT,
               AREA_TOP, AREA_SIDE, IMAGE_LEFT, IMAGE_TOP, pause_seconds, CHOICE_NAMES[choice],
               options.folder.c_str());
    if (!first_set.empty())
        begin_teaching(first_set, options.rounds);
    Fl::lock();   // readings come back from their thread through Fl::awake
    Fl::run();
    join_reading_thread();
    return 0;
}