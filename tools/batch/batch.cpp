// glyphon-batch: the window program's recognition run on any files, without a window.
//
// Runs run_recognition on the offscreen platform and reports every processed image through the
// driver's two hooks: the energy table before the ranking sorts it, then the three best
// characters. With --labels it scores the run; --png and --frames save what the window would show.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/offscreen.h"
#include "recognition/characters.h"
#include "recognition/driver.h"
#include "recognition/fatal.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"

namespace {

struct batch_options {
    std::string samples = "data/numeng.pos";
    std::string images = "input/numeng.1";
    int chars = MAX_CHAR;
    int cell = 4;
    long long seed = -1;           // -1: from the clock
    bool energies = false;
    bool plain = false;
    std::string labels;            // empty: no scoring
    std::string confusion;         // CSV of true character by first place
    std::string png;               // picture of the drawing area after the run
    std::string frames;            // one picture per processed image
    int jobs = 0;                  // worker processes; 0: recognise in this process
    std::string prototypes = "1";  // blocks of the sample file matched: a count or "all"
};

batch_options options;

// Scoring: the true character of every stream image ('\0' where there is none).
std::vector<char> truth;
long long scored = 0, top1 = 0, top3 = 0, folded1 = 0, folded3 = 0;
long long confusion_table[MAX_CHAR][MAX_CHAR];
long long processed = 0;

// Progress on a terminal.
bool show_progress = false;
long long stream_images = 0;
std::chrono::steady_clock::time_point started;

void read_labels(const std::string& path)
{
    FILE* stream = open_data_file(path.c_str(), "rb");
    std::string line;
    int line_number = 0;
    auto finish_line = [&]() {
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            truth.push_back('\0');
        } else if (line.size() == 1 && char_index(line[0]) >= 0) {
            truth.push_back(line[0]);
        } else {
            fatalf("bad labels file %s: line %d is \"%.20s\", not one character of 0-9, A-Z, a-z\n",
                   path.c_str(), line_number, line.c_str());
        }
        line.clear();
    };
    int ch;
    while ((ch = getc(stream)) != EOF) {
        if (ch == '\n')
            finish_line();
        else
            line.push_back(static_cast<char>(ch));
    }
    if (!line.empty())
        finish_line();
    fclose(stream);
}

void print_progress(bool last)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long long read = stream_index + 1;
    fprintf(stderr, "\r%lld of %lld images, %.1f images/s  ", read, stream_images,
            seconds > 0 ? static_cast<double>(processed) / seconds : 0.0);
    if (last)
        fputc('\n', stderr);
    fflush(stderr);
}

// Where the per-image lines go: standard output, or in a worker of --jobs the image's record.
FILE* report_out = stdout;

void report_energies()
{
    if (options.plain)
        return;
    fprintf(report_out, "image %d stream %lld points %u\n", image_number,
            static_cast<long long>(stream_index), input_count);
    if (!options.energies)
        return;
    // One block: "c C" and the nine energies. Several: "c C b" and the nine, block by block.
    for (int b = 0; b < block_count; ++b)
        for (int c = 0; c < char_count; ++c) {
            fprintf(report_out, "%d %c", c, char_table[c]);
            if (block_count > 1)
                fprintf(report_out, " %d", b);
            for (int e = 0; e < 9; ++e)
                fprintf(report_out, " %.9g", static_cast<double>(block_energy[b][c][e]));
            fputc('\n', report_out);
        }
}

// Counts the result of stream image s, whose three best characters are first, second, third.
void score_result(long long s, const int32_t first_three[3])
{
    ++processed;
    if (s < static_cast<long long>(truth.size()) && truth[s] != '\0') {
        const char best[3] = {char_table[first_three[0]], char_table[first_three[1]],
                              char_table[first_three[2]]};
        const char want = truth[s];
        ++scored;
        top1 += best[0] == want;
        top3 += best[0] == want || best[1] == want || best[2] == want;
        const char class_wanted = folded_label(want);
        folded1 += folded_label(best[0]) == class_wanted;
        folded3 += folded_label(best[0]) == class_wanted || folded_label(best[1]) == class_wanted ||
                   folded_label(best[2]) == class_wanted;
        ++confusion_table[char_index(want)][first_three[0]];
    }
    if (show_progress)
        print_progress(false);
}

