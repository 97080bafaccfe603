// What the energy checks learn of a sample's grid positions alone, kept once for every
// candidate of a sample set and shared by every recogniser that matches the set, on any
// thread: the clusters of the local energy and the rest neighbours of the topology energy.
// A recogniser keeps its own copies only for the first KEPT_BLOCKS blocks (energy_memory.h);
// with this, the further blocks (the shortlist's second stage, the writer's own blocks) are
// not worked out again for every image.
//
// An entry is written once, by the first recogniser that works it out and claims it, and read
// by every other once it is ready; one that finds it being written works its own out, as
// without the memory. Each entry keeps the grid positions it was found for, and a reader uses
// it only when they are those of its sample, so the memory changes the speed only, never a
// result.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct SamplePoint;

struct shared_shape {
    // SHAPE_EMPTY, then SHAPE_WRITING while one recogniser fills it, then SHAPE_READY for good.
    std::atomic<int32_t> state{0};
    int32_t count = 0;                 // the sample's points
    int32_t clusters = 0;              // local energy: the number of clusters
    std::vector<int16_t> x, y;         // the grid positions it was found for
    std::vector<int16_t> value;        // per point: its cluster, or 4 rest neighbours (-1: none)
};

constexpr int32_t SHAPE_EMPTY = 0;
constexpr int32_t SHAPE_WRITING = 1;
constexpr int32_t SHAPE_READY = 2;

// The entries of a set's candidates, by block * MAX_CHAR + character.
struct shape_memory {
    explicit shape_memory(size_t candidates) : clusters(candidates), rest(candidates) {}
    std::vector<shared_shape> clusters;
    std::vector<shared_shape> rest;
};

// The entry of the sample of character c of block `block` among entries, or null (none given,
// or outside them).
shared_shape* shared_entry(std::vector<shared_shape>* entries, int32_t block, int32_t c);

// Whether e is ready and was found for the grid positions (x, y) of these count points.
bool shape_fits(const shared_shape& e, const SamplePoint* points, int32_t count);

// Claims an empty e for writing (false: another recogniser has it or had it) and records the
// points' grid positions; publish_shape then makes it ready.
bool claim_shape(shared_shape& e, const SamplePoint* points, int32_t count);

void publish_shape(shared_shape& e);
