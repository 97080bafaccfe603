// Glyphon: recognition of handprinted characters (0-9, A-Z, a-z) by elastic matching.
//
// A program that wants to read characters loads a sample set once and makes a reader over it;
// the reader takes 120 x 120 one-bit images or pen strokes and answers with the three best
// characters and their weighted rank sums (lower is better). Every character of the set's
// first blocks is bent onto the input by a 50-epoch self-organising training, nine deformation
// energies say how much it had to bend, and the candidates are ranked by the weighted sum of
// their places in each energy.
//
//     #include <glyphon/glyphon.h>
//
//     glyphon::samples set;
//     if (glyphon::result got = glyphon::samples::load(glyphon::find_data("data/numeng-multi.pos"), set);
//         !got) {
//         fprintf(stderr, "%s\n", got.message.c_str());
//         return 1;
//     }
//     std::unique_ptr<glyphon::reader> reader;
//     if (glyphon::result got = glyphon::reader::make(set, {.seed = 7, .threads = 4}, reader); !got)
//         ...                                   // got.code: bad_setting, sample_set_fault, ...
//     glyphon::reading r;
//     glyphon::result got = reader->read_strokes({{{10, 10}, {10, 90}}, {{10, 90}, {50, 90}}}, r);
//     if (got)
//         printf("%c %c %c\n", r.best[0], r.best[1], r.best[2]);   // L ...
//     else if (got.code == glyphon::status::no_ink)
//         ...                                   // a dot, or too little ink to read
//
// Results are reproducible to the last bit: the same samples, input and seed give the same
// answer on every platform, build and number of threads. Nothing here ends the program or
// prints: failures come back as a result code with a one-line message. A sample set is a
// shared handle (copies share one set; a reader keeps its set alive, whatever becomes of the
// handle it was made from). A reader is not to be used by two threads at once; make one per
// thread instead (each is large: about 60 MB of address space, mapped as it is used). Link
// with -lglyphon (pkg-config glyphon, or CMake's find_package(glyphon) and the target
// glyphon::glyphon). C programs: <glyphon/glyphon_c.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glyphon/version.h"

namespace glyphon {

// The characters, in the order of a sample file's records: record c of every block is a
// sample of characters[c].
inline constexpr char characters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Side of the images a reader takes, in pixels; bytes of one image in stream layout.
inline constexpr int image_side = 120;
inline constexpr int image_bytes = 1800;
// The most blocks of 62 samples a reading matches.
inline constexpr int max_blocks = 128;

// What a call came to (the numbers are those of the C interface's glyphon_status).
enum class status : int {
    ok = 0,
    no_ink = 1,             // too little ink to read (or none): nothing was read
    bad_setting = 2,        // a setting outside its range: the reader was not made
    bad_input = 3,          // an argument the call cannot take (a point not finite, a length
                            // that is not an image's, a stream position past its images, ...)
    sample_set_fault = 4,   // the sample set's fault: a file that cannot be read, an unsound
                            // record where the blocks asked for need a sound one
    internal = 5,           // a failure of the core (memory, an energy check without terms)
};

// A result code and its one line (empty for ok).
struct result {
    status code = status::ok;
    std::string message;
    bool ok() const { return code == status::ok; }
    explicit operator bool() const { return ok(); }
};

// The version of the library linked: "1.0.0" (the macros of glyphon/version.h give the one
// compiled against).
const char* version();

// Where the shipped files are, wherever Glyphon is installed: `relative` (such as
// "data/numeng-all.pos") itself when the working folder has it or when it is absolute, else
// the first that exists of <exe dir>/relative and <exe dir>/../share/glyphon/relative (the
// Windows zip and installer, an installed Linux program), else relative unchanged (so that a
// message names the path the user knows).
std::string find_data(const std::string& relative);
// The parameter file beside a sample file: FILE.params for FILE.pos (else the name + ".params").
std::string parameter_file(const std::string& sample_path);

// A sample set: the records of a sample file (per character a signed 32-bit little-endian
// point count and that many row, column pairs on a 300 x 300 grid; blocks of 62 records one
// after another). Loaded and validated once; a handle shares the set (copies are cheap), and
// every reader made over it keeps it alive. A default or moved-from handle holds no set.
class samples {
public:
    samples();
    ~samples();
    samples(const samples&);
    samples& operator=(const samples&);
    samples(samples&&) noexcept;
    samples& operator=(samples&&) noexcept;