void report_result()
{
    if (!options.plain)
        fprintf(report_out, "top %c %c %c\n", char_table[min_char[0]], char_table[min_char[1]],
                char_table[min_char[2]]);
    fflush(report_out);

    if (!options.frames.empty()) {
        const std::string path = options.frames + "/image-" + std::to_string(image_number) + ".png";
        if (!offscreen_write_png(main_window, path.c_str()))
            fatalf("cannot write file %s\n", path.c_str());
    }
    score_result(stream_index, min_char);
}

// ---- --jobs: worker processes ------------------------------------------------------------------
//
// Worker k of N matches the stream images S with S mod N = k (match_stride, match_offset) and
// writes one record per matched image to its pipe: a line "@ S first second third length", then
// length bytes of the image's report lines. At the end the worker writes "@ end S", S the stream
// index of the last buffer read. A fatal error in a worker prints its message (lines not
// starting with "@") and then "@ fatal S", S the image being matched. The parent merges the
// records in stream order; at a fatal record it prints the message and ends as a run in one
// process would have ended there, with the images before it reported and none after.

char* record_text = nullptr;      // the worker's report lines of the current image
size_t record_length = 0;
bool worker_done = false;         // the worker's run is over; set before its normal exit

// A worker that ends otherwise has met a fatal error, whose message it has just printed.
void worker_at_exit()
{
    if (!worker_done) {
        printf("@ fatal %lld\n", static_cast<long long>(stream_index));
        fflush(stdout);
    }
}

void worker_report_result()
{
    fprintf(report_out, "top %c %c %c\n", char_table[min_char[0]], char_table[min_char[1]],
            char_table[min_char[2]]);
    fflush(report_out);
    printf("@ %lld %d %d %d %zu\n", static_cast<long long>(stream_index), min_char[0], min_char[1],
           min_char[2], record_length);
    fwrite(record_text, 1, record_length, stdout);
    fflush(stdout);
    rewind(report_out);
}

void run_worker(int k)
{
    match_stride = options.jobs;
    match_offset = k;
    show_progress = false;
    report_out = open_memstream(&record_text, &record_length);
    if (report_out == nullptr)
        fatal("glyphon-batch: cannot make a worker's record buffer\n");
    after_rank_hook = worker_report_result;
    atexit(worker_at_exit);
    run_recognition(offscreen_window(), options.samples.c_str(), options.chars,
                    options.images.c_str(), IMAGE_SIDE, IMAGE_SIDE, "out", options.cell);
    printf("@ end %lld\n", static_cast<long long>(stream_index));
    fflush(stdout);
    worker_done = true;
    fclose(report_out);
    free(record_text);
}

struct worker_pipe {
    int fd = -1;                  // read end; -1 once closed
    pid_t pid = 0;
    std::string input;            // bytes read and not yet taken apart
    struct record {
        long long stream;
        int32_t first_three[3];
        std::string text;         // the report lines, or the message of a fatal error
        bool fatal;
    };
    std::vector<record> records;  // complete records not yet printed, in stream order
    size_t next_record = 0;
    bool ended = false;           // its "@ end" line has come
    std::string message;          // lines of a fatal message, until its "@ fatal" line
};

