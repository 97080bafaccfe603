// glyphon-x-helper: small X jobs for the window tests, on the display in $DISPLAY.
//
//   send WINDOW NUMBER        a GLYPHON_COMMAND ClientMessage with NUMBER as its first long
//   close WINDOW              the WM_DELETE_WINDOW request that a window's close box sends
//   cover X Y W H MILLIS      a black window over the screen rectangle for MILLIS ms; it is
//                             left unmanaged, so it lands exactly there, then it is destroyed
//   probe                     maps a small window and waits up to 5 s for a window manager to
//                             take it over (WM_STATE): status 0 once one does, 1 otherwise
//
// WINDOW is an X window id, decimal or 0x hex. Exit status 0 on success, 2 on bad arguments,
// 1 when the display cannot be opened or the window does not show.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long number(const char* text)
{
    return strtol(text, nullptr, 0);
}

int send_client_message(Display* display, Window window, const char* type, long first)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

void sleep_ms(long milliseconds)
{
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

int cover(Display* display, int x, int y, int width, int height, long milliseconds)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, window);
    // Bounded wait for the window to show: 5 s in steps of 10 ms.
    bool shown = false;
    for (int step = 0; step < 500 && !shown; ++step) {
        XEvent event;
        while (XCheckWindowEvent(display, window, StructureNotifyMask | ExposureMask, &event))
            shown = shown || event.type == Expose;
        if (!shown)
            sleep_ms(10);
    }
    sleep_ms(milliseconds);
    XDestroyWindow(display, window);
    XSync(display, False);
    return shown ? 0 : 1;
}

// A window manager that has finished starting manages a newly mapped window: it sets WM_STATE.
int probe(Display* display)
{
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 10, 10,
                                              0, 0, BlackPixel(display, screen));
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    XMapWindow(display, window);
    bool managed = false;
    for (int step = 0; step < 500 && !managed; ++step) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, wm_state, 0, 2, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success)
            managed = type != None;
        if (data != nullptr)
            XFree(data);
        if (!managed)
            sleep_ms(10);
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    return managed ? 0 : 1;
}

int usage()
{
    fprintf(stderr, "usage: glyphon-x-helper send WINDOW NUMBER | close WINDOW | "
                    "cover X Y W H MILLIS | probe\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const bool send = strcmp(argv[1], "send") == 0 && argc == 4;
    const bool closing = strcmp(argv[1], "close") == 0 && argc == 3;
    const bool covering = strcmp(argv[1], "cover") == 0 && argc == 7;
    const bool probing = strcmp(argv[1], "probe") == 0 && argc == 2;
    if (!send && !closing && !covering && !probing)
        return usage();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "glyphon-x-helper: cannot open the display\n");
        return 1;
    }
    int status;
    if (send) {
        status = send_client_message(display, static_cast<Window>(number(argv[2])),
                                     "GLYPHON_COMMAND", number(argv[3]));
    } else if (closing) {
        const Window window = static_cast<Window>(number(argv[2]));
        status = send_client_message(
            display, window, "WM_PROTOCOLS",
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)));
    } else if (probing) {
        status = probe(display);
    } else {
        status = cover(display, static_cast<int>(number(argv[2])), static_cast<int>(number(argv[3])),
                       static_cast<int>(number(argv[4])), static_cast<int>(number(argv[5])),
                       number(argv[6]));
    }
    XCloseDisplay(display);
    return status;
}
