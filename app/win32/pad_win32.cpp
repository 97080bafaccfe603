// glyphon-pad.exe: the writing pad as a native Win32 program, over the same model as the Linux
// pad (the ink, the Teach round, the writer's folder and its files, the reading request: pad/).
//
// A square writing area takes one character stroke by stroke: a pen or a finger through the
// pointer messages (WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP, where Windows has them), a
// mouse through the mouse messages. Pen up and a short pause (the Pause menu), Enter or the
// Read button end the character; in Teach only Enter or Keep does. A reading runs on a thread
// of its own over every core and comes back as a message (WM_READING_DONE), so that the window
// stays live. The window shows the three best characters with their scores, the image read,
// its thinned input points and the best sample bent onto them, with a legend.
//
// Sizes are logical pixels of a 96-dpi screen, scaled by the window's DPI (the program is
// per-monitor DPI aware); the ink is kept in logical pixels, so a drawing reads the same at any
// scaling. Every text is measured with the font it is drawn in (GetTextExtentPoint32W) and
// wrapped or shortened to its box.
//
// Start here: main() reads the options, creates the window (create_pad_window), loads the
// shipped samples, opens the writer's folder and turns the message loop; pad_wnd_proc carries
// out the pointer, the commands and the readings; paint() draws everything but the buttons.
#include <windows.h>
#include <commdlg.h>
#include <windowsx.h>

#include "pad/cli_options.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/win32/pad_resource.h"
#include "pad/choice.h"
#include "pad/folder.h"
#include "pad/options.h"
#include "pad/pad.h"
#include "pad/presenter.h"
#include "pad/reading.h"
#include "pad/settings.h"
#include "pad/teach.h"
#include "pad/text_fit.h"
#include "platform/data_path.h"
#include "platform/files.h"
#include "platform/files_win32.h"
#include "recognition/state.h"

// Pointer messages and their helpers, for headers that predate them (Windows 8 and later).
#ifndef WM_POINTERUPDATE
#define WM_POINTERUPDATE 0x0245
#define WM_POINTERDOWN 0x0246
#define WM_POINTERUP 0x0247
#endif
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

// ---- Layout (logical pixels of the client area) ----------------------------------------------
constexpr int CLIENT_WIDTH = 800, CLIENT_HEIGHT = 560;
constexpr int AREA_LEFT = 10, AREA_TOP = 10, AREA_SIDE = 400;               // writing area
constexpr int RIGHT = AREA_LEFT + AREA_SIDE + 15, RIGHT_WIDTH = CLIENT_WIDTH - RIGHT - 10;
constexpr int HEADING_TOP = AREA_TOP, HEADING_HEIGHT = 18;
constexpr int PLACE_TOP = HEADING_TOP + HEADING_HEIGHT + 2, PLACE_WIDTH = 110, PLACE_HEIGHT = 64;
constexpr int SCORE_TOP = PLACE_TOP + PLACE_HEIGHT + 2, SCORE_HEIGHT = 16;
constexpr int NOTE_TOP = SCORE_TOP + SCORE_HEIGHT, NOTE_HEIGHT = 28;        // what the numbers mean
constexpr int IMAGE_LEFT = RIGHT, IMAGE_TOP = AREA_TOP + 152;               // image read, 1:1
constexpr int MATCH_LEFT = RIGHT + IMAGE_SIDE + 10, MATCH_TOP = IMAGE_TOP;   // matching, 2:1
constexpr int MATCH_SCALE = 2, MATCH_SIDE = IMAGE_SIDE * MATCH_SCALE;
constexpr int LEGEND_TOP = MATCH_TOP + MATCH_SIDE + 8, LEGEND_HEIGHT = 18;
constexpr int INFO_TOP = LEGEND_TOP + 2 * LEGEND_HEIGHT + 2, INFO_HEIGHT = 34;   // two lines
constexpr int BUTTONS_TOP = AREA_TOP + AREA_SIDE + 10, BUTTON_HEIGHT = 28;
constexpr int PROMPT_TOP = BUTTONS_TOP + BUTTON_HEIGHT + 7, PROMPT_HEIGHT = 30;
constexpr int STATUS_TOP = PROMPT_TOP + PROMPT_HEIGHT + 6, STATUS_HEIGHT = CLIENT_HEIGHT - STATUS_TOP - 4;
constexpr double INK_WIDTH = 4;

// The buttons under the writing area: their commands, places and labels.
struct button_place {
    int command;
    int left, width;
    const wchar_t* label;
};
constexpr button_place BUTTONS[] = {
    {IDM_UNDO, AREA_LEFT, 70, L"Undo"},
    {IDM_CLEAR, AREA_LEFT + 75, 70, L"Clear"},
    {IDM_PREVIOUS, AREA_LEFT + 175, 70, L"< Prev"},
    {IDM_NEXT, AREA_LEFT + 250, 70, L"Next >"},
    {IDM_DONE, AREA_LEFT + AREA_SIDE - 70, 70, L"Read"},
};

constexpr UINT WM_READING_DONE = WM_APP + 1;
constexpr UINT_PTR PAUSE_TIMER = 1;
const wchar_t* const WINDOW_CLASS = L"GlyphonPad";
const wchar_t* const WINDOW_TITLE = L"Glyphon Pad";

