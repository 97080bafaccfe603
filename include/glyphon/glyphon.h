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
//     std::string error;
//     if (!glyphon::load_samples("/usr/share/glyphon/data/numeng-multi.pos", set, error)) {
//         fprintf(stderr, "%s\n", error.c_str());
//         return 1;
//     }
//     glyphon::reader reader(set, {.seed = 7, .threads = 4});
//     glyphon::reading r = reader.read_strokes({{{10, 10}, {10, 90}}, {{10, 90}, {50, 90}}});
//     if (r.read)
//         printf("%c %c %c\n", r.best[0], r.best[1], r.best[2]);   // L ...
//
// Results are reproducible to the last bit: the same samples, input and seed give the same
// answer on every platform, build and number of threads. Nothing here ends the program or
// prints: failures come back as false with a one-line reason. A reader is not to be used by two
// threads at once; make one per thread instead (each is large: about 60 MB of address space,
// mapped as it is used). Link with -lglyphon (pkg-config glyphon, or CMake's
// find_package(glyphon) and the target glyphon::glyphon).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct recogniser;
struct sample_set;
struct case_rule_params;

namespace glyphon {

// The characters, in the order of a sample file's records: record c of every block is a
// sample of characters[c].
inline constexpr char characters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Side of the images a reader takes, in pixels; bytes of one image in stream layout.
inline constexpr int image_side = 120;
inline constexpr int image_bytes = 1800;

// A sample set: the records of a sample file (per character a signed 32-bit little-endian
// point count and that many row, column pairs on a 300 x 300 grid; blocks of 62 records one
// after another). Loaded and validated once; readers share it without copying it, so it must
// outlive them.
class samples {
public:
    samples();
    ~samples();
    samples(samples&&) noexcept;
    samples& operator=(samples&&) noexcept;
    // Whole blocks of 62 records (a block is whole when every record is sound).
    int blocks() const;
    // Records read (a file of fewer than 62 leaves the missing characters unmatched).
    int records() const;

private:
    std::unique_ptr<sample_set> set_;
    friend class reader;
    friend bool load_samples(const std::string&, samples&, std::string&);
    friend bool parse_samples(const void*, size_t, const std::string&, samples&, std::string&);
};

// Reads the sample file at path. False, with the one line in error, when it cannot be read,
// when its first block has an unsound record (more than 1800 points, a point off the grid, cut
// short) or when it holds no record with points (an empty file, or not a sample file at all).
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
struct case_rule {
    bool by_height = true;             // ink size: the extent's height (false: its larger side)
    double margin = 0;
    std::vector<std::string> groups;   // e.g. "cC", "oO0"; empty: no rule
    std::vector<size_model> models;    // one for every character of every group
};

struct settings {
    uint32_t seed = 1;       // seed of the training's random presentation order
    int threads = 1;         // recognisers that match one input's candidates side by side
    int blocks = 0;          // blocks of the set matched per input: 0 every whole block
    bool energies = false;   // fill reading::candidates
    // The decision among many samples per character. vote above 1: the `vote` best ranked
    // candidates vote for the three best characters, the one at place p with weight
    // (vote - p) / vote. shortlist N above 0 (3 .. 62): two stages, the set's first 4 blocks
    // ranked, then of the further blocks only the N best characters' candidates matched, and
    // the decision made among the N characters' candidates (the answers are the same for any
    // number of threads, and each matched candidate's energies those of a reading of all).
    int vote = 1;
    int shortlist = 0;
    // The writer's median ink size, in the units of the strokes given to read_strokes (0:
    // unknown). With it and a case rule, read_strokes applies the rule.
    double writer_size = 0;
    case_rule sizes = {};
};

// The settings of the most accurate measured reading with the sample file at sample_path (a
// file of many drawings per character, such as data/numeng-all.pos): with's seed, threads,
// energies and writer_size kept, every block, and the vote, shortlist and case rule of the
// parameter file beside it (FILE.params for FILE.pos). False, with the file's line in error
// ("FILE:LINE: reason"), when it cannot be read or is not a parameter file.
bool accurate_settings(const std::string& sample_path, settings& with, std::string& error);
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
    bool read = false;              // false: nothing to read (no ink, or ink almost everywhere)
    char best[3] = {0, 0, 0};       // the three best characters, best first
    int rank_sum[3] = {0, 0, 0};    // their best candidates' weighted rank sums over all
                                    // candidates ranked (with the shortlist: those of the N
                                    // characters); with a vote the order is the vote's
    int block[3] = {0, 0, 0};       // the block of the sample behind each
    unsigned input_points = 0;      // points the input was thinned into
    std::vector<candidate> candidates;  // with settings::energies: every candidate matched,
                                        // block by block (the shortlist's others left out)
    double relative_size = 0;       // read_strokes with a writer_size: ink size / writer's
};

class reader {
public:
    // A reader over the set (kept by reference) with the settings; `blocks` above the set's
    // whole blocks is an error of the readings.
    reader(const samples& set, const settings& with = {});
    ~reader();
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    // A 120 x 120 one-bit image in stream layout: 15 bytes a row, top row first, the most
    // significant bit the leftmost pixel, 1 = ink (image_bytes bytes).
    bool read_image(const uint8_t* bits, reading& result, std::string& error);
    // The same from one value a pixel, row by row (image_side * image_side values, non-zero ink).
    bool read_pixels(const uint8_t* pixels, reading& result, std::string& error);
    // Pen strokes, drawn into an image as glyphon-stream and glyphon-pad draw them (a round pen
    // of 7 pixels, the larger side scaled to 80 pixels, centred). False for a coordinate that is
    // not finite. The strokes' own extent (before scaling) gives the ink size for the case
    // rule when settings::writer_size is set.
    bool read_strokes(const std::vector<stroke>& strokes, reading& result, std::string& error);

    // Every reading starts from the seed: the same input always reads the same.
    const settings& current() const { return with_; }

private:
    bool read(reading& result, std::string& error);
    const samples& set_;
    settings with_;
    std::unique_ptr<recogniser> state_;
    std::unique_ptr<case_rule_params> rule_;
    double relative_size_ = 0;   // of the input being read; 0: unknown
};

}  // namespace glyphon
