// glyphon-batch: the window program's recognition run on any files, without a window.
//
// main is a list of steps: the command line, the decision (--accurate, the parameter file), the
// outputs checked, the sample file, the stream, the extents, the seed, the run, the score. The
// run reads the stream through the library's reader as a stream read in pieces (the survey
// gives every image's place in the run; --jobs readers read images as they come free; this
// thread prints them in stream order with the library's batch_lines), or, for what the reader
// does not do (--png and --frames, other --chars or --cell), through the
// driver (run_with_jobs) and its two observers: the energy table before the ranking sorts it,
// then the three best characters. Both give the same bytes. With --labels it scores the run.
// Every failure comes back here as one line; main prints it and ends with status -1.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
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
#include "glyphon/glyphon.h"
#include "pattern/upright.h"
#include "pen/labels.h"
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
    bool samples_given = false;    // --samples was on the command line
    bool prototypes_given = false; // --prototypes was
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
    std::string own_extents;       // the ink extents of the writer's own drawings, 0-9 A-Z a-z
    std::string strokes;           // each image's strokes (counts, - unknown)
    std::string own_strokes;       // the strokes of the writer's own drawings, 0-9 A-Z a-z
    bool upright = false;          // samples and images set upright by their slant
};

batch_options options;

// The decision parameters beside the sample file (with auto, --accurate or --extents), and the
// size of every stream image relative to the writer's median (0: unknown).
decision_params params;
std::vector<double> relative_sizes;
std::vector<double> aspect_ratios;   // each image's ink width / height (0 unknown), with --extents
std::vector<int> stroke_counts;      // each image's strokes (0 unknown), with --strokes

// Scoring: the true character of every stream image ('\0' where there is none).
std::vector<char> truth;
long long scored = 0, top1 = 0, top3 = 0, folded1 = 0, folded3 = 0;
long long confusion_table[MAX_CHAR][MAX_CHAR];
long long processed = 0;

// Progress on a terminal.
bool show_progress = false;
long long stream_images = 0;
std::chrono::steady_clock::time_point started;

// The labels file, read by the one labels parser (pen/labels.h): one character a line, an empty
// line for a stream image without one. False with the one line in error when a line is not one
// character, or "cannot open file PATH", as for the other input files, when it cannot be read
// whole (missing, a folder, a FIFO, a read error).
bool read_labels(const std::string& path, std::string& error)
{
    parse_result<std::vector<char>> read = read_labels_file(path);
    if (!read.ok()) {
        error = (read.error->line > 0 ? read.error->message : "cannot open file " + path) + "\n";
        return false;
    }
    truth = std::move(read.value);
    return true;
}

// "K of N images": K the images read so far, N the whole images of the stream. During the run
// the image just read (stream_index) counts; at the end stream_index is the buffer at the end
// of the stream, which is no image.
void print_progress(long long stream_index, bool last)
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

// Before the decision: the image's size relative to the writer's, for the case rule.
void set_relative_size(recogniser& r)
{
    const long long s = r.stream_index;
    r.relative_size = s >= 0 && s < static_cast<long long>(relative_sizes.size()) ? relative_sizes[s] : 0;
    r.aspect_ratio = s >= 0 && s < static_cast<long long>(aspect_ratios.size()) ? aspect_ratios[s] : 0;
    r.stroke_count = s >= 0 && s < static_cast<long long>(stroke_counts.size()) ? stroke_counts[s] : 0;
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
        print_progress(s, false);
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
    score_result(r.stream_index, r.min_char);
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

// The lines of a small text file of one value a line (CR LF taken as LF), for read_extents and
// read_stroke_counts. False with the one line in error when it cannot be read.
static bool read_value_lines(const std::string& path, std::vector<std::string>& lines, std::string& error)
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
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return true;
}