const COLORREF INPUT_RED = RGB(220, 30, 30);
const COLORREF SAMPLE_BLUE = RGB(30, 70, 230);
const COLORREF KEPT_INK = RGB(150, 150, 150);     // a kept drawing shown in Teach
const COLORREF FAINT_INK = RGB(225, 225, 225);    // the image under the matching view
const COLORREF BASE_LINE = RGB(225, 225, 235);

// ---- Options ---------------------------------------------------------------------------------
// The pad's options (pad/options.h) and the Windows pad's own, for the tests.
struct win32_pad_options : pad_options {
    bool print_fit = false;   // --print-fit: every text's measured width against its box
    bool print_ink = false;   // --print-ink: the strokes of every reading, before its "read" line
};
win32_pad_options options;

// ---- What the pad holds ----------------------------------------------------------------------
constexpr double PAUSES[] = {0, 0.5, 1, 2, 3};

pad_model model;               // the ink, the Teach round, the writer's folder
pad_settings settings;         // the pause and the sample choice, kept in the folder
double pause_seconds = 1.0;    // seconds after pen up that end a character outside Teach; 0: never
record_set shipped;            // the shipped sample file (empty when it cannot be read)
std::string shipped_name;      // its path
std::string shipped_warning;   // why only some of its blocks are read, or empty
decision_params shipped_params;   // the decision of the shipped file (FILE.params beside it)
bool shipped_has_params = false;
set_choice choice = SHIPPED_SAMPLES;
reading_result last;           // the last reading

// ---- The window ------------------------------------------------------------------------------
HINSTANCE instance = nullptr;
HWND window = nullptr;
HWND buttons[std::size(BUTTONS)] = {};
UINT dpi = 96;                 // of the window's monitor
double scale = 1.0;            // dpi / 96

enum font_kind { UI_FONT, SMALL_FONT, NOTE_FONT, PROMPT_FONT, FIRST_FONT, PLACE_FONT, FONT_KINDS };
constexpr int FONT_PIXELS[FONT_KINDS] = {13, 12, 11, 18, 56, 40};
constexpr bool FONT_BOLD[FONT_KINDS] = {false, false, false, false, true, true};
HFONT fonts[FONT_KINDS] = {};

std::string prompt_text, status_text;
bool pen_from_pointer = false;    // the stroke being drawn comes from WM_POINTER* (pen, touch)
bool mouse_down = false;          // the stroke being drawn comes from the mouse

// The reading on its own thread.
std::thread reading_thread;
bool reading_running = false;
bool reading_again = false;       // asked for while one ran
reading_result thread_result;     // written by the thread, read after it is joined

int px(double logical)
{
    return static_cast<int>(std::lround(logical * scale));
}

std::wstring wide(const std::string& text)
{
    return wide_path(text);
}

// A line on standard output, where scripts and the tests follow the pad. A write that fails is
// told once on standard error; the pad goes on.
void print_line(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void print_line(const char* format, ...)
{
    static bool told = false;
    va_list list;
    va_start(list, format);
    const bool written = vprintf(format, list) >= 0 && fflush(stdout) == 0;
    va_end(list);
    if (!written && !told) {
        told = true;
        fprintf(stderr, "glyphon-pad: cannot write to standard output\n");
    }
}

// One clear line for the user: in a message box, and on standard error.
void tell(const std::string& line)
{
    fprintf(stderr, "glyphon-pad: %s\n", line.c_str());
    MessageBoxW(window, wide(line).c_str(), L"Glyphon Pad: message", MB_OK | MB_ICONWARNING);
}

void invalidate()
{
    if (window != nullptr)
        InvalidateRect(window, nullptr, FALSE);
}

void set_status(const std::string& text)
{
    status_text = text;
    invalidate();
}

// ---- Fonts and texts -------------------------------------------------------------------------

void make_fonts()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    std::wstring face = L"Segoe UI";
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        face = metrics.lfMessageFont.lfFaceName;
    for (int k = 0; k < FONT_KINDS; ++k) {
        if (fonts[k] != nullptr)
            DeleteObject(fonts[k]);
        fonts[k] = CreateFontW(-px(FONT_PIXELS[k]), 0, 0, 0, FONT_BOLD[k] ? FW_BOLD : FW_NORMAL, FALSE,
                               FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               CLEARTYPE_QUALITY, DEFAULT_PITCH, face.c_str());
    }
}

int text_width(HDC dc, const std::wstring& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// What --print-fit has printed of each text, so that a text is printed again only when it or
// its box changed.
std::map<std::string, std::string> fit_printed;

// Draws text in the box (logical pixels) with the font: wrapped at spaces into as many lines as
// the box holds, a word or the rest that does not fit shortened with "...".
void draw_text(HDC dc, const char* name, const std::string& text, int left, int top, int width,
               int height, font_kind font, COLORREF colour, bool centred = false)
{
    SelectObject(dc, fonts[font]);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int line_height = metrics.tmHeight;
    const int box_width = px(width), box_height = px(height);
    const size_t max_lines = static_cast<size_t>(std::max(1, box_height / std::max(1, line_height)));
    const std::vector<std::string> lines = fit_lines(
        text, box_width, max_lines, [dc](const std::string& s) { return text_width(dc, wide(s)); });
    int widest = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::wstring line = wide(lines[k]);
        const int w = text_width(dc, line);
        widest = std::max(widest, w);
        const int x = px(left) + (centred ? (box_width - w) / 2 : 0);
        TextOutW(dc, x, px(top) + static_cast<int>(k) * line_height, line.c_str(), static_cast<int>(line.size()));
    }
    if (options.print_fit) {
        char head[200];
        snprintf(head, sizeof head, "fit %s width %d box %d height %d box %d lines %zu dpi %u text ",
                 name, widest, box_width, static_cast<int>(lines.size()) * line_height, box_height,
                 lines.size(), dpi);
        std::string line = head;
        for (size_t k = 0; k < lines.size(); ++k)
            line += (k == 0 ? "" : " / ") + lines[k];
        std::string& printed = fit_printed[name];
        if (printed != line) {
            printed = line;
            print_line("%s\n", line.c_str());
        }
    }
}

