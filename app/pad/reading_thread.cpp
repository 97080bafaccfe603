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

// The ink's size relative to the writer's: against the median of the writer's kept drawings
// (at least five of them), 0 when unknown.
double relative_size(const trajectory& ink, size_measure measure)
{
    std::vector<double> sizes;
    for (const auto& of_character : model.drawings().drawing)
        for (const trajectory& drawing : of_character) {
            const ink_extent e = trajectory_extent(drawing);
            sizes.push_back(ink_size(measure, e.width, e.height));
        }
    if (sizes.size() < 5)
        return 0;
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const double median = sizes[sizes.size() / 2];
    const ink_extent e = trajectory_extent(ink);
    const double size = ink_size(measure, e.width, e.height);
    return median > 0 && size > 0 ? size / median : 0;
}

// How the reading decides: the shipped file's way (the most accurate measured), with the
// writer's own blocks weighed as its parameters say; the plain ranking with the writer's
// samples alone. Every value copied into the request.
reading_setup active_setup(const trajectory& ink)
{
    reading_setup setup;
    if (choice == MY_SAMPLES || !shipped_has_params)
        return setup;
    setup.vote = shipped_params.vote;
    setup.shortlist = shipped_params.shortlist;
    setup.case_rule = shipped_params.case_rule;
    setup.relative_size = relative_size(ink, shipped_params.case_rule.measure);
    if (choice == MINE_AND_SHIPPED)
        setup.own_weight = shipped_params.own_weight;
    return setup;
}

// Its blocks, as many as a reading may match.
int32_t active_blocks()
{
    return current == nullptr ? 0 : std::min(current->blocks(), MAX_BLOCK);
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
    request.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    request.setup = active_setup(model.ink());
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
            print_line("votes %c %lld %c %lld %c %lld of %d\n", last.best[0],
                       static_cast<long long>(last.votes[0]), last.best[1],
                       static_cast<long long>(last.votes[1]), last.best[2],
                       static_cast<long long>(last.votes[2]), last.vote);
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
    switch (choice) {
    case SHIPPED_SAMPLES:
        current = shipped.blocks() == 0
                      ? nullptr
                      : make_reading_samples(shipped, shipped.blocks(), file_name(shipped_name));
        break;
    case MY_SAMPLES:
        current = model.mine().blocks() == 0
                      ? nullptr
                      : make_reading_samples(model.mine(), 0, "your samples alone");
        break;
    case MINE_AND_SHIPPED: {
        // The shipped blocks first (the shortlist's first stage is their first blocks), then
        // the writer's own drawings, weighed as the parameters say in the vote.
        record_set both = shipped;
        const record_set own = own_blocks(model.drawings());
        both.records.insert(both.records.end(), own.records.begin(), own.records.end());
        current = both.blocks() == 0 ? nullptr
                                     : make_reading_samples(std::move(both), shipped.blocks(),
                                                            "yours and " + file_name(shipped_name));
        break;
    }
    }
}

const reading_samples* active_samples()
{
    return current.get();
}

std::string samples_description()
{
    if (current == nullptr)
        return "no samples";
    const int blocks = active_blocks();
    std::string text = current->name + ", ";
    if (choice == MINE_AND_SHIPPED)
        text += std::to_string(current->own_from_block) + " + " +
                std::to_string(blocks - current->own_from_block) + " blocks";
    else
        text += std::to_string(blocks) + (blocks == 1 ? " block" : " blocks");
    return text;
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
