// glyphon-batch: the window program's recognition run on any files, without a window.
//
// Reads the sample file and the image stream once, runs the driver on the offscreen platform
// (run_with_jobs: on worker threads or on this one) and reports every processed image through
// the driver's two observers: the energy table before the ranking sorts it, then the three best
// characters. With --labels it scores the run; --png and --frames save what the window would show.
// Every failure comes back here as one line; main prints it and ends with status -1.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ctime>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "decision/vote.h"
#include "platform/data_path.h"
#include "platform/offscreen.h"
#include "recognition/characters.h"
#include "recognition/driver.h"
#include "recognition/image_stream.h"
#include "recognition/sample_file.h"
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
    bool png_given = false;        // --png was on the command line (an empty name is refused)
    std::string frames;            // one picture per processed image
    int jobs = 0;                  // threads that match; 0: one per core; 1: this one alone
    std::string prototypes = "1";  // blocks of the sample file matched: a count or "all"
    std::string vote;              // k of the vote, "auto" or empty (none asked for)
    std::string shortlist;         // N of the shortlist, "auto" or empty
    std::string extents;           // each image's ink extent before scaling
    double writer_size = 0;        // the writer's median ink size; 0: from the extents file
    bool accurate = false;
    int own_from_block = 0;        // the writer's own drawings: blocks from this one on (0: none)
    std::string own_weight;        // their vote weight, "auto" or empty (the parameter file's)
};

batch_options options;

// The decision parameters beside the sample file (with auto, --accurate or --extents), and the
// size of every stream image relative to the writer's median (0: unknown).
decision_params params;
std::vector<double> relative_sizes;

// Scoring: the true character of every stream image ('\0' where there is none).
std::vector<char> truth;
long long scored = 0, top1 = 0, top3 = 0, folded1 = 0, folded3 = 0;
long long confusion_table[MAX_CHAR][MAX_CHAR];
long long processed = 0;

// Progress on a terminal.
bool show_progress = false;
long long stream_images = 0;
std::chrono::steady_clock::time_point started;

// The labels file: one character a line, an empty line for a stream image without one. False
// with the one line in error when it cannot be read or a line is not one character.
bool read_labels(const std::string& path, std::string& error)
{
    FILE* stream = open_data_file(path.c_str(), "rb", error);
    if (stream == nullptr)
        return false;
    std::string line;
    int line_number = 0;
    bool ok = true;
    auto finish_line = [&]() {
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            truth.push_back('\0');
        } else if (line.size() == 1 && char_index(line[0]) >= 0) {
            truth.push_back(line[0]);
        } else if (ok) {
            char text[160];
            snprintf(text, sizeof text,
                     "bad labels file %s: line %d is \"%.20s\", not one character of 0-9, A-Z, a-z\n",
                     path.c_str(), line_number, line.c_str());
            error = text;
            ok = false;
        }
        line.clear();
    };
    int ch;
    while (ok && (ch = getc(stream)) != EOF) {
        if (ch == '\n')
            finish_line();
        else
            line.push_back(static_cast<char>(ch));
    }
    if (ok && !line.empty())
        finish_line();
    if (ok && ferror(stream)) {
        error = "cannot open file " + path + "\n";
        ok = false;
    }
    fclose(stream);
    return ok;
}

// "K of N images": K the images read so far, N the whole images of the stream. During the run
// the image just read (stream_index) counts; at the end stream_index is the buffer at the end
// of the stream, which is no image.
void print_progress(const recogniser& r, bool last)
{
    const long long stream_index = r.stream_index;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long long read = last ? stream_index : stream_index + 1;
    fprintf(stderr, "\r%lld of %lld images, %.1f images/s  ", read, stream_images,
            seconds > 0 ? static_cast<double>(processed) / seconds : 0.0);
    if (last)
        fputc('\n', stderr);
    fflush(stderr);
}

// Before the decision: the image's size relative to the writer's, for the case rule.
void set_relative_size(recogniser& r)
{
    const long long s = r.stream_index;
    r.relative_size = s >= 0 && s < static_cast<long long>(relative_sizes.size()) ? relative_sizes[s] : 0;
}