// ---- Samples and the reading's set-up --------------------------------------------------------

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

std::shared_ptr<const reading_samples> current;   // of the choice; null: none to read with

std::string file_name(const std::string& path)
{
    return utf8_path(std::filesystem::path(wide(path)).filename().wstring());
}

// The samples of the choice (pad/choice.h), made once for every reading with them until the
// choice or the writer's samples change.
void refresh_samples()
{
    current = samples_of_choice(choice, shipped, file_name(shipped_name), model.mine(), model.drawings());
}

int32_t active_blocks()
{
    return readable_blocks(current.get());
}

std::string samples_description()
{
    return ::samples_description(choice, current.get());
}

// The vote the next reading takes: the shipped file's, unless the writer's samples read alone.
int vote_of_choice()
{
    return choice == MY_SAMPLES || !shipped_has_params ? 1 : shipped_params.vote;
}

// ---- Menus -----------------------------------------------------------------------------------

void tick_samples_item()
{
    CheckMenuRadioItem(GetMenu(window), IDM_SHIPPED, IDM_BOTH, IDM_SHIPPED + choice, MF_BYCOMMAND);
}

void tick_pause_item()
{
    const HMENU menu = GetMenu(window);
    for (size_t k = 0; k < std::size(PAUSES); ++k)
        CheckMenuItem(menu, IDM_PAUSE_0 + static_cast<UINT>(k),
                      MF_BYCOMMAND | (PAUSES[k] == pause_seconds ? MF_CHECKED : MF_UNCHECKED));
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

// Previous, Next and Stop act in Teach only, and look it; the last button reads or keeps.
void show_prompt()
{
    const bool teaching = model.teaching();
    if (!teaching) {
        prompt_text = "Write a character.";
    } else {
        char line[120];
        snprintf(line, sizeof line, "Write  %c     (%zu of %zu, round %zu)", model.asked(),
                 model.position() + 1, model.set_size(), model.round() + 1);
        prompt_text = line;
    }
    const HMENU menu = GetMenu(window);
    for (int command : {IDM_PREVIOUS, IDM_NEXT, IDM_STOP})
        EnableMenuItem(menu, command, MF_BYCOMMAND | (teaching ? MF_ENABLED : MF_GRAYED));
    EnableWindow(buttons[2], teaching);
    EnableWindow(buttons[3], teaching);
    SetWindowTextW(buttons[4], teaching ? L"Keep" : L"Read");
    invalidate();
}

void clear_result()
{
    last = reading_result{};
    invalidate();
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
        // few characters were taught. Reading with the writer's alone is the Samples menu's.
        model.set_shipped(shipped);
        for (const std::string& problem : model.write_mixed().problems)
            tell(problem);
        choice = choice_after_teaching(shipped.blocks());
        tick_samples_item();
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
}

// ---- Reading ---------------------------------------------------------------------------------

// The strokes as the pad holds them: "ink S n h v h v ... n h v ..." (S strokes of n points).
void print_ink(const trajectory& ink)
{
    std::string line = "ink " + std::to_string(ink.size());
    char point[64];
    for (const pen_stroke& s : ink) {
        line += " " + std::to_string(s.size());
        for (const pen_point& p : s) {
            snprintf(point, sizeof point, " %.17g %.17g", p.h, p.v);
            line += point;
        }
    }
    print_line("%s\n", line.c_str());
}

// The request of a reading of the ink: nothing in it is shared with the window but the
// immutable sample set.
reading_request make_request()
{
    reading_request request;
    request.strokes = model.ink();
    request.samples = current;
    request.blocks = active_blocks();
    request.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 256u));
    request.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    request.setup = setup_of_choice(choice, shipped_has_params ? &shipped_params : nullptr, model.drawings());
    return request;
}

void start_reading()
{
    if (options.print_ink)
        print_ink(model.ink());
    reading_running = true;
    set_status("Reading...");
    const HWND to = window;
    reading_thread = std::thread([request = make_request(), to] {
        thread_result = read_drawing(request);
        PostMessageW(to, WM_READING_DONE, 0, 0);
    });
}

void read_strokes()
{
    if (active_blocks() == 0) {
        set_status(no_samples_status(choice));
        return;
    }
    if (reading_running) {
        reading_again = true;
        return;
    }
    start_reading();
}

// What the last reading found; the status line says which samples read.
void show_reading()
{
    const std::string samples = last.read ? samples_description() : "";
    set_status(reading_status(last, samples));
    for (const std::string& line : reading_lines(last, samples))
        print_line("%s\n", line.c_str());
    invalidate();
}

void reading_done()
{
    reading_thread.join();
    reading_running = false;
    last = std::move(thread_result);
    show_reading();
    if (reading_again) {
        reading_again = false;
        start_reading();
    }
}

