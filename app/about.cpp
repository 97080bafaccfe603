// The About box: the icon on the left, the program's name and version and two lines about it
// to the right, and the "OK" button at the right edge. OK, Enter, Esc and the close box end it.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>

#include "app/window.h"

namespace {

// The box is laid out on the grid of a small dialog (215 x 55 units); one unit is 7/4 pixels
// across and 2 pixels down, about a quarter of a character's width and an eighth of its height.
int across(int units)
{
    return units * 7 / 4;
}

int down(int units)
{
    return units * 2;
}

Fl_Window* about_box = nullptr;
const char* about_name = "Glyphon\nVersion  1.0";                        // name and version
const char* about_lines = "Reads handprinted characters\nby elastic matching.";  // two lines

void end_about(Fl_Widget*, void*)
{
    about_box->hide();
}

void build_about_box()
{
    about_box = new Fl_Window(across(215), down(55), "About");
    // The icon is drawn as a 20 x 20 unit picture; the 32-pixel image fits it.
    auto* icon = new Fl_Box(across(14), down(9), across(20), down(20));
    icon->box(FL_NO_BOX);
    icon->image(const_cast<Fl_RGB_Image*>(program_icons()[1]));
    auto* name = new Fl_Box(across(49), down(10), across(146), down(16), about_name);
    name->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    name->labelsize(13);
    auto* about = new Fl_Box(across(48), down(28), across(119), down(19), about_lines);
    about->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    about->labelsize(12);
    auto* ok = new Fl_Return_Button(across(175), down(11), across(30), down(11), "OK");
    ok->labelsize(12);
    ok->callback(end_about);
    about_box->end();
    // Esc and the close box call the window's callback: the same end as OK.
    about_box->callback(end_about);
    about_box->set_modal();
}

}  // namespace

void set_about_text(const char* name, const char* lines)
{
    about_name = name;
    about_lines = lines;
}

void show_about_box()
{
    if (about_box == nullptr)
        build_about_box();
    if (about_box->shown())
        return;
    Fl_Window* main = Fl::first_window();
    if (main != nullptr)
        about_box->position(main->x() + across(22), main->y() + down(17));
    about_box->show();
    while (about_box->shown())
        Fl::wait();
}

void close_about_box()
{
    if (about_box != nullptr)
        about_box->hide();
}