void report_energies(recogniser& r)
{
    set_relative_size(r);
    if (options.plain)
        return;
    printf("image %d stream %lld points %u\n", r.image_number,
            static_cast<long long>(r.stream_index), r.input_count);
    if (!options.energies)
        return;
    // One block: "c C" and the nine energies. Several: "c C b" and the nine, block by block.
    // The candidates that the shortlist left unmatched have no line.
    for (int b = 0; b < r.block_count; ++b)
        for (int c = 0; c < r.char_count; ++c) {
            if (!r.candidate_matched[b * r.char_count + c])
                continue;
            printf("%d %c", c, char_table[c]);
            if (r.block_count > 1)
                printf(" %d", b);
            for (int e = 0; e < 9; ++e)
                printf(" %.9g", static_cast<double>(r.block_energy[b][c][e]));
            putchar('\n');
        }
}

// Counts the result of stream image s, whose three best characters are first, second, third.
void score_result(const recogniser& r, long long s, const int32_t first_three[3])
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
        print_progress(r, false);
}

// The first picture of --frames that could not be written ends the program once the run is over.
std::string frame_error;

void report_result(recogniser& r)
{
    if (!options.plain)
        printf("top %c %c %c\n", char_table[r.min_char[0]], char_table[r.min_char[1]],
                char_table[r.min_char[2]]);
    fflush(stdout);

    if (!options.frames.empty() && frame_error.empty()) {
        const std::string path = options.frames + "/image-" + std::to_string(r.image_number) + ".png";
        if (!offscreen_write_png(r.main_window, path.c_str()))
            frame_error = "cannot write file " + path + "\n";
    }
    score_result(r, r.stream_index, r.min_char);
}

double percent(long long part, long long whole)
{
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

bool write_confusion(const std::string& path, int char_count)
{
    FILE* out = fopen(path.c_str(), "w");
    if (out == nullptr)
        return false;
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
    const bool written = !ferror(out);
    return fclose(out) == 0 && written;
}

// The five most frequent confusions (true character read as another), most frequent first.
void print_top_confusions(int char_count)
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

// The whole stream at path, read once: false with the one line in error when it cannot be
// opened or read.
bool read_stream_bytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error)
{
    FILE* stream = open_data_file(path.c_str(), "rb", error);
    if (stream == nullptr)
        return false;
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = ferror(stream) != 0;
    fclose(stream);
    if (failed)
        error = "cannot open file " + path + "\n";
    return !failed;
}

// What a file that is not an image stream says in its first bytes, or null: the signatures of
// the picture formats that users hand over by mistake.
const char* picture_format(const std::vector<unsigned char>& bytes)
{
    auto starts = [&bytes](const char* signature, size_t length) {
        return bytes.size() >= length && memcmp(bytes.data(), signature, length) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return "PNG";
    if (starts("\xff\xd8\xff", 3))
        return "JPEG";
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return "GIF";
    return nullptr;
}

// Whether a file can be made at path (tried by making it and removing it again when it was
// not there before).
bool writable(const std::string& path)
{
    struct stat info;
    const bool existed = stat(path.c_str(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode))
        return false;
    FILE* out = fopen(path.c_str(), existed ? "ab" : "wb");
    if (out == nullptr)
        return false;
    fclose(out);
    if (!existed)
        remove(path.c_str());
    return true;
}

// "a count from lo to hi, or auto" for CLI's checks.
std::function<std::string(const std::string&)> count_or_auto(int lo, int hi, bool zero)
{
    return [lo, hi, zero](const std::string& v) {
        int n = 0;
        const bool number = sscanf(v.c_str(), "%d", &n) == 1 && std::to_string(n) == v;
        if (v == "auto" || (number && ((n >= lo && n <= hi) || (zero && n == 0))))
            return std::string();
        return (zero ? std::string("0 or ") : std::string()) + "a count from " + std::to_string(lo) +
               " to " + std::to_string(hi) + ", or auto";
    };
}

// The parameter file beside a sample file: FILE.params for FILE.pos (else the name + .params).
std::string params_path(const std::string& samples)
{
    const size_t dot = samples.rfind('.');
    const size_t slash = samples.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        samples.substr(dot) == ".pos")
        return samples.substr(0, dot) + ".params";
    return samples + ".params";
}

