// glyphon-batch --jobs on Linux: the survey of the stream, the workers and the parent's two hooks
// (what they do together is told in jobs.h).
//
// Messages go through one socket pair per worker (sent with MSG_NOSIGNAL, so that a worker that
// has ended makes a send fail instead of raising SIGPIPE in the parent). Parent to worker: the
// number of an image job, an int64_t. Worker to parent: the job's number, then the image's
// energies, nine floats per candidate (block b, character c) in the order b * char_count + c.
// A worker has at most PENDING_PER_WORKER jobs at a time, so the parent's sends never wait, and
// the parent sends no job more than LOOKAHEAD_PER_WORKER images per worker ahead of the one its
// run is at, so that the answers waiting to be printed stay few (a worker whose answer waits
// for the parent to read simply waits).
#include "tools/batch/jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "matching/matching.h"
#include "pattern/pattern.h"
#include "recognition/driver.h"
#include "recognition/fatal.h"
#include "recognition/image_stream.h"
#include "recognition/random.h"
#include "recognition/sample_file.h"

std::vector<job_worker> job_workers;

namespace {

constexpr size_t PENDING_PER_WORKER = 2;   // one being matched, one waiting: no worker idles
constexpr size_t LOOKAHEAD_PER_WORKER = 8; // images sent ahead of the run, per worker

// The input state that thin_pattern left for one buffer of the stream.
struct surveyed_image {
    uint32_t count;
    float mean_x, mean_y;
    int32_t min_x, max_x, min_y, max_y;
    int32_t extent_x, extent_y;
    std::vector<InputPoint> points;
};

// One image of the stream to match.
struct image_job {
    int64_t stream;               // its stream index
    random_state start;           // the generator when a run in one process starts matching it
    bool sent;                    // given to a worker
    bool answered;                // energies holds its energies
    bool local;                   // its worker ended without answering: the parent matches it
    std::vector<float> energies;  // 9 per candidate, block by block (match_candidates)
};

std::vector<surveyed_image> surveyed;  // every buffer the run reads, by stream index
std::vector<image_job> jobs;           // the images with input points, in stream order
size_t next_send = 0;                  // the first job not yet sent
size_t next_replay = 0;                // the job the parent's run comes to next
pid_t parent_pid = 0;
int32_t run_cell = 4;

// The energies of one image: block_count * char_count candidates of nine floats.
size_t energy_count()
{
    return 9 * static_cast<size_t>(block_count) * static_cast<size_t>(char_count);
}

size_t answer_bytes()
{
    return sizeof(int64_t) + sizeof(float) * energy_count();
}

// The record counts of the candidates that every image reads, [b * characters + c] for record
// c of block b, with block_count and record_offset (choose_blocks). A record that read_sample
// refuses ends the run at the first image to match, so the counts after it are never used;
// they are left at 0.
std::vector<int32_t> read_record_counts(FILE* stream, int32_t characters)
{
    choose_blocks(stream);
    std::vector<int32_t> counts(static_cast<size_t>(block_count) * characters, 0);
    for (int32_t b = 0; b < block_count; ++b) {
        if (fseek(stream, b == 0 ? 0 : record_offset[b][0], SEEK_SET) != 0)
            return counts;
        for (int32_t c = 0; c < characters; ++c) {
            int32_t& count = counts[static_cast<size_t>(b) * characters + c];
            count = read_word(stream);
            if (count > MAX_POINT) {
                count = 0;
                return counts;
            }
            if (count > 0 && fseek(stream, 8L * count, SEEK_CUR) != 0)
                return counts;
        }
    }
    return counts;
}

// Thins every buffer of the stream as the driver reads them, the last one (at the end of the
// stream, never matched) included.
void survey_stream(const char* image_path, int32_t width, int32_t height)
{
    image_width = width;
    image_height = height;
    bytes_per_row = width / 8 + (width % 8 != 0 ? 1 : 0);
    std::vector<unsigned char> image(static_cast<size_t>(bytes_per_row) * height);
    FILE* stream = open_data_file(image_path, "rb");
    for (;;) {
        read_image(stream, image.data());
        thin_pattern(image.data());
        surveyed_image s{input_count,   input_mean_x,  input_mean_y,   input_min_x, input_max_x,
                         input_min_y,   input_max_y,   input_extent_x, input_extent_y, {}};
        if (input_count != 0) {
            s.points.assign(input_data, input_data + input_count);
            free(input_data);
        }
        surveyed.push_back(std::move(s));
        if (feof(stream) || ferror(stream))
            break;
    }
    fclose(stream);
}

// The jobs, each with the generator's state after every draw of the images before it.
void plan_jobs(const std::vector<int32_t>& counts)
{
    seed_random(seed_value);
    for (size_t s = 0; s + 1 < surveyed.size(); ++s) {
        const uint32_t inputs = surveyed[s].count;
        if (inputs == 0)
            continue;
        jobs.push_back({static_cast<int64_t>(s), generator, false, false, false, {}});
        uint64_t draws = 0;
        for (int32_t count : counts)
            if (point_filter_passes(count, inputs))
                draws += static_cast<uint64_t>(EPOCHS) * inputs;
        skip_random(draws);
    }
}

// The input state of stream buffer s, with a newly allocated input_data.
void restore_input(size_t s)
{
    const surveyed_image& image = surveyed[s];
    input_count = image.count;
    input_mean_x = image.mean_x;
    input_mean_y = image.mean_y;
    input_min_x = image.min_x;
    input_max_x = image.max_x;
    input_min_y = image.min_y;
    input_max_y = image.max_y;
    input_extent_x = image.extent_x;
    input_extent_y = image.extent_y;
    if (input_count == 0)
        return;
    input_data = static_cast<InputPoint*>(malloc(sizeof(InputPoint) * input_count));
    if (input_data == nullptr)
        fatal("memory allocation error in generate pattern : input_data\n");
    std::copy(image.points.begin(), image.points.end(), input_data);
}

bool send_all(int fd, const void* data, size_t length)
{
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t sent = send(fd, at, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads exactly length bytes; false at the end of the stream (or an error) before them.
bool receive_all(int fd, void* data, size_t length)
{
    char* at = static_cast<char*>(data);
    while (length > 0) {
        const ssize_t got = read(fd, at, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

// A worker: matches the jobs it is sent until the parent closes its end. Draws nothing, and
// prints nothing where the parent prints (a fatal error's message goes nowhere: the parent
// matches that image again and meets the error itself).
void run_worker(int fd, const char* sample_file, int32_t characters)
{
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        close(nowhere);
    }
    main_window = nullptr;
    char_count = characters;
    sample_path = sample_file;
    FILE* sample_stream = open_data_file(sample_file, "rb");
    std::vector<char> answer(answer_bytes());
    int64_t j;
    while (receive_all(fd, &j, sizeof j)) {
        if (j < 0 || static_cast<size_t>(j) >= jobs.size())
            break;
        restore_input(static_cast<size_t>(jobs[j].stream));
        generator = jobs[j].start;
        shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * input_count));
        if (shuffle_order == nullptr)
            fatal("memory allocation error in main\n");
        match_candidates(sample_stream, run_cell, nullptr);
        free(shuffle_order);
        free(input_data);
        memcpy(answer.data(), &j, sizeof j);
        char* at = answer.data() + sizeof j;
        for (int32_t b = 0; b < block_count; ++b)
            for (int32_t c = 0; c < char_count; ++c, at += sizeof block_energy[b][c])
                memcpy(at, block_energy[b][c], sizeof block_energy[b][c]);
        if (!send_all(fd, answer.data(), answer.size()))
            break;
    }
    fclose(sample_stream);
    close(fd);
}

// A worker whose socket has come to its end: its pending images go to the parent.
void worker_ended(job_worker& w)
{
    close(w.fd);
    w.fd = -1;
    waitpid(w.pid, nullptr, 0);
    for (int64_t j : w.pending)
        jobs[j].local = true;
    w.pending.clear();
}

// Takes the whole answers out of w.input.
void take_answers(job_worker& w)
{
    const size_t size = answer_bytes();
    size_t used = 0;
    while (w.input.size() - used >= size) {
        int64_t j;
        memcpy(&j, w.input.data() + used, sizeof j);
        if (w.pending.empty() || w.pending.front() != j)
            fatalf("glyphon-batch: worker %d answered for image job %lld, which it was not given\n",
                   static_cast<int>(w.pid), static_cast<long long>(j));
        w.pending.erase(w.pending.begin());
        image_job& job = jobs[j];
        job.energies.resize(energy_count());
        memcpy(job.energies.data(), w.input.data() + used + sizeof j, size - sizeof j);
        job.answered = true;
        used += size;
    }
    w.input.erase(0, used);
}

// Sends jobs in stream order to the workers with the fewest pending, as far as the limits allow.
void send_jobs()
{
    const size_t lookahead = LOOKAHEAD_PER_WORKER * std::max<size_t>(job_workers.size(), 1);
    while (next_send < jobs.size() && next_send < next_replay + lookahead) {
        job_worker* least = nullptr;
        for (job_worker& w : job_workers)
            if (w.fd >= 0 && !w.retired && w.pending.size() < PENDING_PER_WORKER &&
                (least == nullptr || w.pending.size() < least->pending.size()))
                least = &w;
        if (least == nullptr)
            return;
        const int64_t j = static_cast<int64_t>(next_send++);
        jobs[j].sent = true;
        if (send_all(least->fd, &j, sizeof j)) {
            least->pending.push_back(j);
        } else {
            // Its end has gone: it is ending, or cannot be reached. Its other jobs come back
            // to the parent when its socket ends, which the kill makes sure of.
            jobs[j].local = true;
            least->retired = true;
            kill(least->pid, SIGTERM);
        }
    }
}

bool any_worker_left()
{
    return std::any_of(job_workers.begin(), job_workers.end(),
                       [](const job_worker& w) { return w.fd >= 0 && !w.retired; });
}

// pattern_hook: the input state of the buffer the driver has just read.
void restore_surveyed()
{
    const size_t s = static_cast<size_t>(stream_index);
    if (s >= surveyed.size())
        fatal("glyphon-batch: the image stream grew while it was read\n");
    restore_input(s);
    surveyed[s].points = {};
}

// energies_hook: the energies of the image the driver is at, from its worker; null (the
// generator set to the image's starting state) when the parent is to match it.
const float* energies_of_current()
{
    if (next_replay > 0)
        jobs[next_replay - 1].energies = {};
    if (next_replay >= jobs.size() || jobs[next_replay].stream != stream_index)
        fatal("glyphon-batch: the image stream changed while it was read\n");
    image_job& job = jobs[next_replay++];
    for (;;) {
        send_jobs();
        if (job.answered)
            return job.energies.data();
        if (job.local || (!job.sent && !any_worker_left())) {
            generator = job.start;
            return nullptr;
        }
        receive_answers();
    }
}

// At the end of the run: every worker's socket closed and every worker reaped. Also at exit,
// after a fatal error in the parent (workers still at work are ended).
void stop_workers()
{
    if (getpid() != parent_pid)
        return;
    for (job_worker& w : job_workers) {
        if (w.fd < 0)
            continue;
        if (!w.pending.empty())
            kill(w.pid, SIGTERM);
        close(w.fd);
        w.fd = -1;
        waitpid(w.pid, nullptr, 0);
    }
    job_workers.clear();
}

}  // namespace

bool jobs_supported()
{
    return true;
}

int available_cores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

void receive_answers()
{
    std::vector<pollfd> polled;
    for (const job_worker& w : job_workers)
        if (w.fd >= 0)
            polled.push_back({w.fd, POLLIN, 0});
    if (polled.empty())
        return;
    if (poll(polled.data(), polled.size(), -1) < 0) {
        if (errno == EINTR)
            return;
        fatalf("glyphon-batch: cannot wait for the workers: %s\n", strerror(errno));
    }
    char chunk[65536];
    for (const pollfd& p : polled) {
        if (p.revents == 0)
            continue;
        job_worker& w = *std::find_if(job_workers.begin(), job_workers.end(),
                                      [&](const job_worker& x) { return x.fd == p.fd; });
        if (p.revents & POLLNVAL)
            fatalf("glyphon-batch: cannot read from worker %d: not an open descriptor\n",
                   static_cast<int>(w.pid));
        const ssize_t got = read(w.fd, chunk, sizeof chunk);
        if (got > 0) {
            w.input.append(chunk, static_cast<size_t>(got));
            take_answers(w);
        } else if (got == 0 || errno == ECONNRESET) {
            // Its end closed (with a job it never read: the connection is reset).
            worker_ended(w);
        } else if (errno != EINTR && errno != EAGAIN) {
            fatalf("glyphon-batch: cannot read from worker %d: %s\n", static_cast<int>(w.pid),
                   strerror(errno));
        }
    }
}

bool run_with_jobs(int workers, platform_window* window, const char* sample_file, int32_t characters,
                   const char* image_path, int32_t width, int32_t height, int32_t cell)
{
    if (seed_mode == SEED_FROM_CLOCK) {
        seed_value = static_cast<uint32_t>(time(nullptr));
        seed_mode = SEED_ONCE;
    }
    run_cell = cell;
    char_count = characters;  // the answers' size, in the parent and the workers alike
    sample_path = sample_file;
    // The files in the order the driver opens them, so that a missing one gets its message.
    FILE* sample_stream = open_data_file(sample_file, "rb");
    const std::vector<int32_t> counts = read_record_counts(sample_stream, characters);
    fclose(sample_stream);
    survey_stream(image_path, width, height);
    plan_jobs(counts);

    parent_pid = getpid();
    static bool registered = false;
    if (!registered)
        atexit(stop_workers);
    registered = true;
    const size_t count = std::min(static_cast<size_t>(std::max(workers, 0)), jobs.size());
    fflush(stdout);
    fflush(stderr);
    for (size_t k = 0; k < count; ++k) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            fatal("glyphon-batch: cannot make a socket for a worker\n");
        const pid_t pid = fork();
        if (pid < 0)
            fatal("glyphon-batch: cannot start a worker process\n");
        if (pid == 0) {
            for (const job_worker& w : job_workers)
                close(w.fd);
            job_workers.clear();
            close(ends[0]);
            run_worker(ends[1], sample_file, characters);
            surveyed.clear();
            jobs.clear();
            return false;
        }
        close(ends[1]);
        job_workers.push_back({pid, ends[0], false, {}, {}});
    }

    pattern_hook = restore_surveyed;
    energies_hook = energies_of_current;
    run_recognition(window, sample_file, characters, image_path, width, height, "out", cell);
    pattern_hook = nullptr;
    energies_hook = nullptr;
    stop_workers();
    surveyed.clear();
    jobs.clear();
    next_send = 0;
    next_replay = 0;
    return true;
}