    // Reads the sample file at path, or the bytes of one (name is used in the messages).
    // sample_set_fault, with the one line, when it cannot be read, when its first block has an
    // unsound record (more than 1800 points, a point off the grid, cut short) or when it holds
    // no record with points (an empty file, or not a sample file at all). A set whose whole
    // blocks end at an unsound record further on is taken (see fault_record and warning).
    static result load(const std::string& path, samples& out);
    static result parse(const void* bytes, size_t size, const std::string& name, samples& out);

    bool empty() const;          // holds no set
    // Whole blocks of 62 records (a block is whole when every record is sound).
    int blocks() const;
    // Records read (a file of fewer than 62 leaves the missing characters unmatched).
    int records() const;
    // The file (or name) it was read from.
    const std::string& path() const;
    // The record (counted from 0 over the file) whose fault ends the whole blocks, or -1 when
    // the file is sound to its end; the one line of that fault; and the warning line that
    // every program shows for such a set ("" when sound), e.g. "warning: sample file F: its
    // whole blocks end at block 1 record 18 ('I'): ... ; 1 whole block read".
    int fault_record() const;
    const std::string& fault() const;
    std::string warning() const;

    struct data;                 // the set itself (the library's)
    const data* get() const { return data_.get(); }

private:
    std::shared_ptr<const data> data_;
    friend class reader;
};

// Reads the sample file at path (samples::load). False, with the one line in error, on a fault.
bool load_samples(const std::string& path, samples& set, std::string& error);
// The same from the bytes of a sample file; name is used in the messages.
bool parse_samples(const void* bytes, size_t size, const std::string& name, samples& set,
                   std::string& error);

// A point of a pen stroke: x rightwards, y downwards, in any unit (a drawing is scaled to fit).
struct point {
    double x, y;
};
using stroke = std::vector<point>;

// The case rule: when the first answer is one of a group of characters told apart mostly by
// size (c and C; o, O and 0; ...), the member whose size model fits the ink's size relative to
// the writer's median best replaces it, when its log density beats the answer's by more than
// margin. Each model: log(ink size / writer's median ink size) is normal with mean and sd.
struct size_model {
    char character;
    double mean;
    double sd;
};
// The box of the writer's own drawing of a character: log(width / height) of its ink, the
// log of its size relative to the writer's and its strokes (0 unknown).
struct own_box {
    char character;
    double log_aspect;
    double log_size;
    int strokes = 0;   // 0 to 1000
};
// How a writer's own rule uses those boxes (the parameter file's own-shape line): in a case group
// whose members the writer all drew, the log aspect's density (SD aspect_sd) is added to the
// size's and aspect_margin replaces the margin; then the answer gives way to the second or third
// whose box (log aspect, SD box_aspect_sd, and with box_size_sd the log size) fits the ink better
// by more than box_margin, when the writer drew both; with stroke_p the box's fit gains
// log(1 - stroke_p) when the ink has the box's strokes, log(stroke_p) when not (the parameter
// file's own-strokes line). An SD of 0 leaves its step out.
struct own_shape {
    bool given = false;
    double aspect_sd = 0;       // 0 or 0.01 to 10
    double aspect_margin = 0;   // finite, 0 or more
    double box_aspect_sd = 0;   // 0 or 0.01 to 10
    double box_size_sd = 0;     // 0 or 0.01 to 10
    double box_margin = 0;      // finite, 0 or more
    double stroke_p = 0;        // 0 or 0.01 to 0.5
};
struct case_rule {
    bool by_height = true;             // ink size: the extent's height (false: its larger side)
    double margin = 0;
    std::vector<std::string> groups;   // e.g. "cC", "oO0"; empty: no rule
    std::vector<size_model> models;    // one for every character of every group
    own_shape shape = {};              // given: a writer's own rule, read_strokes takes the ink's
    std::vector<own_box> boxes;        // aspect too; one box at most per character, finite
};

// The settings of a reader. reader::make refuses every value outside its range with one line.
struct settings {
    uint32_t seed = 1;       // seed of the training's random presentation order
    int threads = 1;         // 1 .. 256 recognisers that match one input's candidates side by side
    int blocks = 0;          // blocks of the set matched per input: 0 every whole block (at most
                             // max_blocks of them), or 1 .. the set's whole blocks (<= max_blocks)
    bool energies = false;   // fill reading::candidates
    // The decision among many samples per character. vote above 1 (up to max_blocks * 62): the
    // `vote` best ranked candidates vote for the three best characters, the one at place p with
    // weight (vote - p) / vote. shortlist N above 0 (3 .. 62): two stages, the set's first 4
    // blocks ranked, then of the further blocks only the N best characters' candidates matched,
    // and the decision made among the N characters' candidates (the answers are the same for
    // any number of threads, and each matched candidate's energies those of a reading of all).
    int vote = 1;
    int shortlist = 0;
    // The writer's median ink size, in the units of the strokes given to read_strokes (0:
    // unknown; finite, not negative). With it and a case rule, read_strokes applies the rule.
    double writer_size = 0;
    // The case rule: groups of 2 or more distinct characters of `characters`, each character in
    // one group with one model (finite mean, finite sd above 0); margin finite, not negative.
    case_rule sizes = {};
    // The writer's own drawings among the set's blocks, as the pad puts them after the shipped
    // ones: the blocks from own_from_block on (0: none; else 1 .. max_blocks - 1), whose votes
    // (with a vote) weigh own_weight each (1 .. 1000).
    int own_from_block = 0;
    int own_weight = 1;
    // Fill reading::input and reading::bent (what a pad shows of a single reading: the best
    // sample trained again onto the input, which costs one candidate's training more).
    bool shapes = false;
    // Slant set upright (0: off, the default): above 0 (up to max_upright), every sample of the
    // set and every input is sheared along its rows so that its ink's mixed central moment is
    // zero, the slant bounded by this many columns per row (glyphon-batch --upright: 1). An
    // image is set upright by its ink pixels before thinning, strokes by their points (each
    // segment weighed by its length) before they are drawn. reading::input and reading::bent
    // are then on the upright input.
    double upright = 0;
};

// The largest bound of settings::upright.
inline constexpr double max_upright = 2;

// The settings of the most accurate measured reading with the sample file at sample_path (a
// file of many drawings per character, such as data/numeng-all.pos): with's seed, threads,
// energies, writer_size and own_from_block kept, every block, and the vote, shortlist, case rule
// and own-weight of the parameter file beside it (parameter_file). False, with the file's line in error
// ("FILE:LINE: reason"), when it cannot be read or is not a parameter file.
bool accurate_settings(const std::string& sample_path, settings& with, std::string& error);
result accurate_settings(const std::string& sample_path, settings& with);
// The ink size that the case rule of with compares: the extent's height, or its larger side.
double ink_size_of(const case_rule& rule, double width, double height);

// Nine energies of one candidate: global, local and topology, each as all-term mean, top-third
// mean and top-tenth mean; 10000 in all nine for a candidate whose point count does not fit the
// input's (not matched).
struct candidate {
    char character;
    int block;
    float energy[9];
};

struct reading {
    bool read = false;              // false: nothing read (no ink, or too little)
    char best[3] = {0, 0, 0};       // the three best characters, best first
    int rank_sum[3] = {0, 0, 0};    // their best candidates' weighted rank sums over all
                                    // candidates ranked (with the shortlist: those of the N
                                    // characters); with a vote the order is the vote's
    int block[3] = {0, 0, 0};       // the block of the sample behind each
    unsigned input_points = 0;      // points the input was thinned into
    std::vector<candidate> candidates;  // with settings::energies: every candidate matched,
                                        // block by block (the shortlist's others left out)
    double relative_size = 0;       // read_strokes with a writer_size: ink size / writer's
    // Read as part of a stream (reader::read_chunk): the image's place in the stream, its
    // number among the images with ink (glyphon-batch's "image K"; -1 for an image without
    // ink, which glyphon-batch skips), and the blocks matched.
    int64_t stream_index = -1;
    int64_t image_number = -1;
    int blocks = 0;
    // With a vote: the candidates that voted (vote, or fewer when fewer were ranked), the votes
    // of the three best as the vote counted them (the candidate at place p gives its character
    // (vote - p) times its weight: own_weight for the writer's own blocks, else 1), and whether
    // the case rule put a character of the ink's size first instead of the vote's first.
    int voters = 0;
    int64_t votes[3] = {0, 0, 0};
    bool by_size = false;
    // With settings::shapes, for a single reading: the input points and the best sample's points
    // as trained onto them, on the 120 x 120 image (x the column, y the row).
    std::vector<point> input;
    std::vector<point> bent;
};

// ---- A stream read in pieces --------------------------------------------------------------
//
// glyphon-batch seeds the generator once and reads a stream's images one after another, each
// image's matching taking its draws from where the images before it left the generator. Those
// draws can be told without matching (the survey: each image's input points, and 50 * points
// per candidate whose point count lets it be matched), so any chunk of a stream can be read
// anywhere, from its position, and gives the lines of glyphon-batch's run for those images:
//
//     stream_survey s;  reader->survey(bytes, size, s);         // cheap, no matching
//     for each chunk [i, j):                                    // anywhere, in any order
//         reader->read_chunk(bytes + i * image_bytes, (j - i) * image_bytes, s.at(i), readings);
//         text += batch_lines(readings, {.energies = ...});     // glyphon-batch's bytes
//
// A position is three integers (a client carries them as it likes, in Python too).
struct stream_position {
    int64_t image = 0;      // the chunk's first image: its place in the stream
    int64_t number = 0;     // images with ink before it ("image K" of glyphon-batch's lines)
    uint64_t draws = 0;     // the generator's draws from the seed that the images before take
};

struct stream_survey {
    std::vector<uint32_t> points;   // per image of the stream: its input points (0: skipped)
    std::vector<uint64_t> draws;    // per image: the generator draws its reading takes
    size_t images() const { return points.size(); }
    // The position of image k (0 .. images()): what the images before it take.
    stream_position at(size_t k) const;
};

class reader {
public:
    // A reader over the set with the settings, into out. Refuses (out left empty): a set that
    // is empty (bad_input); a setting outside its range (bad_setting, the line names it and its
    // range); a set that does not hold the blocks asked for, or whose blocks asked for meet an
    // unsound record (sample_set_fault, the fault's line).
    static result make(const samples& set, const settings& with, std::unique_ptr<reader>& out);
    // What make would answer, without making a reader.
    static result check(const samples& set, const settings& with);

