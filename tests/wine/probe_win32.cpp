// glyphon-probe.exe: what the Wine tests ask of the running window program, from another Win32
// program, as a user's tools would.
//
//   glyphon-probe command N   posts WM_COMMAND N to the main window (FindWindow + PostMessage)
//   glyphon-probe window      prints "window L T R B", "client X Y W H" (client area on the
//                             screen), "title TEXT", "style HEX" of the main window
//   glyphon-probe about       prints "about L T R B" when the About box is open, and
//                             "ok L T R B", its OK button; nothing when it is not open
//   glyphon-probe erase       RedrawWindow(INVALIDATE | ERASE) on the main window
//   glyphon-probe enabled     prints "enabled 1" or "enabled 0" for the main window
//   glyphon-probe glyphs TEXT prints "glyph C W H ROWS" for every byte C of TEXT as TextOutA
//                             draws it in the System font of a fresh context (through
//                             platform/text_raster_win32.cpp): W x H pixels,
//                             ROWS one string of H rows of W digits, 1 = ink, rows joined by "/"
//   glyphon-probe --pad ...   the same of glyphon-pad.exe's window (class "GlyphonPad")
//   glyphon-probe message     prints "message TEXT" of an open message box of the pad
//                             ("Glyphon Pad: message") and closes it with OK; nothing when none
// Exit status 0, or 1 when the window is not there.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_raster.h"

// Every byte of `text` drawn alone by TextOutA, as the batch program's pictures draw texts.
static void print_glyphs(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        text_bitmap cell;
        text_raster(p, 1, &cell);
        printf("glyph %c %d %d ", *p, cell.width, cell.height);
        for (int r = 0; r < cell.height; ++r) {
            for (int c = 0; c < cell.width; ++c)
                putchar(cell.ink[static_cast<size_t>(r) * cell.width + c] != 0 ? '1' : '0');
            putchar(r + 1 < cell.height ? '/' : '\n');
        }
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (strcmp(argv[1], "glyphs") == 0 && argc == 3) {
        print_glyphs(argv[2]);
        return 0;
    }
    if (strcmp(argv[1], "message") == 0) {
        HWND box = FindWindowA(MAKEINTATOM(32770), "Glyphon Pad: message");
        char text[1024] = "";
        if (box != nullptr && IsWindowVisible(box)) {
            GetDlgItemTextA(box, 0xffff, text, sizeof text);   // the message box's text
            printf("message %s\n", text);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        fflush(stdout);
        return 0;
    }
    const bool pad = strcmp(argv[1], "--pad") == 0;
    if (pad) {
        --argc;
        ++argv;
        if (argc < 2)
            return 2;
    }
    HWND window = pad ? FindWindowA("GlyphonPad", "Glyphon Pad") : FindWindowA("Glyphon", "Glyphon");
    const char* what = argv[1];
    if (strcmp(what, "about") == 0) {
        HWND about = FindWindowA(MAKEINTATOM(32770), "About");
        RECT r;
        if (about != nullptr && IsWindowVisible(about) && GetWindowRect(about, &r)) {
            printf("about %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
            if (GetWindowRect(GetDlgItem(about, IDOK), &r))
                printf("ok %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        }
        return 0;
    }
    if (window == nullptr)
        return 1;
    if (strcmp(what, "command") == 0 && argc == 3) {
        PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(strtoul(argv[2], nullptr, 10)), 0);
    } else if (strcmp(what, "window") == 0) {
        RECT r, c;
        GetWindowRect(window, &r);
        GetClientRect(window, &c);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        char title[256] = "";
        GetWindowTextA(window, title, sizeof title);
        printf("window %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        printf("client %ld %ld %ld %ld\n", origin.x, origin.y, c.right - c.left, c.bottom - c.top);
        printf("title %s\n", title);
        printf("style %lx\n", static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)));
    } else if (strcmp(what, "erase") == 0) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    } else if (strcmp(what, "enabled") == 0) {
        printf("enabled %d\n", IsWindowEnabled(window) ? 1 : 0);
    } else {
        return 2;
    }
    fflush(stdout);
    return 0;
}