// The extents file (docs/formats-extents.md): one line per stream image, "WIDTH HEIGHT" or "-".
// False with the one line in error when it cannot be read or a line is not an extent.
bool read_extents(const std::string& path, std::vector<std::pair<double, double>>& extents,
                  std::vector<bool>& known, std::string& error)
{
    FILE* stream = open_data_file(path.c_str(), "rb", error);
    if (stream == nullptr)
        return false;
    std::string text;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0)
        text.append(chunk, got);
    const bool failed = ferror(stream) != 0;
    fclose(stream);
    if (failed) {
        error = "cannot open file " + path + "\n";
        return false;
    }
    size_t at = 0;
    int line_number = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "-") {
            extents.push_back({0, 0});
            known.push_back(false);
            continue;
        }
        double width = 0, height = 0;
        char rest = 0;
        if (sscanf(line.c_str(), "%lf %lf %c", &width, &height, &rest) != 2 || !std::isfinite(width) ||
            !std::isfinite(height) || width < 0 || height < 0) {
            char message[200];
            snprintf(message, sizeof message,
                     "bad extents file %s: line %d is \"%.30s\", not a width and a height (or -)\n",
                     path.c_str(), line_number, line.c_str());
            error = message;
            return false;
        }
        extents.push_back({width, height});
        known.push_back(true);
    }
    return true;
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
        "--vote K: the K best ranked candidates vote for the three best characters, the one\n"
        "  at place p (0 first) with weight (K - p) / K; auto: the vote line of the parameter\n"
        "  file beside the sample file (FILE.params for FILE.pos).\n"
        "--shortlist N: two stages: the first 4 blocks are matched and ranked, and of the\n"
        "  further blocks only the candidates of the N best characters are matched; the\n"
        "  decision ranks all candidates of those N characters (auto: the parameter file's).\n"
        "  With --energies the candidates left unmatched have no line.\n"
        "  --vote and --shortlist match every whole block unless --prototypes says otherwise.\n"
        "--extents FILE: each stream image's ink extent before scaling, as glyphon-stream\n"
        "  --extents writes it (docs/formats-extents.md); with the writer's median size (the\n"
        "  median of the file's extents, so a stream of one writer's drawings, or\n"
        "  --writer-size) the parameter file's case rule chooses between c and C, o, O and 0,\n"
        "  ... by the ink's size relative to the writer's.\n"
        "--accurate: the most accurate measured combination, in one word: the samples\n"
        "  data/numeng-all.pos (unless --samples), every block, --shortlist auto, --vote auto,\n"
        "  and with --extents the case rule.\n"
        "--own-from-block B: the blocks from block B on (B counted from 0) are the writer's\n"
        "  own drawings, as glyphon-pad puts them after the shipped ones; with a vote, each\n"
        "  of their votes weighs --own-weight W (auto, the default: the parameter file's\n"
        "  own-weight line).\n"
        "Exit status: 0; 255 after a fatal error (one line on standard output, or on standard\n"
        "error when standard output cannot be written); 2 for a bad option.");
    auto* samples_option =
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
    auto* png = app.add_option("--png", options.png, "the picture the window shows after the run");
    app.add_option("--frames", options.frames, "DIR: image-K.png after every recognised image K");
    app.add_option("--jobs", options.jobs,
                   "match on N threads (default: one per core; 1: this thread alone); the "
                   "output is the same for every N")
        ->check(CLI::Range(1, 256).description(""))->type_name("N");
    app.add_option("--vote", options.vote, "K best candidates vote for the three best (or auto)")
        ->check(count_or_auto(1, MAX_BLOCK * MAX_CHAR, false));
    app.add_option("--shortlist", options.shortlist,
                   "two stages: only the N best characters of the first 4 blocks matched further "
                   "(0: none, or auto)")
        ->check(count_or_auto(3, MAX_CHAR, true));
    auto* extents = app.add_option("--extents", options.extents,
                                   "each image's ink extent before scaling (glyphon-stream --extents)");
    app.add_option("--writer-size", options.writer_size,
                   "the writer's median ink size, in the extents' units (default: of the extents)")
        ->check(CLI::PositiveNumber)->needs(extents);
    app.add_flag("--accurate", options.accurate,
                 "the most accurate measured reading: data/numeng-all.pos, every block, the "
                 "parameter file's shortlist and vote, the case rule with --extents");
    auto* own_from = app.add_option("--own-from-block", options.own_from_block,
                                    "blocks from B on (from 0) are the writer's own drawings")
                         ->check(CLI::Range(1, MAX_BLOCK - 1));
    app.add_option("--own-weight", options.own_weight,
                   "vote weight of the writer's own drawings (default auto: the parameter file's)")
        ->check(count_or_auto(1, 1000, false))->needs(own_from);
    auto* prototypes = app.add_option("--prototypes", options.prototypes,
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
        options.png_given = png->count() > 0;
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        fprintf(stderr, "%s\nusage: glyphon-batch [--samples FILE] [--images FILE] [--chars N] "
                        "[--cell N] [--seed N] [--energies | --plain] [--labels FILE] ... (--help)\n",
                e.what());
        return 2;
    }

    // Every failure ends here: its one line on standard output, status -1.
    std::string error;
    auto fatal = [&error]() {
        fputs(error.c_str(), stdout);
        fflush(stdout);
        return -1;
    };
    if (!options.labels.empty() && !read_labels(options.labels, error))
        return fatal();
    if (options.png_given && options.png.empty()) {
        fprintf(stderr, "glyphon-batch: --png needs a file name\n");
        return 2;
    }
    // The decision: --accurate fills in what was not asked for; auto and the case rule read the
    // parameter file beside the sample file.
    if (options.accurate) {
        if (samples_option->count() == 0)
            options.samples = "data/numeng-all.pos";
        if (options.vote.empty())
            options.vote = "auto";
        if (options.shortlist.empty())
            options.shortlist = "auto";
    }
    const bool deciding = !options.vote.empty() || !options.shortlist.empty();
    if (options.own_from_block > 0 && options.own_weight.empty())
        options.own_weight = "auto";
    if (options.vote == "auto" || options.shortlist == "auto" || !options.extents.empty() ||
        options.own_weight == "auto") {
        decision_params_result read = read_decision_params(params_path(options.samples));
        if (const decision_params_error* bad = std::get_if<decision_params_error>(&read)) {
            error = "glyphon-batch: " + bad->message + "\n";
            return fatal();
        }
        params = std::get<decision_params>(read);
    }
    // What the run is to write must be writable before it starts, not found out after it.
    std::error_code ignored;
    if (!options.frames.empty())
        std::filesystem::create_directory(options.frames, ignored);   // its parent must be there
    for (const std::string* out : {&options.png, &options.confusion}) {
        if (!out->empty() && !writable(*out)) {
            error = "cannot write file " + *out + "\n";
            return fatal();
        }
    }
    if (!options.frames.empty() && !writable(options.frames + "/image-0.png")) {
        error = "cannot write file " + options.frames + "/image-0.png\n";
        return fatal();
    }

    sample_set samples;
    if (!read_sample_set(options.samples.c_str(), samples, error))
        return fatal();
    // A file the run refuses says so in its one line; one it takes with characters missing at
    // its end is told about here.
    // A vote or a shortlist matches every block unless --prototypes says otherwise.
    const int32_t blocks_asked = (options.prototypes == "all" || (deciding && prototypes->count() == 0))
                                     ? 0
                                     : std::stoi(options.prototypes);
    int32_t blocks_matched = 0;
    if (!check_samples(samples, options.chars, blocks_asked, &blocks_matched, error))
        return fatal();
    if (samples.records() < options.chars)
        fprintf(stderr, "glyphon-batch: sample file %s holds %d record%s: characters from '%c' on "
                        "are never matched\n",
                options.samples.c_str(), samples.records(), samples.records() == 1 ? "" : "s",
                char_table[samples.records()]);
    std::vector<unsigned char> stream;
    if (!read_stream_bytes(options.images, stream, error))
        return fatal();
    if (const char* format = picture_format(stream)) {
        error = "glyphon-batch: " + options.images + " is a " + format +
                " picture, not an image stream (glyphon-stream makes one from pictures)\n";
        return fatal();
    }
    const long long image_bytes = (IMAGE_SIDE + 7) / 8 * IMAGE_SIDE;
    if (static_cast<long long>(stream.size()) < image_bytes) {
        char text[256];
        snprintf(text, sizeof text,
                 "glyphon-batch: %s holds %zu bytes, less than one image of %lld bytes\n",
                 options.images.c_str(), stream.size(), image_bytes);
        error = text;
        return fatal();
    }
    stream_images = static_cast<long long>(stream.size()) / image_bytes;
    if (!truth.empty() && static_cast<long long>(truth.size()) != stream_images)
        fprintf(stderr, "glyphon-batch: labels file %s has %zu lines, the stream %lld images\n",
                options.labels.c_str(), truth.size(), stream_images);

    if (!options.extents.empty()) {
        std::vector<std::pair<double, double>> extent;
        std::vector<bool> known;
        if (!read_extents(options.extents, extent, known, error))
            return fatal();
        if (static_cast<long long>(extent.size()) != stream_images) {
            error = "glyphon-batch: extents file " + options.extents + " has " +
                    std::to_string(extent.size()) + " lines, the stream " +
                    std::to_string(stream_images) + " images\n";
            return fatal();
        }
        const size_measure measure = params.case_rule.measure;
        double median = options.writer_size;
        if (median <= 0) {
            std::vector<double> sizes;
            for (size_t i = 0; i < extent.size(); ++i)
                if (known[i])
                    sizes.push_back(ink_size(measure, extent[i].first, extent[i].second));
            if (!sizes.empty()) {
                std::sort(sizes.begin(), sizes.end());
                const size_t half = sizes.size() / 2;
                median = sizes.size() % 2 == 1 ? sizes[half] : (sizes[half - 1] + sizes[half]) / 2;
            }
        }
        relative_sizes.assign(extent.size(), 0);
        for (size_t i = 0; i < extent.size(); ++i)
            if (known[i] && median > 0)
                relative_sizes[i] = ink_size(measure, extent[i].first, extent[i].second) / median;
    }

    std::unique_ptr<recogniser> run(new recogniser);
    recogniser& r = *run;
    // Seeded once, as the window program seeds; a seed from the clock is told, so that the run
    // can be repeated with --seed.
    r.seed_mode = SEED_ONCE;
    if (options.seed >= 0) {
        r.seed_value = static_cast<uint32_t>(options.seed);
    } else {
        r.seed_value = static_cast<uint32_t>(time(nullptr));
        fprintf(stderr, "seed: %u\n", r.seed_value);
    }
    const int jobs = options.jobs > 0 ? options.jobs : std::min(available_cores(), 256);
    r.prototype_count = blocks_asked;
    if (!options.vote.empty())
        r.vote = options.vote == "auto" ? params.vote : std::stoi(options.vote);
    if (!options.shortlist.empty())
        r.shortlist = options.shortlist == "auto" ? params.shortlist : std::stoi(options.shortlist);
    if (!options.extents.empty())
        r.case_rule = &params.case_rule;
    if (options.own_from_block > 0) {
        r.own_from_block = options.own_from_block;
        r.own_weight = options.own_weight == "auto" ? params.own_weight : std::stoi(options.own_weight);
    }
    r.print_run_lines = options.plain;
    r.after_match = report_energies;
    r.after_rank = report_result;
    show_progress = isatty(STDERR_FILENO) != 0;
    started = std::chrono::steady_clock::now();

    // The drawing area is seen only through --png and --frames; without them nothing is drawn.
    // Without pictures the run has no window at all: with energies from worker threads it then
    // does not even read the sample records again.
    platform_window* window = offscreen_window();
    const bool pictures = !options.png.empty() || !options.frames.empty();
    offscreen_set_drawn(window, pictures);
    if (!run_with_jobs(r, jobs, pictures ? window : nullptr, samples, options.chars, stream,
                       IMAGE_SIDE, IMAGE_SIDE, options.cell)) {
        error = r.error;
        return fatal();
    }
    if (show_progress)
        print_progress(r, true);
    if (!frame_error.empty()) {
        error = frame_error;
        return fatal();
    }
    if (!options.png.empty() && !offscreen_write_png(window, options.png.c_str())) {
        error = "cannot write file " + options.png + "\n";
        return fatal();
    }
    if (!options.labels.empty()) {
        printf("accuracy: %lld images, top1 %.1f%%, top3 %.1f%%, folded top1 %.1f%%, top3 %.1f%%\n",
               scored, percent(top1, scored), percent(top3, scored), percent(folded1, scored),
               percent(folded3, scored));
        printf("skipped: %lld images\n", static_cast<long long>(r.stream_index) - processed);
        if (!options.confusion.empty()) {
            if (!write_confusion(options.confusion, r.char_count)) {
                error = "cannot write file " + options.confusion + "\n";
                return fatal();
            }
            print_top_confusions(r.char_count);
        }
    }
    // Every line must have reached its reader: a full disk or a closed pipe is a failure.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "glyphon-batch: cannot write standard output: %s\n", strerror(errno));
        return -1;
    }
    return 0;
}