// ---- Commands --------------------------------------------------------------------------------

void stop_pause()
{
    KillTimer(window, PAUSE_TIMER);
}

void finish_character()
{
    stop_pause();
    model.set_shipped(shipped);
    const pad_news news = model.finish();
    show_news(news);
    if (news.read_now)
        read_strokes();
}

void begin_teaching(const std::string& set, int rounds)
{
    stop_pause();
    model.set_shipped(shipped);
    show_news(model.begin(set, rounds));
}

// The Teach dialog: the set and the rounds, checked before it closes.
struct teach_answer {
    std::string set;
    int rounds = 1;
};

std::string dialog_text(HWND dialog, int item)
{
    wchar_t buffer[512] = {};
    GetDlgItemTextW(dialog, item, buffer, 512);
    return utf8_path(buffer);
}

INT_PTR CALLBACK teach_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        SetDlgItemTextW(dialog, IDC_TEACH_CHARACTERS, L"all");
        SetDlgItemTextW(dialog, IDC_TEACH_ROUNDS, L"1");
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            auto* answer = reinterpret_cast<teach_answer*>(GetWindowLongPtrW(dialog, DWLP_USER));
            const std::string text = dialog_text(dialog, IDC_TEACH_CHARACTERS);
            answer->set = parse_set(text);
            answer->rounds = atoi(dialog_text(dialog, IDC_TEACH_ROUNDS).c_str());
            if (answer->set.empty())
                tell("\"" + text + "\" is not a set of characters of 0-9, A-Z, a-z.");
            else if (answer->rounds < 1 || answer->rounds > 20)
                tell("Give 1 to 20 rounds.");
            else
                EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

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

// The Open and Save dialogs: a UTF-8 path, or empty when the user cancelled.
std::string file_dialog(bool save)
{
    wchar_t name[32768] = {};
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = window;
    chooser.lpstrFilter = save ? L"Sample files (*.pos)\0*.pos\0" : L"Sample files (*.pos)\0*.pos\0All files\0*.*\0";
    chooser.lpstrFile = name;
    chooser.nMaxFile = 32768;
    chooser.lpstrDefExt = L"pos";
    std::wstring folder;
    if (!save && !shipped_name.empty()) {
        std::error_code unknown;
        folder = std::filesystem::absolute(std::filesystem::path(wide(shipped_name)).parent_path(), unknown).wstring();
        chooser.lpstrInitialDir = folder.c_str();
    }
    chooser.lpstrTitle = save ? L"Save my samples as" : L"Open sample file";
    chooser.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR |
                    (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&chooser) : GetOpenFileNameW(&chooser);
    return chosen ? utf8_path(name) : std::string();
}

void open_command()
{
    const std::string path = file_dialog(false);
    if (path.empty())
        return;
    record_set set;
    std::string error, warning;
    if (!load_sample_set(path, set, error, &warning)) {
        tell(error);
        return;
    }
    shipped = set;
    shipped_name = path;
    shipped_warning = warning;
    load_shipped_params();
    model.set_shipped(shipped);
    choice = SHIPPED_SAMPLES;
    tick_samples_item();
    refresh_samples();
    set_status(warning.empty() ? "Reading with " + samples_description() + "." : warning + ".");
}

void save_command()
{
    if (model.mine().blocks() == 0) {
        tell("No samples of yours yet: teach some first.");
        return;
    }
    const std::string path = file_dialog(true);
    if (path.empty())
        return;
    std::string bytes, error;
    if (read_whole_file(path, bytes, error) == file_read::unreadable)
        tell(error + "; it is not written over.");
    else if (!replace_sample_file(path, model.mine(), error))
        tell(error + ".");
    else
        set_status("Saved " + path + ".");
}

void samples_command(set_choice wanted)
{
    if (wanted != SHIPPED_SAMPLES && model.mine().blocks() == 0) {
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
    tick_samples_item();
    refresh_samples();
    save_settings();
    set_status("Reading with " + samples_description() + ".");
}

void pause_command(size_t which)
{
    pause_seconds = PAUSES[which];
    tick_pause_item();
    save_settings();
    char line[160];
    snprintf(line, sizeof line, "A pause of %g s after the pen comes up ends a character (in "
             "Teach, only Enter or Keep does).", pause_seconds);
    set_status(pause_seconds == 0 ? "Only Enter or Read ends a character now." : line);
}

void quit_command()
{
    // Closing in the middle of a round stops it: what was drawn becomes samples, as with Stop.
    if (model.teaching()) {
        model.set_shipped(shipped);
        show_news(model.stop());
    }
    DestroyWindow(window);
}

void command(int id)
{
    switch (id) {
    case IDM_OPEN: open_command(); break;
    case IDM_SAVE: save_command(); break;
    case IDM_QUIT: quit_command(); break;
    case IDM_UNDO: stop_pause(); show_news(model.undo()); break;
    case IDM_CLEAR: stop_pause(); show_news(model.clear()); break;
    case IDM_DONE: finish_character(); break;
    case IDM_TEACH_ALL: begin_teaching(char_table, 1); break;
    case IDM_TEACH_SET: {
        teach_answer answer;
        if (DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TEACH_SET), window, teach_dlg_proc,
                            reinterpret_cast<LPARAM>(&answer)) == IDOK)
            begin_teaching(answer.set, answer.rounds);
        break;
    }
    case IDM_PREVIOUS: stop_pause(); show_news(model.previous()); break;
    case IDM_NEXT: stop_pause(); model.set_shipped(shipped); show_news(model.next()); break;
    case IDM_STOP: stop_pause(); model.set_shipped(shipped); show_news(model.stop()); break;
    case IDM_SHIPPED: case IDM_MINE: case IDM_BOTH: samples_command(static_cast<set_choice>(id - IDM_SHIPPED)); break;
    case IDM_ABOUT:
        DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PAD_ABOUT), window, about_dlg_proc, 0);
        break;
    default:
        if (id >= IDM_PAUSE_0 && id <= IDM_PAUSE_4)
            pause_command(static_cast<size_t>(id - IDM_PAUSE_0));
        break;
    }
    invalidate();
}