// Takes the complete lines and records out of w.input.
void take_records(worker_pipe& w, long long* last_stream)
{
    for (;;) {
        const size_t eol = w.input.find('\n');
        if (eol == std::string::npos)
            return;
        const std::string line = w.input.substr(0, eol);
        if (line.rfind("@ end ", 0) == 0) {
            *last_stream = std::max(*last_stream, std::stoll(line.substr(6)));
            w.ended = true;
            w.input.erase(0, eol + 1);
            continue;
        }
        if (line.rfind("@ fatal ", 0) == 0) {
            w.records.push_back({std::stoll(line.substr(8)), {0, 0, 0}, w.message, true});
            w.message.clear();
            w.input.erase(0, eol + 1);
            continue;
        }
        if (line.rfind("@ ", 0) != 0) {
            w.message += line + "\n";
            w.input.erase(0, eol + 1);
            continue;
        }
        worker_pipe::record r{};
        size_t length = 0;
        if (sscanf(line.c_str(), "@ %lld %d %d %d %zu", &r.stream, &r.first_three[0], &r.first_three[1],
                   &r.first_three[2], &length) != 5)
            fatalf("glyphon-batch: bad record from a worker: %.40s\n", line.c_str());
        if (w.input.size() < eol + 1 + length)
            return;
        r.text = w.input.substr(eol + 1, length);
        w.input.erase(0, eol + 1 + length);
        w.records.push_back(std::move(r));
    }
}

// Prints, in stream order, every record that no worker can still precede.
void print_ready(std::vector<worker_pipe>& workers)
{
    for (;;) {
        worker_pipe* first = nullptr;
        for (worker_pipe& w : workers) {
            if (w.next_record < w.records.size()) {
                if (first == nullptr || w.records[w.next_record].stream < first->records[first->next_record].stream)
                    first = &w;
            } else if (w.fd >= 0) {
                return;   // this worker's next record may come first
            }
        }
        if (first == nullptr)
            return;
        const worker_pipe::record& r = first->records[first->next_record++];
        fputs(r.text.c_str(), stdout);
        fflush(stdout);
        if (r.fatal) {
            for (worker_pipe& w : workers)
                kill(w.pid, SIGTERM);
            for (worker_pipe& w : workers)
                waitpid(w.pid, nullptr, 0);
            fatal_exit(-1);
        }
        score_result(r.stream, r.first_three);
        if (first->next_record == first->records.size()) {
            first->records.clear();
            first->next_record = 0;
        }
    }
}

// Runs the stream on options.jobs workers; returns the stream index of the last buffer read.
long long run_jobs()
{
    // A missing file ends the run here, with one message, before any worker starts.
    fclose(open_data_file(options.samples.c_str(), "rb"));
    fclose(open_data_file(options.images.c_str(), "rb"));
    std::vector<worker_pipe> workers(options.jobs);
    fflush(stdout);
    for (int k = 0; k < options.jobs; ++k) {
        int ends[2];
        if (pipe(ends) != 0)
            fatal("glyphon-batch: cannot make a pipe for a worker\n");
        const pid_t pid = fork();
        if (pid < 0)
            fatal("glyphon-batch: cannot start a worker process\n");
        if (pid == 0) {
            for (int j = 0; j < k; ++j)
                close(workers[j].fd);
            close(ends[0]);
            dup2(ends[1], STDOUT_FILENO);
            close(ends[1]);
            run_worker(k);
            exit(0);
        }
        close(ends[1]);
        workers[k].fd = ends[0];
        workers[k].pid = pid;
    }

    long long last_stream = -1;
    std::vector<pollfd> polled;
    char chunk[65536];
    for (;;) {
        polled.clear();
        for (worker_pipe& w : workers)
            if (w.fd >= 0)
                polled.push_back({w.fd, POLLIN, 0});
        if (polled.empty())
            break;
        if (poll(polled.data(), polled.size(), -1) < 0)
            continue;
        for (const pollfd& p : polled) {
            if (p.revents == 0)
                continue;
            worker_pipe& w = *std::find_if(workers.begin(), workers.end(),
                                           [&](const worker_pipe& x) { return x.fd == p.fd; });
            const ssize_t got = read(w.fd, chunk, sizeof chunk);
            if (got > 0) {
                w.input.append(chunk, static_cast<size_t>(got));
                take_records(w, &last_stream);
            } else if (got == 0) {
                close(w.fd);
                w.fd = -1;
            }
        }
        print_ready(workers);
    }
    print_ready(workers);

    bool failed = false;
    for (worker_pipe& w : workers) {
        int status = 0;
        waitpid(w.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !w.ended)
            failed = true;
    }
    if (failed) {
        fflush(stdout);
        exit(-1);
    }
    return last_stream;
}