    // A reader made as make makes it; when make would refuse, made() says why and every reading
    // answers that.
    explicit reader(const samples& set, const settings& with = {});
    ~reader();
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;
    const result& made() const;

    // A 120 x 120 one-bit image in stream layout: 15 bytes a row, top row first, the most
    // significant bit the leftmost pixel, 1 = ink (size: image_bytes).
    result read_image(const uint8_t* bits, size_t size, reading& out);
    // The same from one value a pixel, row by row (size: image_side * image_side, non-zero ink).
    result read_pixels(const uint8_t* pixels, size_t size, reading& out);
    // Pen strokes, drawn into an image as glyphon-stream and glyphon-pad draw them (a round pen
    // of 7 pixels, the larger side scaled to 80 pixels, centred). bad_input for a coordinate
    // that is not finite. The strokes' own extent (before scaling) gives the ink size for the
    // case rule when settings::writer_size is set.
    result read_strokes(const std::vector<stroke>& strokes, reading& out);
    // These three answer no_ink, reading nothing, for a drawing with too little ink to read
    // (min_input_points, min_relative_size below).

    // The legacy forms: true for a reading and for no ink (out.read false); false with the
    // line in error otherwise.
    bool read_image(const uint8_t* bits, reading& out, std::string& error);
    bool read_pixels(const uint8_t* pixels, reading& out, std::string& error);
    bool read_strokes(const std::vector<stroke>& strokes, reading& out, std::string& error);