// The extents file (docs/formats-extents.md): one line per stream image, "WIDTH HEIGHT" or "-".
// False with the one line in error when it cannot be read or a line is not an extent.
bool read_extents(const std::string& path, std::vector<std::pair<double, double>>& extents,
                  std::vector<bool>& known, std::string& error)
{
    std::vector<std::string> lines;
    if (!read_value_lines(path, lines, error))
        return false;
    int line_number = 0;
    for (const std::string& line : lines) {
        ++line_number;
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

// A strokes file: one line per image (or per character of 0-9, A-Z, a-z), the count of the
// drawing's strokes (1 to 1000) or "-" when not known. False with the one line in error when it
// cannot be read or a line is not a count.
bool read_stroke_counts(const std::string& path, std::vector<int>& counts, std::string& error)
{
    std::vector<std::string> lines;
    if (!read_value_lines(path, lines, error))
        return false;
    int line_number = 0;
    for (const std::string& line : lines) {
        ++line_number;
        if (line == "-") {
            counts.push_back(0);
            continue;
        }
        int count = 0;
        char rest = 0;
        if (sscanf(line.c_str(), "%d %c", &count, &rest) != 1 || count < 1 || count > 1000 ||
            std::to_string(count) != line) {
            char message[200];
            snprintf(message, sizeof message,
                     "bad strokes file %s: line %d is \"%.30s\", not a count of strokes from 1 to 1000 (or -)\n",
                     path.c_str(), line_number, line.c_str());
            error = message;
            return false;
        }
        counts.push_back(count);
    }
    return true;
}

// Step 1: the command line into `options`. A status when the program ends here (help, or a bad
// option: 2), nothing when the run goes on.
std::optional<int> parse_command_line(int argc, char** argv)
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
        "--shortlist N: two stages: the first 4 blocks (and the writer's own, with\n"
        "  --own-from-block) are matched and ranked, and of the further blocks only the\n"
        "  candidates of the N best characters are matched; the\n"
        "  decision ranks all candidates of those N characters (auto: the parameter file's).\n"
        "  With --energies the candidates left unmatched have no line.\n"
        "  --vote and --shortlist match every whole block unless --prototypes says otherwise.\n"
        "--extents FILE: each stream image's ink extent before scaling, as glyphon-stream\n"
        "  --extents writes it (docs/formats-extents.md); with the writer's median size (the\n"
        "  median of the file's extents, so a stream of one writer's drawings, or\n"
        "  --writer-size) the parameter file's case rule chooses between c and C, o, O and 0,\n"
        "  ... by the ink's size relative to the writer's.\n"
        "--accurate: the most accurate measured combination, in one word: the samples\n"
        "  data/numeng-all.pos (unless --samples; found as the other default files are: here,\n"
        "  beside the program, or in its ../share/glyphon), every block, --shortlist auto,\n"
        "  --vote auto, and with --extents the case rule. A sample file whose whole blocks end\n"
        "  at an unsound record (cut short, say) is refused; other runs read it with a warning.\n"
        "--upright: every sample and every image is sheared along its rows until its ink has\n"
        "  no slant left (the mixed central moment of its ink zero; a slant of more than one\n"
        "  column a row is set upright by one column a row), before matching. Off by default\n"
        "  and not part of --accurate (docs/accuracy-notes.md, \"Slant set upright\").\n"
        "--own-from-block B: the blocks from block B on (B counted from 0) are the writer's\n"
        "  own drawings, as glyphon-pad puts them after the shipped ones; with a vote, each\n"
        "  of their votes weighs --own-weight W (auto, the default: the parameter file's\n"
        "  own-weight line).\n"
        "--own-extents FILE: the ink extents of the writer's own drawings, one line for each\n"
        "  character of 0-9, A-Z, a-z in turn (glyphon-stream --extents of them; - for one\n"
        "  not drawn): with --extents and the parameter file's own-size line, the case rule\n"
        "  takes the writer's own size of every character drawn, and with its own-shape line\n"
        "  their boxes (aspect and size), as glyphon-pad does with the writer's kept drawings.\n"
        "--strokes FILE, --own-strokes FILE: the strokes of each stream image and of the\n"
        "  writer's own drawings (one count a line, - for unknown; own: one line for each\n"
        "  character of 0-9, A-Z, a-z): with the parameter file's own-strokes line, a box\n"
        "  drawn with the ink's stroke count fits better, as in glyphon-pad.\n"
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
                   "two stages: only the N best characters of the first 4 blocks (and the writer's own) matched further "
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
    app.add_flag("--upright", options.upright,
                 "samples and images set upright by the slant of their ink before matching");
    auto* own_from = app.add_option("--own-from-block", options.own_from_block,
                                    "blocks from B on (from 0) are the writer's own drawings")
                         ->check(CLI::Range(1, MAX_BLOCK - 1));
    app.add_option("--own-weight", options.own_weight,
                   "vote weight of the writer's own drawings (default auto: the parameter file's)")
        ->check(count_or_auto(1, 1000, false))->needs(own_from);
    app.add_option("--own-extents", options.own_extents,
                   "ink extents of the writer's own drawings, one line per character: the case "
                   "rule with the writer's own sizes (the parameter file's own-size line)")
        ->needs(own_from)->needs(extents);
    app.add_option("--strokes", options.strokes,
                   "each image's stroke count, one a line (- unknown): for the own-strokes line")
        ->needs(extents);
    app.add_option("--own-strokes", options.own_strokes,
                   "stroke counts of the writer's own drawings, one line per character (- not drawn)")
        ->needs("--own-extents");
    auto* prototypes_option = app.add_option("--prototypes", options.prototypes,
                   "blocks of 62 samples of the sample file matched per image (1 to " + std::to_string(MAX_BLOCK) +
                       ", or all)")
        ->check([](const std::string& v) {
            int n = 0;
            return v == "all" || (sscanf(v.c_str(), "%d", &n) == 1 && std::to_string(n) == v &&
                                  n >= 1 && n <= MAX_BLOCK)
                       ? std::string()
                       : "a count from 1 to " + std::to_string(MAX_BLOCK) + ", or all";
        })
        ->capture_default_str();
    try {
        app.parse(argc, argv);
        options.png_given = png->count() > 0;
        options.samples_given = samples_option->count() > 0;
        options.prototypes_given = prototypes_option->count() > 0;
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        fprintf(stderr, "%s\nusage: glyphon-batch [--samples FILE] [--images FILE] [--chars N] "
                        "[--cell N] [--seed N] [--energies | --plain] [--labels FILE] ... (--help)\n",
                e.what());
        return 2;
    }
    return std::nullopt;
}

// Step 2: the decision. --accurate fills in what was not asked for (its sample file found
// wherever Glyphon is installed); auto and the case rule read the parameter file beside the
// sample file.
bool choose_decision(std::string& error)
{
    if (options.accurate) {
        if (!options.samples_given)
            options.samples = data_path("data/numeng-all.pos");
        if (options.vote.empty())
            options.vote = "auto";
        if (options.shortlist.empty())
            options.shortlist = "auto";
    }
    if (options.own_from_block > 0 && options.own_weight.empty())
        options.own_weight = "auto";
    if (options.vote == "auto" || options.shortlist == "auto" || !options.extents.empty() ||
        options.own_weight == "auto") {
        decision_params_result read = read_decision_params(params_path(options.samples));
        if (const decision_params_error* bad = std::get_if<decision_params_error>(&read)) {
            error = "glyphon-batch: " + bad->message + "\n";
            return false;
        }
        params = std::get<decision_params>(read);
    }
    return true;
}

// Step 3: what the run is to write must be writable before it starts, not found out after it.
bool check_outputs(std::string& error)
{
    std::error_code ignored;
    if (!options.frames.empty())
        std::filesystem::create_directory(options.frames, ignored);   // its parent must be there
    for (const std::string* out : {&options.png, &options.confusion}) {
        if (!out->empty() && !writable(*out)) {
            error = "cannot write file " + *out + "\n";
            return false;
        }
    }
    if (!options.frames.empty() && !writable(options.frames + "/image-0.png")) {
        error = "cannot write file " + options.frames + "/image-0.png\n";
        return false;
    }
    return true;
}

// Step 4: the sample file, read once, and the blocks the run matches (0: every whole one). A
// file the run refuses says so in its one line; one whose whole blocks end at an unsound record
// is told about on standard error (and refused by --accurate, which is to read every drawing);
// one with characters missing at its end is told about too.
bool read_samples(sample_set& samples, int32_t& blocks_asked, std::string& error)
{
    if (!read_sample_set(options.samples.c_str(), samples, error))
        return false;
    // A vote or a shortlist matches every block unless --prototypes says otherwise.
    const bool deciding = !options.vote.empty() || !options.shortlist.empty();
    blocks_asked = (options.prototypes == "all" || (deciding && !options.prototypes_given))
                       ? 0
                       : std::stoi(options.prototypes);
    int32_t blocks_matched = 0;
    if (!check_samples(samples, options.chars, blocks_asked, &blocks_matched, error))
        return false;
    const std::string warning = sample_set_warning(samples);
    if (!warning.empty() && options.accurate) {
        error = "glyphon-batch: --accurate reads every block, and the " + warning.substr(strlen("warning: "));
        return false;
    }
    if (!warning.empty())
        fprintf(stderr, "glyphon-batch: %s", warning.c_str());
    if (samples.records() < options.chars)
        fprintf(stderr, "glyphon-batch: sample file %s holds %d record%s: characters from '%c' on "
                        "are never matched\n",
                options.samples.c_str(), samples.records(), samples.records() == 1 ? "" : "s",
                char_table[samples.records()]);
    return true;
}

// Step 5: the image stream, read once, and the labels' agreement with it.
bool read_stream(std::vector<unsigned char>& stream, std::string& error)
{
    if (!read_stream_bytes(options.images, stream, error))
        return false;
    if (const char* format = picture_format(stream)) {
        error = "glyphon-batch: " + options.images + " is a " + format +
                " picture, not an image stream (glyphon-stream makes one from pictures)\n";
        return false;
    }
    const long long image_bytes = (IMAGE_SIDE + 7) / 8 * IMAGE_SIDE;
    if (static_cast<long long>(stream.size()) < image_bytes) {
        char text[256];
        snprintf(text, sizeof text,
                 "glyphon-batch: %s holds %zu bytes, less than one image of %lld bytes\n",
                 options.images.c_str(), stream.size(), image_bytes);
        error = text;
        return false;
    }
    stream_images = static_cast<long long>(stream.size()) / image_bytes;
    if (!truth.empty() && static_cast<long long>(truth.size()) != stream_images)
        fprintf(stderr, "glyphon-batch: labels file %s has %zu lines, the stream %lld images\n",
                options.labels.c_str(), truth.size(), stream_images);
    return true;
}

// Whether a file of one line per stream image (per_image: wanted is the stream's images) or
// per character (wanted is MAX_CHAR) has as many lines as wanted; if not, the one line in error.
static bool lines_match(const char* what, const std::string& path, size_t lines, long long wanted,
                        bool per_image, std::string& error)
{
    if (static_cast<long long>(lines) == wanted)
        return true;
    error = std::string("glyphon-batch: ") + what + " " + path + " has " + std::to_string(lines) + " lines, " +
            (per_image ? "the stream " + std::to_string(wanted) + " images"
                       : "not one for each of the " + std::to_string(wanted) + " characters") +
            "\n";
    return false;
}

// Step 6: with --extents, every stream image's size relative to the writer's median.
bool read_relative_sizes(std::string& error)
{
    if (options.extents.empty())
        return true;
    std::vector<std::pair<double, double>> extent;
    std::vector<bool> known;
    if (!read_extents(options.extents, extent, known, error))
        return false;
    if (!lines_match("extents file", options.extents, extent.size(), stream_images, true, error))
        return false;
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
    aspect_ratios.assign(extent.size(), 0);
    if (!options.strokes.empty()) {
        if (!read_stroke_counts(options.strokes, stroke_counts, error))
            return false;
        if (!lines_match("strokes file", options.strokes, stroke_counts.size(), stream_images, true, error))
            return false;
    }
    for (size_t i = 0; i < extent.size(); ++i)
        if (known[i] && median > 0) {
            relative_sizes[i] = ink_size(measure, extent[i].first, extent[i].second) / median;
            aspect_ratios[i] = ink_aspect(extent[i].first, extent[i].second);
        }
    if (options.own_extents.empty() || !(median > 0))
        return true;
    std::vector<std::pair<double, double>> own;
    std::vector<bool> own_known;
    if (!read_extents(options.own_extents, own, own_known, error))
        return false;
    if (!lines_match("own extents file", options.own_extents, own.size(), MAX_CHAR, false, error))
        return false;
    std::vector<int> own_strokes;
    if (!options.own_strokes.empty()) {
        if (!read_stroke_counts(options.own_strokes, own_strokes, error))
            return false;
        if (!lines_match("own strokes file", options.own_strokes, own_strokes.size(), MAX_CHAR, false, error))
            return false;
    }
    std::vector<own_character_size> drawn;
    for (int c = 0; c < MAX_CHAR; ++c)
        if (own_known[c])
            drawn.push_back({char_table[c], ink_size(measure, own[c].first, own[c].second) / median,
                             ink_aspect(own[c].first, own[c].second),
                             own_strokes.empty() ? 0 : own_strokes[c]});
    params.case_rule = personal_case_rule(params.case_rule, params.own_size, drawn, params.own_shape);
    return true;
}

// Step 7: the seed, once for the run; one from the clock is told, so that the run can be
// repeated with --seed.
uint32_t choose_seed()
{
    if (options.seed >= 0)
        return static_cast<uint32_t>(options.seed);
    const uint32_t seed = static_cast<uint32_t>(time(nullptr));
    fprintf(stderr, "seed: %u\n", seed);
    return seed;
}

// The run's decision as the reader's and the driver's settings take it.
int vote_asked()
{
    return options.vote.empty() ? 1 : options.vote == "auto" ? params.vote : std::stoi(options.vote);
}

int shortlist_asked()
{
    return options.shortlist.empty() ? 0
           : options.shortlist == "auto" ? params.shortlist
                                         : std::stoi(options.shortlist);
}

// Prints and scores one reading of the reader, in stream order.
void report_reading(const glyphon::reading& got)
{
    if (!got.read)
        return;
    const std::string lines = glyphon::batch_lines(got, {.energies = options.energies, .plain = options.plain});
    fwrite(lines.data(), 1, lines.size(), stdout);
    fflush(stdout);
    int32_t first_three[3];
    for (int p = 0; p < 3; ++p)
        first_three[p] = char_index(got.best[p]);
    score_result(got.stream_index, first_three);
}

// Step 8a: the run through the library's reader, as a stream read in pieces: the survey gives
// every image's position, and `jobs` readers (one on this thread when jobs is 1) read the
// images from their positions as they come free; this thread prints them in stream order.
// The run of the window's characters and search window, without pictures.
bool run_with_reader(const sample_set& samples, const std::vector<unsigned char>& stream,
                     uint32_t seed, int32_t blocks, int jobs, std::string& error)
{
    glyphon::samples set;
    const std::vector<unsigned char> records = encode_sample_records(samples);
    if (glyphon::result got = glyphon::samples::parse(records.data(), records.size(), options.samples, set);
        !got) {
        error = got.message + "\n";
        return false;
    }
    glyphon::settings with;
    with.seed = seed;
    with.blocks = blocks;
    with.energies = options.energies;
    with.vote = vote_asked();
    with.shortlist = shortlist_asked();
    with.upright = options.upright ? UPRIGHT_SLANT : 0;
    if (options.own_from_block > 0) {
        with.own_from_block = options.own_from_block;
        with.own_weight = options.own_weight == "auto" ? params.own_weight : std::stoi(options.own_weight);
    }
    if (!options.extents.empty()) {
        with.sizes.by_height = params.case_rule.measure == size_measure::height;
        with.sizes.margin = params.case_rule.margin;
        with.sizes.groups = params.case_rule.groups;
        for (const case_size_model& m : params.case_rule.models)
            with.sizes.models.push_back({m.character, m.mean, m.sd});
        const own_shape_params& shape = params.case_rule.shape;
        with.sizes.shape = {shape.given, shape.aspect_sd, shape.aspect_margin, shape.box_aspect_sd,
                            shape.box_size_sd, shape.box_margin, shape.stroke_p};
        for (const own_box& b : params.case_rule.own_boxes)
            with.sizes.boxes.push_back({b.character, b.log_aspect, b.log_size, b.strokes});
    }
    std::vector<std::unique_ptr<glyphon::reader>> readers(1);
    if (glyphon::result got = glyphon::reader::make(set, with, readers[0]); !got) {
        error = "glyphon-batch: " + got.message + "\n";
        return false;
    }
    glyphon::stream_survey survey;
    readers[0]->survey(stream.data(), stream.size(), survey);
    const size_t images = survey.images();
    std::vector<glyphon::stream_position> at(images);
    for (size_t k = 0; k + 1 < images; ++k) {
        at[k + 1] = at[k];
        ++at[k + 1].image;
        at[k + 1].number += survey.points[k] > 0;
        at[k + 1].draws += survey.draws[k];
    }
    auto read_one = [&](glyphon::reader& reader, size_t k, glyphon::reading& out) {
        std::vector<glyphon::reading> got;
        std::vector<double> size(1, k < relative_sizes.size() ? relative_sizes[k] : 0);
        std::vector<double> aspect(1, k < aspect_ratios.size() ? aspect_ratios[k] : 0);
        std::vector<int> strokes(1, k < stroke_counts.size() ? stroke_counts[k] : 0);
        glyphon::result done = reader.read_chunk(stream.data() + k * glyphon::image_bytes,
                                                 glyphon::image_bytes, at[k], got, nullptr,
                                                 relative_sizes.empty() ? nullptr : &size,
                                                 aspect_ratios.empty() ? nullptr : &aspect,
                                                 stroke_counts.empty() ? nullptr : &strokes);
        if (!got.empty())
            out = std::move(got[0]);
        return done;
    };
    // An image whose reading failed ends the run with its message; --plain has already said
    // "processing image No.K" for it, as the driver says it before matching.
    auto fail_at = [&](size_t k, const glyphon::result& got) {
        if (options.plain && survey.points[k] > 0)
            printf("processing image No.%lld \n", static_cast<long long>(at[k].number));
        error = got.message + "\n";
        return false;
    };
    const int workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(jobs, 1)), images));
    if (workers <= 1) {
        for (size_t k = 0; k < images; ++k) {
            glyphon::reading one;
            if (glyphon::result got = read_one(*readers[0], k, one); !got)
                return fail_at(k, got);
            report_reading(one);
        }
        return true;
    }
    for (int t = 1; t < workers; ++t) {
        readers.emplace_back();
        if (glyphon::result got = glyphon::reader::make(set, with, readers.back()); !got) {
            error = "glyphon-batch: " + got.message + "\n";
            return false;
        }
    }
    // Each image's reading waits in its slot until this thread prints it; the workers keep
    // no more than a few images a worker ahead of it.
    struct slot {
        bool done = false;
        glyphon::result got;
        glyphon::reading reading;
    };
    std::vector<slot> slots(images);
    std::mutex lock;
    std::condition_variable changed;
    size_t next_take = 0, next_print = 0;
    bool stop = false;
    const size_t ahead = 8 * static_cast<size_t>(workers);
    auto work = [&](glyphon::reader& reader) {
        for (;;) {
            size_t k;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stop || next_take >= images || next_take < next_print + ahead; });
                if (stop || next_take >= images)
                    return;
                k = next_take++;
            }
            glyphon::reading one;
            glyphon::result got = read_one(reader, k, one);
            std::lock_guard<std::mutex> hold(lock);
            slots[k].got = std::move(got);
            slots[k].reading = std::move(one);
            slots[k].done = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> running;
    for (int t = 0; t < workers; ++t)
        running.emplace_back(work, std::ref(*readers[t]));
    bool ok = true;
    for (size_t k = 0; k < images && ok; ++k) {
        slot taken;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return slots[k].done; });
            taken = std::move(slots[k]);
            slots[k] = slot();
            next_print = k + 1;
            changed.notify_all();
        }
        if (!taken.got) {
            ok = fail_at(k, taken.got);
            break;
        }
        report_reading(taken.reading);
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& thread : running)
        thread.join();
    return ok;
}

