// The program's icon as FLTK images, made once from the pixels of app/icons/icon_pixels.h.
#include <FL/Fl_Image.H>

#include "app/icons/icon_pixels.h"
#include "app/window.h"

const Fl_RGB_Image* const* program_icons()
{
    static const Fl_RGB_Image icon_16(icon_16_rgba, 16, 16, 4);
    static const Fl_RGB_Image icon_32(icon_32_rgba, 32, 32, 4);
    static const Fl_RGB_Image icon_48(icon_48_rgba, 48, 48, 4);
    static const Fl_RGB_Image* const icons[PROGRAM_ICON_COUNT] = {&icon_16, &icon_32, &icon_48};
    return icons;
}