    // ---- One drawing read in shares (a program that spreads one reading over workers) ----
    //
    // Candidate n (0 .. blocks * 62 - 1) is record n % 62 of block n / 62 of the blocks a
    // reading matches. Every share gives the energies that the reading in one piece gives those
    // candidates (each trained from the generator state that the reading reaches there), so
    //
    //     reader->strokes_energies(strokes, {0, 1, ..., 61}, part_a);        // anywhere
    //     reader->strokes_energies(strokes, {62, ..., 124}, part_b);         // anywhere
    //     reader->read_strokes_given(strokes, all_energies, r);              // part_a + part_b + ...
    //
    // reads as read_strokes does (with the shortlist: shortlist_from_energies names the
    // characters whose candidates of the further blocks are needed; the others' energies are
    // not read). The same ink rule as read_strokes (no_ink).
    //
    // The nine energies of each listed candidate (ascending numbers below blocks * 62), 9 floats
    // a candidate in list order, into energies.
    result strokes_energies(const std::vector<stroke>& strokes, const std::vector<int32_t>& candidates,
                            std::vector<float>& energies);
    // With a shortlist: from the energies of the first stage's candidates (those of its first
    // shortlist_blocks() blocks and, with own_from_block, of the writer's own blocks from there
    // on; ascending, 9 floats each), the shortlist's characters (indices into `characters`),
    // best first. bad_setting when the reader reads without a shortlist.
    result shortlist_from_energies(const float* energies, size_t count, std::vector<int>& shortlisted);
    int shortlist_blocks() const;
    // read_strokes with the energies of every candidate given (blocks * 62 * 9 floats; with the
    // shortlist those of the candidates not needed are not read): the same reading.
    result read_strokes_given(const std::vector<stroke>& strokes, const float* energies, size_t count,
                              reading& out);
    // The blocks a reading matches (the settings' blocks, or every whole block of the set).
    int blocks() const;