// Step 8b: the run through the driver, with its pictures (--png, --frames) or another number of
// characters or search window; its matching on `jobs` threads.
bool run_with_driver(const sample_set& samples, const std::vector<unsigned char>& stream,
                     uint32_t seed, int32_t blocks, int jobs, std::string& error)
{
    std::unique_ptr<recogniser> run(new recogniser);
    recogniser& r = *run;
    r.seed_mode = SEED_ONCE;
    r.seed_value = seed;
    r.prototype_count = blocks;
    r.vote = vote_asked();
    r.shortlist = shortlist_asked();
    if (!options.extents.empty())
        r.case_rule = &params.case_rule;
    if (options.own_from_block > 0) {
        r.own_from_block = options.own_from_block;
        r.own_weight = options.own_weight == "auto" ? params.own_weight : std::stoi(options.own_weight);
    }
    r.print_run_lines = options.plain;
    r.upright = options.upright ? UPRIGHT_SLANT : 0;
    sample_set upright_samples;
    if (options.upright) {
        upright_samples = samples;
        upright_sample_set(upright_samples, UPRIGHT_SLANT);
    }
    r.after_match = report_energies;
    r.after_rank = report_result;

    // The drawing area is seen only through --png and --frames; without them nothing is drawn.
    // Without pictures the run has no window at all: with energies from worker threads it then
    // does not even read the sample records again.
    platform_window* window = offscreen_window();
    const bool pictures = !options.png.empty() || !options.frames.empty();
    offscreen_set_drawn(window, pictures);
    if (!run_with_jobs(r, jobs, pictures ? window : nullptr, options.upright ? upright_samples : samples,
                       options.chars, stream,
                       IMAGE_SIDE, IMAGE_SIDE, options.cell)) {
        error = r.error;
        return false;
    }
    if (!frame_error.empty()) {
        error = frame_error;
        return false;
    }
    if (!options.png.empty() && !offscreen_write_png(window, options.png.c_str())) {
        error = "cannot write file " + options.png + "\n";
        return false;
    }
    return true;
}

