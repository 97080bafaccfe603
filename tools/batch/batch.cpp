// glyphon-batch: the window program's recognition run on any files, without a window.
//
// Runs run_recognition on the offscreen platform and reports every processed image through the
// driver's two hooks: the energy table before the ranking sorts it, then the three best
// characters. With --labels it scores the run; --png and --frames save what the window would show.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "platform/data_path.h"
#include "platform/offscreen.h"
#include "recognition/characters.h"
#include "recognition/driver.h"
#include "recognition/fatal.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"
#include "tools/batch/jobs.h"

namespace {

struct batch_options {
    std::string samples = data_path("data/numeng.pos");  // beside the program when not here
    std::string images = data_path("input/numeng.1");
    int chars = MAX_CHAR;
    int cell = 4;
    long long seed = -1;           // -1: from the clock
    bool energies = false;
    bool plain = false;
    std::string labels;            // empty: no scoring
    std::string confusion;         // CSV of true character by first place
    std::string png;               // picture of the drawing area after the run
    std::string frames;            // one picture per processed image
    int jobs = 0;                  // processes that match; 0: one per core; 1: no worker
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

// "K of N images": K the images read so far, N the whole images of the stream. During the run
// the image just read (stream_index) counts; at the end stream_index is the buffer at the end
// of the stream, which is no image.
void print_progress(bool last)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long long read = last ? stream_index : stream_index + 1;
    fprintf(stderr, "\r%lld of %lld images, %.1f images/s  ", read, stream_images,
            seconds > 0 ? static_cast<double>(processed) / seconds : 0.0);
    if (last)
        fputc('\n', stderr);
    fflush(stderr);
}

void report_energies()
{
    if (options.plain)
        return;
    printf("image %d stream %lld points %u\n", image_number,
            static_cast<long long>(stream_index), input_count);
    if (!options.energies)
        return;
    // One block: "c C" and the nine energies. Several: "c C b" and the nine, block by block.
    for (int b = 0; b < block_count; ++b)
        for (int c = 0; c < char_count; ++c) {
            printf("%d %c", c, char_table[c]);
            if (block_count > 1)
                printf(" %d", b);
            for (int e = 0; e < 9; ++e)
                printf(" %.9g", static_cast<double>(block_energy[b][c][e]));
            putchar('\n');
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
        printf("top %c %c %c\n", char_table[min_char[0]], char_table[min_char[1]],
                char_table[min_char[2]]);
    fflush(stdout);

    if (!options.frames.empty()) {
        const std::string path = options.frames + "/image-" + std::to_string(image_number) + ".png";
        if (!offscreen_write_png(main_window, path.c_str()))
            fatalf("cannot write file %s\n", path.c_str());
    }
    score_result(stream_index, min_char);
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
    app.add_flag("--plain", options.plain, "print exactly what the window program prints")
        ->excludes(energies)->excludes(labels);
    app.add_option("--confusion", options.confusion,
                   "with --labels: CSV of labelled character by first answer")
        ->needs(labels);
    app.add_option("--png", options.png, "the picture the window shows after the run");
    app.add_option("--frames", options.frames, "DIR: image-K.png after every recognised image K");
    app.add_option("--jobs", options.jobs,
                   "match on N processes (default: one per core; 1: this process alone); the "
                   "output is the same for every N")
        ->check(CLI::Range(1, 256));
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
    if (options.jobs > 1 && !jobs_supported()) {
        fprintf(stderr, "glyphon-batch: --jobs above 1 needs worker processes, which this build "
                        "cannot start\n");
        return 2;
    }
    // Seeded once, as the window program seeds; a seed from the clock is told, so that the run
    // can be repeated with --seed.
    seed_mode = SEED_ONCE;
    if (options.seed >= 0) {
        seed_value = static_cast<uint32_t>(options.seed);
    } else {
        seed_value = static_cast<uint32_t>(time(nullptr));
        fprintf(stderr, "seed: %u\n", seed_value);
    }
    const int jobs = options.jobs > 0 ? options.jobs : jobs_supported() ? std::min(available_cores(), 256) : 1;
    prototype_count = options.prototypes == "all" ? 0 : std::stoi(options.prototypes);
    print_run_lines = options.plain;
    after_match_hook = report_energies;
    after_rank_hook = report_result;
    show_progress = isatty(STDERR_FILENO) != 0;
    const long long image_bytes = (IMAGE_SIDE + 7) / 8 * IMAGE_SIDE;
    stream_images = file_size(options.images) / image_bytes;
    started = std::chrono::steady_clock::now();

    // The folder of --frames is made when it is not there (its parent must be).
    std::error_code ignored;
    if (!options.frames.empty())
        std::filesystem::create_directory(options.frames, ignored);
    // The drawing area is seen only through --png and --frames; without them nothing is drawn.
    platform_window* window = offscreen_window();
    offscreen_set_drawn(window, !options.png.empty() || !options.frames.empty());
    if (jobs > 1) {
        // Without pictures the run in this process has nothing to draw, and no window: it then
        // takes the workers' energies without reading the sample records again.
        platform_window* shown = options.png.empty() && options.frames.empty() ? nullptr : window;
        if (!run_with_jobs(jobs, shown, options.samples.c_str(), options.chars,
                           options.images.c_str(), IMAGE_SIDE, IMAGE_SIDE, options.cell))
            return 0;   // a worker whose work is over
    } else {
        run_recognition(window, options.samples.c_str(), options.chars, options.images.c_str(),
                        IMAGE_SIDE, IMAGE_SIDE, "out", options.cell);
    }
    if (show_progress)
        print_progress(true);

    if (!options.png.empty() && !offscreen_write_png(window, options.png.c_str()))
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