    // The survey of a stream (whole images of image_bytes; a partial one at the end is none).
    result survey(const uint8_t* stream, size_t size, stream_survey& out) const;
    // The images of a chunk (size a multiple of image_bytes) read as glyphon-batch's run reads
    // them, from position at: one reading per image, in order (read false for an image without
    // ink). relative_sizes, when given, holds one size per image of the chunk (ink size / the
    // writer's median, 0 unknown) for the case rule, aspect_ratios likewise the ink's width /
    // height (0 unknown) for a rule with the writer's own shape, stroke_counts the ink's strokes
    // (0 unknown) for its own-strokes term. after (may be null): the position after
    // the chunk. On a failure of the core, out holds the readings of the images before it and
    // *after the position of the image that failed (glyphon-batch prints their lines, then, with
    // --plain, "processing image No.K \n" of that image, then the message). No ink rule here: a stream's images are read as glyphon-batch reads them.
    result read_chunk(const uint8_t* images, size_t size, const stream_position& at,
                      std::vector<reading>& out, stream_position* after = nullptr,
                      const std::vector<double>* relative_sizes = nullptr,
                      const std::vector<double>* aspect_ratios = nullptr,
                      const std::vector<int>* stroke_counts = nullptr);

    // Single readings start from the seed: the same input always reads the same.
    const settings& current() const;
    const samples& set() const;

    struct state;   // the library's

private:
    std::unique_ptr<state> state_;
};

// Too little ink, for the reader's single readings (read_image, read_pixels, read_strokes):
// fewer input points than min_input_points after thinning (a dot thins into 1, two dots into
// 2; the least of every shipped drawing, drawn as the pads draw it, is 15), or with a writer
// size, strokes whose ink size is under min_relative_size of the writer's (the least of the
// shipped handwriting is 0.31). docs/library.md tells the measurements.
inline constexpr unsigned min_input_points = 5;
inline constexpr double min_relative_size = 0.1;

// ---- glyphon-batch's lines ----------------------------------------------------------------

struct line_format {
    bool energies = false;   // --energies: the nine energies of every candidate matched
    bool plain = false;      // --plain: what the window program prints
};
// The lines glyphon-batch prints for a reading of read_chunk ("" for an image without ink);
// the energies' lines need a reader made with settings::energies.
std::string batch_lines(const reading& r, const line_format& format = {});
std::string batch_lines(const std::vector<reading>& readings, const line_format& format = {});
// glyphon-batch --labels: the closing lines ("accuracy: ..." and "skipped: ...") for the
// readings of a whole stream of `images` images (every image's reading, in stream order) and
// the labels (one character per stream image, '\0' for none; the labels file's lines).
std::string batch_accuracy_lines(const std::vector<reading>& readings, const std::string& labels,
                                 int64_t images);

}  // namespace glyphon