// Step 9: with --labels, the score of the run and the confusions.
bool report_score(std::string& error)
{
    if (options.labels.empty())
        return true;
    printf("accuracy: %lld images, top1 %.1f%%, top3 %.1f%%, folded top1 %.1f%%, top3 %.1f%%\n",
           scored, percent(top1, scored), percent(top3, scored), percent(folded1, scored),
           percent(folded3, scored));
    printf("skipped: %lld images\n", stream_images - processed);
    if (!options.confusion.empty()) {
        if (!write_confusion(options.confusion, options.chars)) {
            error = "cannot write file " + options.confusion + "\n";
            return false;
        }
        print_top_confusions(options.chars);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> ended = parse_command_line(argc, argv))
        return *ended;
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
    sample_set samples;
    int32_t blocks = 0;
    std::vector<unsigned char> stream;
    if (!choose_decision(error) || !check_outputs(error) || !read_samples(samples, blocks, error) ||
        !read_stream(stream, error) || !read_relative_sizes(error))
        return fatal();
    const uint32_t seed = choose_seed();
    const int jobs = std::min(options.jobs > 0 ? options.jobs : available_cores(), thread_limit());
    show_progress = isatty(STDERR_FILENO) != 0;
    started = std::chrono::steady_clock::now();
    const bool by_reader = options.png.empty() && options.frames.empty() && options.chars == MAX_CHAR &&
                           options.cell == IMAGE_CELL;
    if (!(by_reader ? run_with_reader(samples, stream, seed, blocks, jobs, error)
                    : run_with_driver(samples, stream, seed, blocks, jobs, error)))
        return fatal();
    if (show_progress)
        print_progress(stream_images, true);
    if (!report_score(error))
        return fatal();
    // Every line must have reached its reader: a full disk or a closed pipe is a failure.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "glyphon-batch: cannot write standard output: %s\n", strerror(errno));
        return -1;
    }
    return 0;
}
