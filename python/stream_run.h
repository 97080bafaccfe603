// A piece of an image stream read as glyphon-batch reads the whole stream: the images from
// `first` on, matched from the generator state that the images before them leave (the seed
// advanced by their draws), with the run's decision (blocks, vote, shortlist, case rule). The
// draws of a piece are told without matching: each image is thinned, and every candidate that
// the point-count filter lets through takes 50 draws an input point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sample_set;
struct case_rule_params;

namespace stream_run {

struct settings {
    uint32_t seed = 1;
    int32_t blocks = 0;        // blocks asked for (0: every whole block)
    int32_t vote = 1;
    int32_t shortlist = 0;
    const case_rule_params* case_rule = nullptr;   // with relative sizes: the case rule
};

// One processed image of a piece.
struct image_reading {
    int64_t stream_index = 0;          // its place in the whole stream
    uint32_t points = 0;               // input points
    int32_t best[3] = {0, 0, 0};       // character numbers, best first
    int32_t rank_sum[3] = {0, 0, 0};
    int32_t block[3] = {0, 0, 0};
    std::vector<int32_t> matched;      // candidate numbers b * 62 + c that were matched
    std::vector<float> energies;       // nine per matched candidate, in that order
};

// The blocks that a run with these settings matches: false with glyphon-batch's line when the
// set does not serve it.
bool blocks_matched(const sample_set& set, const settings& with, int32_t& blocks, std::string& error);

// The draws of every image of bytes (whole images of 1800 bytes; a rest is no image) and its
// input points (0: not processed, no draws).
bool draws(const sample_set& set, const settings& with, const uint8_t* bytes, size_t size,
           std::vector<uint64_t>& draws_of, std::vector<uint32_t>& points_of, std::string& error);

// Reads the images of bytes as images first, first + 1, ... of a stream whose earlier images
// took draws_before draws. relative_sizes: one per image of bytes, or empty. Every processed
// image into out, in stream order. False with the one line in error (no newline).
bool read(const sample_set& set, const settings& with, const uint8_t* bytes, size_t size, int64_t first,
          uint64_t draws_before, const std::vector<double>& relative_sizes,
          std::vector<image_reading>& out, std::string& error);

}  // namespace stream_run