// ---- The pointer -----------------------------------------------------------------------------

// A client-area position (physical pixels) in pad pixels, kept inside the area.
pen_point pad_point(int x, int y)
{
    const int h = std::clamp(static_cast<int>(std::floor(x / scale)) - AREA_LEFT, 0, AREA_SIDE - 1);
    const int v = std::clamp(static_cast<int>(std::floor(y / scale)) - AREA_TOP, 0, AREA_SIDE - 1);
    return {static_cast<double>(h), static_cast<double>(v)};
}

bool in_area(int x, int y)
{
    return x >= px(AREA_LEFT) && x < px(AREA_LEFT + AREA_SIDE) && y >= px(AREA_TOP) &&
           y < px(AREA_TOP + AREA_SIDE);
}

void invalidate_area()
{
    const RECT area{px(AREA_LEFT), px(AREA_TOP), px(AREA_LEFT + AREA_SIDE), px(AREA_TOP + AREA_SIDE)};
    InvalidateRect(window, &area, FALSE);
}

void stroke_begins(int x, int y)
{
    stop_pause();
    const bool was_kept = model.showing_kept();
    const pad_news news = model.pen_down(pad_point(x, y));
    if (!news.status.empty())
        set_status(news.status);
    else if (was_kept)
        set_status(std::string("Writing a new ") + model.asked() +
                   ": Enter keeps it in place of the grey one.");
    SetCapture(window);
    invalidate_area();
}

void stroke_moves(int x, int y)
{
    if (!model.pen_is_down())
        return;
    model.pen_move(pad_point(x, y));
    invalidate_area();
}

// The mouse's moves since the last one taken. Windows merges the moves that wait in the queue
// into one WM_MOUSEMOVE; the system keeps the last 64 positions of the pointer, and the ones
// after the position last taken are points of the stroke too, in order.
MOUSEMOVEPOINT mouse_last{};   // the position taken last (screen pixels, its time)
bool mouse_history = false;    // mouse_last is known

MOUSEMOVEPOINT mouse_point(int x, int y)
{
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    MOUSEMOVEPOINT p{};
    p.x = screen.x & 0xffff;
    p.y = screen.y & 0xffff;
    p.time = static_cast<DWORD>(GetMessageTime());
    return p;
}

void mouse_moves(int x, int y)
{
    MOUSEMOVEPOINT now = mouse_point(x, y);
    MOUSEMOVEPOINT history[64];
    const int n = mouse_history ? GetMouseMovePointsEx(sizeof now, &now, history, 64, GMMP_USE_DISPLAY_POINTS)
                                : -1;
    // Newest first: the moves up to the one taken last, oldest of them first.
    int newer = 0;
    while (newer < n && !(history[newer].x == mouse_last.x && history[newer].y == mouse_last.y &&
                          history[newer].time == mouse_last.time))
        ++newer;
    if (n > 0 && newer < n) {
        for (int k = newer - 1; k >= 0; --k) {
            POINT p{static_cast<short>(history[k].x), static_cast<short>(history[k].y)};
            ScreenToClient(window, &p);
            stroke_moves(p.x, p.y);
        }
    }
    // Unknown history (the first move, or the position taken last too old to be in it): the
    // message's own position.
    stroke_moves(x, y);
    mouse_last = n > 0 ? history[0] : now;
    mouse_history = true;
}

void stroke_ends(int x, int y)
{
    if (GetCapture() == window)
        ReleaseCapture();
    if (!model.pen_is_down())
        return;
    model.pen_up(pad_point(x, y));
    if (pause_seconds > 0 && model.pause_ends_character())
        SetTimer(window, PAUSE_TIMER, static_cast<UINT>(std::lround(pause_seconds * 1000)), nullptr);
    invalidate_area();
}

// ---- Painting --------------------------------------------------------------------------------

