// glyphon-pad's readings: the request made on the window's thread (the ink, the samples of the
// current choice and the decision's parameters, all by value), read on a thread of its own
// (its candidates over every core) so that the window stays live, and shown when it is back.
#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/pad/window.h"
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
    if (!last.read) {
        set_status(last.message);
        print_line("not read: %s\n", last.message.c_str());
    } else {
        print_line("read %c %d %c %d %c %d block %d points %zu strokes %zu ms %.1f\n",
                   last.best[0], last.rank_sum[0], last.best[1], last.rank_sum[1], last.best[2],
                   last.rank_sum[2], last.best_block, last.input.size(), last.strokes,
                   last.milliseconds);
        if (last.vote > 1)
            print_line("votes %c %lld %c %lld %c %lld of %d%s\n", last.best[0],
                       static_cast<long long>(last.votes[0]), last.best[1],
                       static_cast<long long>(last.votes[1]), last.best[2],
                       static_cast<long long>(last.votes[2]), last.vote,
                       last.resized ? " resized" : "");
        std::string line = std::string("Read as ") + last.best[0];
        if (last.resized)
            line += std::string(" (its size: rather than ") + last.best[1] + ")";
        line += std::string(", then ") + last.best[1] + " and " + last.best[2] + ", with " +
                samples_description() + ".";
        set_status(line);
        print_line("with %s\n", samples_description().c_str());
    }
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
        set_status(choice == SHIPPED_SAMPLES ? "No samples to read with: open a sample file."
                                             : "No samples of yours yet: teach some first.");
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
