// glyphon-pad's commands: the menus, the buttons and the keys, each handed to the pad's model
// (pad/teach.h) and its news shown; the sample choice and the settings.
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/pad/window.h"
#include "app/window.h"
#include "pad/presenter.h"
#include "recognition/state.h"

namespace pad_window {

void stop_command(Fl_Widget*, void*);
void samples_command(Fl_Widget*, void*);
void pause_command(Fl_Widget*, void*);

void open_command(Fl_Widget*, void*);
void save_command(Fl_Widget*, void*);
void quit_command(Fl_Widget*, void*);
void teach_all_command(Fl_Widget*, void*);
void teach_set_command(Fl_Widget*, void*);
void about_command(Fl_Widget*, void*);

void pause_over(void*)
{
    finish_character();
}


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


// Shows what a command of the model did: its lines on standard output, its problems in message
// boxes, its status line, and the samples it made.
void show_news(const pad_news& news)
{
    for (const std::string& line : news.printed)
        print_line("%s\n", line.c_str());
    if (news.clear_result && (last.read || !last.image.empty()))
        clear_result();
    std::string status = news.status;
    if (news.teaching_ended && news.samples_changed) {
        // Teaching adds: the writer's drawings read together with the shipped samples, however
        // few characters were taught (the shipped ones know the others). Reading with the
        // writer's alone is the Samples menu's choice.
        model.set_shipped(shipped);
        for (const std::string& problem : model.write_mixed().problems)
            tell(problem);
        choice = choice_after_teaching(shipped.blocks());
        tick_samples_item(choice);
        refresh_samples();
        save_settings();
        status = with_reading_samples(status, samples_description());
    } else if (news.samples_changed) {
        if (choice == MINE_AND_SHIPPED)
            for (const std::string& problem : model.write_mixed().problems)
                tell(problem);
        refresh_samples();
    }
    if (!status.empty())
        set_status(status);
    for (const std::string& problem : news.problems)
        tell(problem);
    show_prompt();
    show_info();
}


void begin_teaching(const std::string& set, int rounds)
{
    Fl::remove_timeout(pause_over);
    model.set_shipped(shipped);
    show_news(model.begin(set, rounds));
    redraw_area();
}

void finish_character()
{
    Fl::remove_timeout(pause_over);
    model.set_shipped(shipped);
    const pad_news news = model.finish();
    show_news(news);
    redraw_area();
    if (news.read_now)
        read_strokes();
}

void undo_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    show_news(model.undo());
    redraw_area();
}

void clear_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    show_news(model.clear());
    redraw_area();
}

void done_command(Fl_Widget*, void*)
{
    finish_character();
}

void previous_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    show_news(model.previous());
    redraw_area();
}

void next_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    model.set_shipped(shipped);
    show_news(model.next());
    redraw_area();
}

void stop_command(Fl_Widget*, void*)
{
    Fl::remove_timeout(pause_over);
    model.set_shipped(shipped);
    show_news(model.stop());
    redraw_area();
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
    std::string error, warning;
    if (!load_sample_set(chooser.filename(), set, error, &warning)) {
        tell(error);
        return;
    }
    // A reading under way keeps the samples and parameters it was given.
    shipped = set;
    shipped_name = chooser.filename();
    shipped_warning = warning;
    load_shipped_params();
    model.set_shipped(shipped);
    choice = SHIPPED_SAMPLES;
    tick_samples_item(SHIPPED_SAMPLES);
    refresh_samples();
    set_status(warning.empty() ? "Reading with " + shipped_name + "." : warning + ".");
    if (!warning.empty())
        print_line("samples warning: %s\n", warning.c_str());
    show_result();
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
        // The file of both for other programs (glyphon-batch); the pad reads its own copies.
        model.set_shipped(shipped);
        for (const std::string& problem : model.write_mixed().problems)
            tell(problem);
    }
    choice = wanted;
    refresh_samples();
    save_settings();
    set_status("Reading with " + samples_description() + ".");
    show_result();
}

void choose_samples_at_start()
{
    choice = choice_at_start(settings.samples, model.mine().blocks(), shipped.blocks());
    tick_samples_item(choice);
    refresh_samples();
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
    {"My samples alone     ", FL_CTRL + '2', samples_command, reinterpret_cast<void*>(MY_SAMPLES), FL_MENU_RADIO, 0, 0, 0, 0},
    {"Mine with the shipped ones     ", FL_CTRL + '3', samples_command, reinterpret_cast<void*>(MINE_AND_SHIPPED), FL_MENU_RADIO, 0, 0, 0, 0},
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

}  // namespace pad_window