void fill(HDC dc, int left, int top, int width, int height, COLORREF colour)
{
    const RECT r{left, top, left + width, top + height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void draw_ink(HDC dc)
{
    LOGBRUSH brush{BS_SOLID, model.showing_kept() ? KEPT_INK : RGB(0, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                            static_cast<DWORD>(std::max(1, px(INK_WIDTH))), &brush, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    const auto at = [](double logical, int origin) { return px(origin + logical); };
    for (const pen_stroke& s : model.ink()) {
        MoveToEx(dc, at(s[0].h, AREA_LEFT), at(s[0].v, AREA_TOP), nullptr);
        if (s.size() == 1)
            LineTo(dc, at(s[0].h, AREA_LEFT) + 1, at(s[0].v, AREA_TOP));
        for (size_t k = 1; k < s.size(); ++k)
            LineTo(dc, at(s[k].h, AREA_LEFT), at(s[k].v, AREA_TOP));
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The 120 x 120 image, one colour for ink and one for the rest, stretched to a square of side
// pixels at (left, top).
void draw_image(HDC dc, int left, int top, int side, COLORREF ink, COLORREF paper)
{
    std::vector<uint32_t> pixels(IMAGE_SIDE * IMAGE_SIDE);
    const auto bgr = [](COLORREF c) {
        return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
    };
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c)
            pixels[static_cast<size_t>(r) * IMAGE_SIDE + c] =
                bgr(!last.image.empty() && bitmap_pixel(last.image, r, c) ? ink : paper);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = IMAGE_SIDE;
    info.bmiHeader.biHeight = -IMAGE_SIDE;   // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, left, top, side, side, 0, 0, IMAGE_SIDE, IMAGE_SIDE, pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void draw_points(HDC dc, const std::vector<pen_point>& points, int half, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    const double unit = MATCH_SCALE * scale;
    for (const pen_point& p : points) {
        const int x = px(MATCH_LEFT) + static_cast<int>(p.h * unit);
        const int y = px(MATCH_TOP) + static_cast<int>(p.v * unit);
        const int d = std::max(1, px(half));
        const RECT r{x - d, y - d, x + d + 1, y + d + 1};
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
}

std::string info_line()
{
    // The samples on one line, the reading's time on the next (the status line tells which of
    // the writer's rounds read when not all fit).
    std::string text = "Samples: " + ::samples_description(choice, current.get(), false);
    if (!shipped_warning.empty() && choice != MY_SAMPLES)
        text += " (cut short)";
    if (last.read) {
        char line[120];
        snprintf(line, sizeof line, "\nRead in %.0f ms (%zu input points)", last.milliseconds, last.input.size());
        text += line;
    }
    return text;
}

void paint(HDC dc, const RECT& client)
{
    fill(dc, 0, 0, client.right, client.bottom, GetSysColor(COLOR_BTNFACE));
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // The writing area, with a faint base line that helps to write at a steady size.
    RECT area{px(AREA_LEFT), px(AREA_TOP), px(AREA_LEFT + AREA_SIDE), px(AREA_TOP + AREA_SIDE)};
    fill(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, RGB(255, 255, 255));
    DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT);
    const int base = px(AREA_TOP + AREA_SIDE * 3 / 4);
    fill(dc, px(AREA_LEFT + 10), base, px(AREA_SIDE - 20), std::max(1, px(1)), BASE_LINE);
    HRGN clip = CreateRectRgn(area.left + 2, area.top + 2, area.right - 2, area.bottom - 2);
    SelectClipRgn(dc, clip);
    draw_ink(dc);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);

    // The heading says what the three and their numbers are: with a vote, the votes (which
    // ordered them); without, the rank sums of their closest samples.
    const result_texts texts = result_heading(
        last, vote_of_choice(), choice == MINE_AND_SHIPPED ? shipped_params.own_weight : 1);
    draw_text(dc, "heading", texts.heading, RIGHT, HEADING_TOP, RIGHT_WIDTH, HEADING_HEIGHT, UI_FONT, text);
    draw_text(dc, "note", texts.note, RIGHT, NOTE_TOP, RIGHT_WIDTH, NOTE_HEIGHT, NOTE_FONT, text);
    for (int k = 0; k < 3; ++k) {
        const int left = RIGHT + 120 * k;
        fill(dc, px(left), px(PLACE_TOP), px(PLACE_WIDTH), px(PLACE_HEIGHT), RGB(0, 0, 0));
        fill(dc, px(left) + 1, px(PLACE_TOP) + 1, px(PLACE_WIDTH) - 2, px(PLACE_HEIGHT) - 2, RGB(255, 255, 255));
        if (!last.read)
            continue;
        const font_kind font = k == 0 ? FIRST_FONT : PLACE_FONT;
        const int font_height = FONT_PIXELS[font] * 5 / 4;
        draw_text(dc, k == 0 ? "first" : k == 1 ? "second" : "third", std::string(1, last.best[k]),
                  left, PLACE_TOP + (PLACE_HEIGHT - font_height) / 2, PLACE_WIDTH, font_height, font,
                  RGB(0, 0, 0), true);
        const std::string number = rank_text(last, k);
        draw_text(dc, k == 0 ? "number1" : k == 1 ? "number2" : "number3", number, left, SCORE_TOP,
                  PLACE_WIDTH, SCORE_HEIGHT, SMALL_FONT, text, true);
    }
    draw_text(dc, "image heading", "Image read", IMAGE_LEFT, IMAGE_TOP - 19, IMAGE_SIDE, 18, SMALL_FONT, text);
    draw_text(dc, "match heading", "How the best sample fits", MATCH_LEFT, MATCH_TOP - 19, MATCH_SIDE, 18,
              SMALL_FONT, text);
    draw_image(dc, px(IMAGE_LEFT), px(IMAGE_TOP), px(IMAGE_SIDE), RGB(0, 0, 0), RGB(255, 255, 255));
    draw_image(dc, px(MATCH_LEFT), px(MATCH_TOP), px(MATCH_SIDE), FAINT_INK, RGB(255, 255, 255));
    HRGN match = CreateRectRgn(px(MATCH_LEFT), px(MATCH_TOP), px(MATCH_LEFT + MATCH_SIDE), px(MATCH_TOP + MATCH_SIDE));
    SelectClipRgn(dc, match);
    draw_points(dc, last.bent, 1, SAMPLE_BLUE);
    draw_points(dc, last.input, 2, INPUT_RED);
    SelectClipRgn(dc, nullptr);
    DeleteObject(match);
    // The legend of the matching view: a square of each colour and what it is.
    const std::string legend[] = {"red: your points, the image thinned",
                                  bent_sample_legend(last)};
    const COLORREF colours[] = {INPUT_RED, SAMPLE_BLUE};
    for (int k = 0; k < 2; ++k) {
        fill(dc, px(RIGHT), px(LEGEND_TOP + LEGEND_HEIGHT * k + 5), px(8), px(8), colours[k]);
        draw_text(dc, k == 0 ? "legend red" : "legend blue", legend[k], RIGHT + 12,
                  LEGEND_TOP + LEGEND_HEIGHT * k, RIGHT_WIDTH - 12, LEGEND_HEIGHT, SMALL_FONT, text);
    }
    draw_text(dc, "info", info_line(), RIGHT, INFO_TOP, RIGHT_WIDTH, INFO_HEIGHT, SMALL_FONT, text);
    draw_text(dc, "prompt", prompt_text, AREA_LEFT, PROMPT_TOP, AREA_SIDE, PROMPT_HEIGHT, PROMPT_FONT, text);
    draw_text(dc, "status", status_text, AREA_LEFT, STATUS_TOP, CLIENT_WIDTH - 2 * AREA_LEFT,
              STATUS_HEIGHT, UI_FONT, text);
}

void on_paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // Drawn whole into a bitmap first, so that the ink does not flicker as it grows.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    paint(memory, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(window, &ps);
}

// ---- The window's size at its DPI ------------------------------------------------------------

UINT window_dpi(HWND w)
{
    // GetDpiForWindow: Windows 10 and later, and Wine; else the screen's.
    using get_dpi = UINT(WINAPI*)(HWND);
    static const auto for_window = reinterpret_cast<get_dpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (for_window != nullptr && w != nullptr) {
        const UINT d = for_window(w);
        if (d > 0)
            return d;
    }
    HDC screen = GetDC(nullptr);
    const int d = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return d > 0 ? static_cast<UINT>(d) : 96;
}

constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

SIZE outer_size()
{
    RECT r{0, 0, px(CLIENT_WIDTH), px(CLIENT_HEIGHT)};
    AdjustWindowRectEx(&r, WINDOW_STYLE, TRUE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

void place_buttons()
{
    for (size_t k = 0; k < std::size(BUTTONS); ++k) {
        SendMessageW(buttons[k], WM_SETFONT, reinterpret_cast<WPARAM>(fonts[UI_FONT]), TRUE);
        MoveWindow(buttons[k], px(BUTTONS[k].left), px(BUTTONS_TOP), px(BUTTONS[k].width),
                   px(BUTTON_HEIGHT), TRUE);
    }
    if (options.print_fit) {
        // The buttons' labels against their width less the frame's.
        HDC dc = GetDC(window);
        SelectObject(dc, fonts[UI_FONT]);
        for (size_t k = 0; k < std::size(BUTTONS); ++k)
            for (const wchar_t* label : {BUTTONS[k].label, k == 4 ? L"Keep" : BUTTONS[k].label})
                print_line("fit button %s width %d box %d height 0 box 0 lines 1 dpi %u text %s\n",
                           utf8_path(label).c_str(), text_width(dc, label),
                           px(BUTTONS[k].width) - 2 * px(4), dpi, utf8_path(label).c_str());
        ReleaseDC(window, dc);
    }
}

void dpi_changed(UINT new_dpi, const RECT* suggested)
{
    dpi = new_dpi;
    scale = dpi / 96.0;
    make_fonts();
    place_buttons();
    if (suggested != nullptr) {
        const SIZE size = outer_size();
        SetWindowPos(window, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    invalidate();
}

LRESULT CALLBACK pad_wnd_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        on_paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;   // paint() covers every pixel
    case WM_LBUTTONDOWN: {
        const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
        if (!in_area(x, y) || model.pen_is_down())
            return 0;
        mouse_down = true;
        stroke_begins(x, y);
        mouse_last = mouse_point(x, y);
        mouse_history = true;
        return 0;
    }
    case WM_MOUSEMOVE:
        if (mouse_down)
            mouse_moves(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        return 0;
    case WM_LBUTTONUP:
        if (mouse_down) {
            mouse_moves(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
            mouse_down = false;
            mouse_history = false;
            stroke_ends(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the pointer (a message box): the stroke ends where it was.
        if (mouse_down && model.pen_is_down()) {
            mouse_down = false;
            model.pen_up(model.ink().back().back());
            invalidate_area();
        }
        return 0;
    case WM_POINTERDOWN:
    case WM_POINTERUPDATE:
    case WM_POINTERUP: {
        // A pen or a finger (the mouse keeps its own messages): the primary pointer only, in
        // screen pixels.
        const bool primary = (HIWORD(wparam) & 0x2000) != 0;   // POINTER_MESSAGE_FLAG_PRIMARY
        POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ScreenToClient(w, &p);
        if (!primary || mouse_down)
            return DefWindowProcW(w, message, wparam, lparam);
        if (message == WM_POINTERDOWN) {
            if (!in_area(p.x, p.y) || model.pen_is_down())
                return DefWindowProcW(w, message, wparam, lparam);
            pen_from_pointer = true;
            stroke_begins(p.x, p.y);
        } else if (pen_from_pointer && message == WM_POINTERUPDATE) {
            stroke_moves(p.x, p.y);
        } else if (pen_from_pointer) {
            pen_from_pointer = false;
            stroke_ends(p.x, p.y);
        } else {
            return DefWindowProcW(w, message, wparam, lparam);
        }
        return 0;   // handled: no mouse messages made from it
    }
    case WM_TIMER:
        if (wparam == PAUSE_TIMER)
            finish_character();
        return 0;
    case WM_COMMAND:
        command(LOWORD(wparam));
        // A button that was clicked gives the keys back to the window (Enter, the arrows).
        if (lparam != 0)
            SetFocus(w);
        return 0;
    case WM_READING_DONE:
        reading_done();
        return 0;
    case WM_DPICHANGED:
        dpi_changed(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_CLOSE:
        quit_command();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(w, message, wparam, lparam);
    }
}

bool create_pad_window()
{
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = pad_wnd_proc;
    c.hInstance = instance;
    c.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_PAD));
    c.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PAD), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32515));   // IDC_CROSS: where the ink goes
    c.hbrBackground = nullptr;
    c.lpszMenuName = MAKEINTRESOURCEW(IDC_PAD);
    c.lpszClassName = WINDOW_CLASS;
    RegisterClassExW(&c);
    // Sized once it knows its monitor's DPI.
    window = CreateWindowExW(0, WINDOW_CLASS, WINDOW_TITLE, WINDOW_STYLE, 100, 50, 100, 100, nullptr,
                             nullptr, instance, nullptr);
    if (window == nullptr)
        return false;
    dpi = window_dpi(window);
    scale = dpi / 96.0;
    make_fonts();
    for (size_t k = 0; k < std::size(BUTTONS); ++k)
        buttons[k] = CreateWindowExW(0, L"BUTTON", BUTTONS[k].label, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                     0, 0, 10, 10, window,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(BUTTONS[k].command)),
                                     instance, nullptr);
    place_buttons();
    // At (100, 50), or nearer the top left corner of the screen's work area when the window
    // would not fit there whole (a large scaling on a small screen).
    const SIZE size = outer_size();
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    int left = 100, top = 50;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &screen)) {
        const RECT& work = screen.rcWork;
        left = std::max<int>(work.left, std::min<int>(work.left + 100, work.right - size.cx));
        top = std::max<int>(work.top, std::min<int>(work.top + 50, work.bottom - size.cy));
    }
    SetWindowPos(window, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"glyphon-pad: write characters, have them read, teach your own samples"};
    add_pad_options(app, options, "data\\numeng-all.pos beside the program",
                    "%APPDATA%\\Glyphon\\glyphon-pad");
    app.add_flag("--print-fit", options.print_fit,
                 "print every text's measured width and height against its box (for the tests)");
    app.add_flag("--print-ink", options.print_ink,
                 "print the strokes of every reading before its line (for the tests)");
    CLI11_PARSE(app, argc, argv);
    const std::string first_set = options.teach.empty() ? "" : parse_set(options.teach);
    if (!options.teach.empty() && first_set.empty()) {
        fprintf(stderr, "glyphon-pad: --teach \"%s\" is not a set of characters of 0-9, A-Z, a-z\n",
                options.teach.c_str());
        return 2;
    }

    instance = GetModuleHandleW(nullptr);
    if (!create_pad_window()) {
        fprintf(stderr, "glyphon-pad: cannot create the window\n");
        return 1;
    }
    const HACCEL keys = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_PAD));

    if (options.folder.empty())
        options.folder = default_pad_folder();
    std::string error;
    if (options.samples.empty()) {
        options.samples = data_path("data/numeng-all.pos");
        std::string bytes;
        if (read_whole_file(options.samples, bytes, error) != file_read::whole)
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
    pause_seconds = options.pause >= 0 ? options.pause : settings.pause;
    tick_pause_item();
    choice = choice_at_start(settings.samples, model.mine().blocks(), shipped.blocks());
    tick_samples_item();
    refresh_samples();
    if (!shipped_warning.empty()) {
        set_status(shipped_warning + ".");
        print_line("samples warning: %s\n", shipped_warning.c_str());
    }
    show_prompt();
    // Where the writing area is, for scripts that write on it: in logical client pixels as the
    // Linux pad says it, then the client area's place on the screen and the scaling.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    print_line("ready area %d %d %d image %d %d pause %g samples %s folder %s\n", AREA_LEFT,
               AREA_TOP, AREA_SIDE, IMAGE_LEFT, IMAGE_TOP, pause_seconds, CHOICE_NAMES[choice],
               options.folder.c_str());
    print_line("client %ld %ld dpi %u\n", origin.x, origin.y, dpi);
    if (!first_set.empty())
        begin_teaching(first_set, options.rounds);
    invalidate();

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The pad's keys work wherever the focus is in its window, but not in its dialogs.
        if (msg.hwnd != nullptr && (msg.hwnd == window || IsChild(window, msg.hwnd)) &&
            TranslateAcceleratorW(window, keys, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (reading_thread.joinable())
        reading_thread.join();
    return 0;
}
