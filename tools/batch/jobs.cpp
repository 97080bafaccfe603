// glyphon-batch --jobs: the survey of the stream, the worker threads and the run's
// given_energies (what they do together is told in jobs.h).
#include "tools/batch/jobs.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "matching/matching.h"
#include "pattern/pattern.h"
#include "recognition/image_stream.h"
#include "recognition/random.h"
#include "recognition/run_stream_survey.h"

int thread_limit()
{
    return 256;
}

int available_cores()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// Images a worker may be ahead of the run, per worker: the energies waiting to be printed stay few.
constexpr size_t LOOKAHEAD_PER_WORKER = 8;

// One image of the stream to match.
struct image_job {
    size_t offset;                // its bytes in the stream
    random_state start;           // the generator when a run on one thread starts matching it
    bool done = false;            // matched (or failed)
    bool failed = false;          // the matching failed: the run matches it itself
    std::vector<float> energies;  // 9 per candidate, block by block (match_candidates)
};

struct job_table {
    std::vector<image_job> jobs;  // the images with input points, in stream order
    std::mutex lock;
    std::condition_variable changed;
    size_t next_take = 0;         // the first job no worker has taken
    size_t next_replay = 0;       // the job the run comes to next
    bool stop = false;            // the run is over: workers take nothing more
};

// The jobs of the stream, each with the generator's state after every draw of the images
// before it, from the survey of the stream (recognition/run_stream_survey.h) that the library's
// stream reading makes too.
void plan_jobs(recogniser& r, const std::vector<unsigned char>& stream, job_table& table)
{
    std::vector<uint32_t> points;
    std::vector<uint64_t> draws;
    survey_stream(*r.samples, r.char_count, r.block_count, r.image_width, r.image_height, stream.data(),
                  stream.size(), points, draws, r.upright);
    random_state generator;
    if (r.seed_mode == SEED_FROM_CLOCK)
        seed_random(generator, static_cast<uint32_t>(time(nullptr)));
    else
        seed_random(generator, r.seed_value);
    const size_t size = static_cast<size_t>(r.bytes_per_row) * r.image_height;
    for (size_t k = 0; k < points.size(); ++k) {
        if (points[k] == 0)
            continue;
        image_job job;
        job.offset = k * size;
        job.start = generator;
        table.jobs.push_back(std::move(job));
        skip_random(generator, draws[k]);
    }
}

// A worker: matches the jobs in stream order as it takes them, until none is left or the
// run is over.
void work(recogniser& w, const std::vector<unsigned char>& stream, job_table& table, size_t ahead,
          int32_t cell)
{
    const int32_t total = w.block_count * w.char_count;
    for (;;) {
        size_t j;
        {
            std::unique_lock<std::mutex> hold(table.lock);
            table.changed.wait(hold, [&] {
                return table.stop || table.next_take >= table.jobs.size() ||
                       table.next_take < table.next_replay + ahead;
            });
            if (table.stop || table.next_take >= table.jobs.size())
                return;
            j = table.next_take++;
        }
        image_job& job = table.jobs[j];
        bool ok = thin_pattern(w, stream.data() + job.offset);
        std::vector<float> energies;
        if (ok) {
            w.generator = job.start;
            w.shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * w.input_count));
            // Every candidate, or with the shortlist those the run's decision needs: the run
            // finds the same shortlist from the same first-stage energies.
            ok = w.shuffle_order != nullptr && match_for_decision(w, cell, nullptr);
            free(w.shuffle_order);
            w.shuffle_order = nullptr;
        }
        if (ok) {
            energies.resize(9 * static_cast<size_t>(total));
            for (int32_t n = 0; n < total; ++n)
                for (int e = 0; e < 9; ++e)
                    energies[9 * static_cast<size_t>(n) + e] = w.block_energy[n / w.char_count][n % w.char_count][e];
        }
        std::lock_guard<std::mutex> hold(table.lock);
        job.energies = std::move(energies);
        job.failed = !ok;
        job.done = true;
        table.changed.notify_all();
    }
}

}  // namespace

bool run_with_jobs(recogniser& r, int threads, platform_window* window, const sample_set& samples,
                   int32_t characters, const std::vector<unsigned char>& stream, int32_t width,
                   int32_t height, int32_t cell)
{
    image_stream images;
    images.bytes = stream.data();
    images.size = stream.size();
    if (threads <= 1)
        return run_images(r, window, samples, characters, images, width, height, cell);

    // The run's configuration as run_images will set it, for the survey and the workers.
    std::string error;
    int32_t blocks = 1;
    if (characters < 3 || characters > MAX_CHAR || cell < 1 ||
        !check_samples(samples, characters, r.prototype_count, &blocks, error))
        return run_images(r, window, samples, characters, images, width, height, cell);
    set_image_size(r, width, height);
    r.char_count = characters;
    r.block_count = blocks;
    r.samples = &samples;
    job_table table;
    plan_jobs(r, stream, table);
    threads = static_cast<int>(std::min<size_t>(static_cast<size_t>(threads), table.jobs.size()));

    std::vector<std::unique_ptr<recogniser>> workers;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(std::unique_ptr<recogniser>(new recogniser));
        recogniser& w = *workers.back();
        set_image_size(w, width, height);
        w.char_count = characters;
        w.block_count = blocks;
        w.samples = &samples;
        w.vector_path = r.vector_path;
        w.vector_path_asked = r.vector_path_asked;
        w.shortlist = r.shortlist;
        w.shortlist_blocks = r.shortlist_blocks;
        w.upright = r.upright;
        running.emplace_back(work, std::ref(w), std::cref(stream), std::ref(table),
                             LOOKAHEAD_PER_WORKER * static_cast<size_t>(threads), cell);
    }

    // The run takes each image's energies as it comes to it; the energies of the image before
    // are no longer needed then.
    r.given_energies = [&table](recogniser& run) -> const float* {
        std::unique_lock<std::mutex> hold(table.lock);
        const size_t j = table.next_replay++;
        if (j > 0)
            std::vector<float>().swap(table.jobs[j - 1].energies);
        table.changed.notify_all();
        if (j >= table.jobs.size())
            return nullptr;
        table.changed.wait(hold, [&] { return table.jobs[j].done; });
        if (table.jobs[j].failed) {
            run.generator = table.jobs[j].start;
            return nullptr;
        }
        return table.jobs[j].energies.data();
    };
    const bool ok = run_images(r, window, samples, characters, images, width, height, cell);
    r.given_energies = nullptr;
    {
        std::lock_guard<std::mutex> hold(table.lock);
        table.stop = true;
        table.changed.notify_all();
    }
    for (std::thread& thread : running)
        thread.join();
    return ok;
}
