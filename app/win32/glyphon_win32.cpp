// glyphon.exe: the Windows program. One fixed window of 800 x 600 at (100, 50) titled
// "Glyphon", with "Demo" and "About" on its menu bar. "Demo" clears the window and performs a
// whole recognition run inside the command, on this thread, while the message loop stands
// still: input given meanwhile waits in the queue and nothing is repainted. The window paints
// nothing of its own; what the system erases, it erases with the class background.
//
// Start here: WinMain loads the strings, registers the class (register_main_class), creates the
// window (create_main_window) and turns the message loop; main_wnd_proc carries out the
// commands; about_dlg_proc runs the About box. The resources are in glyphon.rc.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/win32/resource.h"
#include "display/display.h"
#include "platform/data_path.h"
#include "platform/draw.h"
#include "platform/window_win32.h"
#include "recognition/driver.h"
#include "recognition/state.h"

namespace {

constexpr int TEXT_BUFFER = 100;   // bytes of a string loaded from the string table

HINSTANCE app_instance = nullptr;  // saved by create_main_window; the About box comes from it
char window_title[TEXT_BUFFER];    // string 103
char window_class[TEXT_BUFFER];    // string 109: the name the window class is registered under
platform_window run_window;        // the window a run draws on (platform/window_win32.h)
// The recognition state of every run: one for the program's life, so that the display's slot
// counters go on from one run into the next.
std::unique_ptr<recogniser> recognition;
int quit_status = 0;               // what WinMain returns once the window is gone: -1 after a failed run

// The About box: the dialog manager puts the focus on OK; OK, Enter, Esc and the close box end it.
INT_PTR CALLBACK about_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

// "Demo": the whole window is cleared to bg_color through a context of its own, released before
// the run begins; the run returns when the image stream is exhausted.
void demo_command(HWND window)
{
    run_window.window = window;
    platform_dc* dc = platform_acquire(&run_window);
    platform_fill(dc, &client_rect, bg_color);
    platform_release(&run_window, dc);
    if (run_recognition(*recognition, &run_window, data_path("data/numeng.pos").c_str(), 62,
                        data_path("input/numeng.1").c_str(), 120, 120, "out", 4) == 0)
        return;
    // The run cannot go on: its one line on standard output (seen where it is redirected) and in
    // a message box (a program started from Explorer has no standard output), then the message
    // loop ends and WinMain returns -1.
    fputs(recognition->error.c_str(), stdout);
    fflush(stdout);
    std::string text = recognition->error;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    MessageBoxA(window, text.c_str(), window_title, MB_OK | MB_ICONERROR);
    quit_status = -1;
    DestroyWindow(window);
}

LRESULT CALLBACK main_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDM_ABOUT:
            DialogBoxParamA(app_instance, MAKEINTRESOURCEA(IDD_ABOUTBOX), window, about_dlg_proc, 0);
            return 0;
        case IDM_EXIT:
            DestroyWindow(window);
            return 0;
        case IDM_DEMO:
            demo_command(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wparam, lparam);
        }
    case WM_DESTROY:
        PostQuitMessage(quit_status);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

ATOM register_main_class(HINSTANCE instance)
{
    WNDCLASSEXA wcex;
    wcex.cbSize = sizeof wcex;
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = main_wnd_proc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = instance;
    wcex.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_GLYPHON));
    wcex.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wcex.lpszMenuName = MAKEINTRESOURCEA(IDC_GLYPHON);
    wcex.lpszClassName = window_class;
    wcex.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SMALL));
    return RegisterClassExA(&wcex);
}

// A title bar with the system menu and its close box, a fixed border, no sizing, minimising or
// maximising; the class's menu is the menu bar.
bool create_main_window(HINSTANCE instance, int show_command)
{
    app_instance = instance;
    HWND window = CreateWindowExA(0, window_class, window_title, WS_CAPTION | WS_SYSMENU, 100, 50,
                                  800, 600, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return false;
    ShowWindow(window, show_command);
    UpdateWindow(window);
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command)
{
    LoadStringA(instance, IDS_APP_TITLE, window_title, TEXT_BUFFER);
    LoadStringA(instance, IDS_WINDOW_CLASS, window_class, TEXT_BUFFER);
    register_main_class(instance);
    if (!create_main_window(instance, show_command))
        return 0;
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDC_GLYPHON));

    recognition.reset(new recogniser);
    MSG msg;
    // GetMessage gives -1 when it fails (a bad argument): the loop ends there too, with -1.
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        if (TranslateAcceleratorA(msg.hwnd, accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (got < 0)
        return -1;
    return static_cast<int>(msg.wParam);
}
