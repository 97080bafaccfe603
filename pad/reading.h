// Reading one drawing: a request that carries everything the reading needs by value (the ink,
// a shared hold on an immutable sample set, the decision's parameters), so that a reading on a
// thread of its own shares nothing that the window may change meanwhile, and what it found.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decision/vote.h"
#include "glyphon/glyphon.h"
#include "pad/pad.h"
#include "recognition/sample_file.h"

// A sample set ready to be read with: the records and the same records as the library's reader
// takes them, made once. Shared (std::shared_ptr<const reading_samples>) by every request that reads with
// it; never changed after it is made.
struct reading_samples {
    record_set records;
    glyphon::samples checked;     // the same set for the library's reader, which reads with it
    int32_t own_from_block = 0;   // the writer's blocks start here (blocks(): none)
    std::string name;             // what the status line calls it ("numeng-all.pos", ...)
    // With the writer's drawings: their rounds, and how many of them (the newest) the blocks
    // from own_from_block hold, each round with its variants; fewer when not all fit.
    int own_rounds = 0;
    int own_rounds_read = 0;
    int blocks() const { return records.blocks(); }
};
// From records (the shipped set, the writer's, or both). own_from_block: the first of the
// writer's blocks (records.blocks() when none are the writer's); rounds and rounds_read: the
// writer's rounds and those of them the records hold.
std::shared_ptr<const reading_samples> make_reading_samples(record_set records, int32_t own_from_block,
                                                            std::string name, int rounds = 0,
                                                            int rounds_read = 0);

// How a reading decides among many samples per character (glyphon::settings): a vote of the
// `vote` best candidates, a shortlist of `shortlist` characters, the writer's own blocks weighed
// own_weight in the vote, and the case rule when the writer's median ink size (writer_size, in
// pad pixels, as the case rule measures it) is known. Every value is the request's own copy.
struct reading_setup {
    int vote = 1;
    int shortlist = 0;
    int own_weight = 1;
    std::optional<case_rule_params> case_rule;
    double writer_size = 0;
};

struct reading_request {
    trajectory strokes;                              // pad pixels
    std::shared_ptr<const reading_samples> samples;  // read with its first `blocks` blocks
    int32_t blocks = 0;                              // 0: every block
    uint32_t seed = 1;                               // every reading from the same seed
    int threads = 1;                                 // recognisers the candidates are spread over
    reading_setup setup;
};

// How a reading went.
enum class reading_outcome {
    read,        // best, rank_sum, ... hold the answer
    no_ink,      // too little ink to read (a dot, a tiny scribble): message says so
    failed,      // the core could not read with the samples: message is its one line
};

// What the last reading found.
struct reading_result {
    reading_outcome outcome = reading_outcome::no_ink;
    bool read = false;                   // outcome == read
    std::string message;                 // not read: the one line of why
    char best[3] = {0, 0, 0};            // the three best characters, best first
    int32_t rank_sum[3] = {0, 0, 0};     // their weighted rank sums over all candidates
    // With a vote (vote > 1): the votes of the three, in the order shown; what ordered them
    // (but for the case rule, which may put a character of the right size first).
    int vote = 1;
    int64_t votes[3] = {0, 0, 0};
    bool resized = false;                // the case rule changed the first answer
    int best_block = 0;                  // block of the best character's sample
    bool best_is_own = false;            // it is one of the writer's own blocks
    std::vector<uint8_t> image;          // the 120 x 120 image read (IMAGE_BYTES)
    std::vector<pen_point> input;        // the thinned input points, image (column, row)
    std::vector<pen_point> bent;         // the best sample's trained positions, image (column, row)
    size_t strokes = 0;                  // strokes of the drawing read
    double milliseconds = 0;             // wall time of the reading, the bent sample included
};

// Reads the drawing as the request says, through the library's reader (reader_settings: the
// request's settings; read_strokes with shapes, so the best sample comes back bent). One
// reading at a time (readings wait for each other); safe on a thread other than the window's,
// since the request owns what it reads.
reading_result read_drawing(const reading_request& request);

// The same from a record set (converted for this reading), for programs that read once.
reading_result read_drawing(const trajectory& strokes, const record_set& set, int32_t blocks,
                            uint32_t seed, int threads = 1, const reading_setup& setup = {});

// The library's settings of a request (the settings the reader reads it with).
glyphon::settings reader_settings(const reading_request& request);
// The strokes of a trajectory as the library's reader takes them.
std::vector<glyphon::stroke> reader_strokes(const trajectory& strokes);

// Input points of the drawing's image: what the recogniser would see of it (0 = too little or
// too much ink). Uses a recogniser of its own, so that a reading may run meanwhile.
uint32_t input_point_count(const trajectory& strokes);