double percent(long long part, long long whole)
{
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

void write_confusion(const std::string& path)
{
    FILE* out = fopen(path.c_str(), "w");
    if (out == nullptr)
        fatalf("cannot write file %s\n", path.c_str());
    fputs("true\\first", out);
    for (int c = 0; c < char_count; ++c)
        fprintf(out, ",%c", char_table[c]);
    fputc('\n', out);
    for (int t = 0; t < char_count; ++t) {
        fputc(char_table[t], out);
        for (int c = 0; c < char_count; ++c)
            fprintf(out, ",%lld", confusion_table[t][c]);
        fputc('\n', out);
    }
    if (fclose(out) != 0)
        fatalf("cannot write file %s\n", path.c_str());
}

// The five most frequent confusions (true character read as another), most frequent first.
void print_top_confusions()
{
    struct confusion { long long count; int truth; int read; };
    std::vector<confusion> all;
    for (int t = 0; t < char_count; ++t)
        for (int c = 0; c < char_count; ++c)
            if (t != c && confusion_table[t][c] > 0)
                all.push_back({confusion_table[t][c], t, c});
    std::stable_sort(all.begin(), all.end(),
                     [](const confusion& a, const confusion& b) { return a.count > b.count; });
    printf("confusions:");
    for (size_t k = 0; k < all.size() && k < 5; ++k)
        printf(" %c->%c %lld", char_table[all[k].truth], char_table[all[k].read], all[k].count);
    putchar('\n');
}

long long file_size(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"glyphon-batch: recognise a stream of 120 x 120 one-bit images without a window.\n"
                 "Prints per recognised image \"image K stream S points N\" (K counts recognised\n"
                 "images, S is the image's place in the stream, N its input points) and\n"
                 "\"top A B C\", the three best characters."};
    app.footer(
        "--chars N: only the first N characters of 0-9, A-Z, a-z are tried (the first N records\n"
        "  of the sample file), so every answer is one of them.\n"
        "--cell N: in the matching, an input point looks for its nearest sample point only\n"
        "  within (sample height / N + 1) grid rows and (sample width / N + 1) columns of where\n"
        "  it falls on the sample; a larger N makes that search window smaller.\n"
        "With --labels, after the run:\n"
        "  accuracy: N images, top1 .., top3 .., folded top1 .., top3 ..\n"
        "    N counts the recognised images that have a label. top1: the first answer is the\n"
        "    labelled character; top3: it is one of the three answers. folded: the same in the\n"
        "    35 classes of the UJI Pen Characters data set, in which a letter counts whatever\n"
        "    its case and 0, O and o are one class (so 'c' read as 'C' counts as right).\n"
        "  skipped: N images\n"
        "    images of the stream not recognised because they give no input points: blank,\n"
        "    or ink on all but at most 10 pixels. A trailing partial image is never\n"
        "    recognised and not counted.\n"
        "Exit status: 0; 255 after a fatal error (one line on standard output); 2 for a bad option.");
    app.add_option("--samples", options.samples, "sample file (per character of 0-9, A-Z, a-z)")
        ->capture_default_str();
    app.add_option("--images", options.images, "image stream (1800 bytes an image)")
        ->capture_default_str();
    app.add_option("--chars", options.chars, "characters tried: the first N of 0-9, A-Z, a-z")
        ->check(CLI::Range(3, MAX_CHAR))->capture_default_str();
    app.add_option("--cell", options.cell, "winner search window: 1/N of the sample's size")
        ->check(CLI::Range(1, 1 << 30))->capture_default_str();
    app.add_option("--seed", options.seed, "seed of the random presentation order (default: clock)")
        ->check(CLI::Range(0LL, 4294967295LL));
    auto* energies = app.add_flag("--energies", options.energies,
                                  "also print the nine energies of every character");
    auto* labels = app.add_option("--labels", options.labels,
                                  "true character of each stream image, one a line: scores");
    auto* plain = app.add_flag("--plain", options.plain, "print exactly what the window program prints")
        ->excludes(energies)->excludes(labels);
    app.add_option("--confusion", options.confusion,
                   "with --labels: CSV of labelled character by first answer")
        ->needs(labels);
    auto* png = app.add_option("--png", options.png, "the picture the window shows after the run");
    auto* frames = app.add_option("--frames", options.frames,
                                  "DIR: image-K.png after every recognised image K");
    app.add_option("--jobs", options.jobs,
                   "recognise with N worker processes; each image seeded with seed + its stream index")
        ->check(CLI::Range(1, 256))->excludes(frames)->excludes(png)->excludes(plain);
    app.add_option("--prototypes", options.prototypes,
                   "blocks of 62 samples of the sample file matched per image (1 to 64, or all)")
        ->check([](const std::string& v) {
            int n = 0;
            return v == "all" || (sscanf(v.c_str(), "%d", &n) == 1 && std::to_string(n) == v &&
                                  n >= 1 && n <= MAX_BLOCK)
                       ? std::string()
                       : std::string("a count from 1 to 64, or all");
        })
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        fprintf(stderr, "%s\nusage: glyphon-batch [--samples FILE] [--images FILE] [--chars N] "
                        "[--cell N] [--seed N] [--energies | --plain] [--labels FILE] ... (--help)\n",
                e.what());
        return 2;
    }

    if (!options.labels.empty())
        read_labels(options.labels);
    if (options.seed >= 0) {
        seed_mode = SEED_ONCE;
        seed_value = static_cast<uint32_t>(options.seed);
    }
    if (options.jobs > 0) {
        // Each image from its own seed, so that its result does not depend on the worker count.
        seed_mode = SEED_PER_IMAGE;
        if (options.seed < 0)
            seed_value = static_cast<uint32_t>(time(nullptr));
    }
    prototype_count = options.prototypes == "all" ? 0 : std::stoi(options.prototypes);
    print_run_lines = options.plain;
    after_match_hook = report_energies;
    after_rank_hook = report_result;
    show_progress = isatty(STDERR_FILENO) != 0;
    const long long image_bytes = (IMAGE_SIDE + 7) / 8 * IMAGE_SIDE;
    stream_images = (file_size(options.images) + image_bytes - 1) / image_bytes;
    started = std::chrono::steady_clock::now();

    if (!options.frames.empty())
        mkdir(options.frames.c_str(), 0777);
    // The drawing area is seen only through --png and --frames; without them nothing is drawn.
    offscreen_set_drawn(offscreen_window(), !options.png.empty() || !options.frames.empty());
    platform_window* window = nullptr;
    if (options.jobs > 0) {
        stream_index = run_jobs();
    } else {
        window = offscreen_window();
        run_recognition(window, options.samples.c_str(), options.chars, options.images.c_str(),
                        IMAGE_SIDE, IMAGE_SIDE, "out", options.cell);
    }
    if (show_progress)
        print_progress(true);

    if (window != nullptr && !options.png.empty() && !offscreen_write_png(window, options.png.c_str()))
        fatalf("cannot write file %s\n", options.png.c_str());
    if (!options.labels.empty()) {
        printf("accuracy: %lld images, top1 %.1f%%, top3 %.1f%%, folded top1 %.1f%%, top3 %.1f%%\n",
               scored, percent(top1, scored), percent(top3, scored), percent(folded1, scored),
               percent(folded3, scored));
        printf("skipped: %lld images\n", static_cast<long long>(stream_index) - processed);
        if (!options.confusion.empty()) {
            write_confusion(options.confusion);
            print_top_confusions();
        }
    }
    return 0;
}
