// glyphon-pad's readings: the request made on the window's thread (the ink, the samples of the
// current choice and the decision's parameters, all by value), read on a thread of its own
// (its candidates over every core) so that the window stays live, and shown when it is back.
#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/pad/window.h"
#include "pad/presenter.h"
#include "recognition/state.h"

namespace pad_window {

namespace {

std::shared_ptr<const reading_samples> current;   // of the choice; null: none to read with

// A reading runs on a thread of its own; what it read comes back to the window's thread
// through Fl::awake; a reading asked for while one runs starts when that one is over, on the
// ink of that moment.
std::thread reading_thread;
bool reading_running = false;
bool reading_again = false;           // asked for while one ran
reading_result thread_result;         // written by the thread, read after it is joined

std::string file_name(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Its blocks, as many as a reading may match.
int32_t active_blocks()
{
    return readable_blocks(current.get());
}

// The request of a reading of the ink: nothing in it is shared with the window but the
// immutable sample set.
reading_request make_request()
{
    reading_request request;
    request.strokes = model.ink();
    request.samples = current;
    request.blocks = active_blocks();
    request.seed = options.seed;
    request.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 256u));
    request.setup = setup_of_choice(choice, shipped_has_params ? &shipped_params : nullptr, model.drawings());
    return request;
}

void show_reading();
void reading_done(void*);

void start_reading()
{
    reading_running = true;
    set_status("Reading...");
    reading_thread = std::thread([request = make_request()] {
        thread_result = read_drawing(request);
        Fl::awake(reading_done, nullptr);
    });
}

void reading_done(void*)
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

// What the last reading found, on the window; the status line says which samples read.
void show_reading()
{
    const std::string samples = last.read ? samples_description() : "";
    set_status(reading_status(last, samples));
    for (const std::string& line : reading_lines(last, samples))
        print_line("%s\n", line.c_str());
    show_result();
    image_views_redraw();
}

}  // namespace

void refresh_samples()
{
    current = samples_of_choice(choice, shipped, file_name(shipped_name), model.mine(), model.drawings());
}

const reading_samples* active_samples()
{
    return current.get();
}

std::string samples_description()
{
    return ::samples_description(choice, current.get());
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

void join_reading_thread()
{
    if (reading_thread.joinable())
        reading_thread.join();
}

}  // namespace pad_window
