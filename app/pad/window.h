// glyphon-pad's window, shared by its parts: the views (views.cpp: the writing area, the image
// read, the matching, the labels), the commands and menus (commands.cpp), the reading thread
// (reading_thread.cpp) and main (pad.cpp). What the pad knows and decides is its model
// (pad/teach.h, pad/reading.h); these files show it and forward the pointer and the commands.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>

#include <memory>
#include <string>

#include "pad/choice.h"
#include "pad/options.h"
#include "pad/reading.h"
#include "pad/teach.h"
#include "recognition/image_stream.h"

namespace pad_window {

// ---- Layout (client-area pixels) -------------------------------------------------------------
constexpr int WINDOW_WIDTH = 800;
constexpr int WINDOW_HEIGHT = 560;
constexpr int BAR_HEIGHT = 25;
constexpr int AREA_LEFT = 10, AREA_TOP = BAR_HEIGHT + 10, AREA_SIDE = 400;  // writing area
constexpr int RIGHT = AREA_LEFT + AREA_SIDE + 15;                          // right column
constexpr int RIGHT_WIDTH = WINDOW_WIDTH - RIGHT - 10;
constexpr int IMAGE_LEFT = RIGHT, IMAGE_TOP = AREA_TOP + 146;               // image read, 1:1
constexpr int MATCH_LEFT = RIGHT + IMAGE_SIDE + 10, MATCH_TOP = IMAGE_TOP;   // matching, 2:1
constexpr int MATCH_SCALE = 2;
constexpr double INK_WIDTH = 4;   // pixels of the ink on the writing area
constexpr int LEGEND_TOP = MATCH_TOP + IMAGE_SIDE * MATCH_SCALE + 8;     // what the colours are
constexpr int BUTTONS_TOP = AREA_TOP + AREA_SIDE + 10;

// ---- Options ---------------------------------------------------------------------------------
extern pad_options options;

// ---- What the pad holds ----------------------------------------------------------------------
// set_choice: pad/choice.h

extern pad_model model;               // the ink, the Teach round, the writer's folder
extern pad_settings settings;         // the pause and the sample choice, kept in the folder
extern double pause_seconds;          // seconds after pen up that end a character outside Teach
extern record_set shipped;            // the shipped sample file (empty when it cannot be read)
extern std::string shipped_name;      // its path
extern std::string shipped_warning;   // why only some of its blocks are read, or empty
// The decision of the shipped file (FILE.params beside FILE.pos: the vote, the shortlist, the
// weight of the writer's own drawings and the case rule), when it has one. Changed by Open on
// the window's thread only; a reading takes a copy.
extern decision_params shipped_params;
extern bool shipped_has_params;
extern set_choice choice;
extern reading_result last;           // the last reading

// ---- Widgets ---------------------------------------------------------------------------------
extern Fl_Double_Window* window;
extern Fl_Menu_Bar* menu_bar;

// ---- pad.cpp ----------------------------------------------------------------------------------
// A line on standard output, where scripts and the tests follow the pad.
void print_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One clear line for the user: in a message box, and on standard error.
void tell(const std::string& line);
// Reads the shipped file's .params, when it has one.
void load_shipped_params();

// ---- views.cpp --------------------------------------------------------------------------------
void build_window();
void set_status(const std::string& text);
void show_info();                  // which samples read, the time of the last reading
void show_result();                // the three best, their numbers, the heading, the legend
void clear_result();
void show_prompt();
void redraw_area();
void image_views_redraw();
void no_maximise_button();
int pen_motion(void* event, void*);
// The label of box set to text, wrapped into at most lines lines and shortened to fit the box
// as its font measures it; the text is kept in storage, which the box points at.
void set_fitted_label(Fl_Box* box, std::string& storage, const std::string& text, size_t lines);

// ---- commands.cpp -----------------------------------------------------------------------------
extern Fl_Menu_Item menu_items[];
void window_callback(Fl_Widget*, void*);
void undo_command(Fl_Widget*, void*);
void clear_command(Fl_Widget*, void*);
void done_command(Fl_Widget*, void*);
void previous_command(Fl_Widget*, void*);
void next_command(Fl_Widget*, void*);
void finish_character();
void pause_over(void*);
void begin_teaching(const std::string& set, int rounds);
int page_keys(int event);
void tick_samples_item(set_choice which);
void tick_pause_item();
void enable_teach_items();   // Previous, Next and Stop in Teach only
// The sample choice at the start, from the settings.
void choose_samples_at_start();

// ---- reading_thread.cpp -----------------------------------------------------------------------
// The samples of the current choice as a reading takes them, made anew when the choice, the
// shipped file or the writer's samples change.
void refresh_samples();
const reading_samples* active_samples();
// How the status line names the samples that read ("yours and numeng-all.pos, 25 + 1 blocks").
std::string samples_description();
void read_strokes();               // the ink, on the reading thread
void join_reading_thread();

}  // namespace pad_window
