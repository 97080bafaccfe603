// Small helpers of the core tests, which run the stages in this process on a recogniser of
// their own: byte streams, sample sets, images of the recogniser's size, its current sample and
// its input points.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixture_files.h"
#include "recognition/driver.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

// A fresh recogniser for one test: on the heap (it is large), every member as a new one has it.
inline std::unique_ptr<recogniser> new_recogniser()
{
    return std::unique_ptr<recogniser>(new recogniser);
}

// A stream over the given bytes; the caller closes it.
inline FILE* memory_stream(const std::string& bytes)
{
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

// The bytes as a sample set read from a file named `path`.
inline sample_set sample_set_of(const std::string& bytes, const char* path = "test")
{
    sample_set set;
    parse_sample_set(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path, set);
    return set;
}

// An image of r's size with the pixels for which ink(row, column) is true.
template <typename F>
std::vector<unsigned char> make_image(const recogniser& r, F ink)
{
    const bytes image = image_bits(r.image_width, r.image_height, ink);
    return std::vector<unsigned char>(image.begin(), image.end());
}

// Makes points r's current sample: read, statistics for cell, rest positions.
inline void load_sample(recogniser& r, const point_list& points, int32_t cell = 4)
{
    const sample_set set = sample_set_of(sample_record(points));
    ASSERT_EQ(set.records(), 1) << set.fault;
    read_sample(r, set, 0, 0);
    compute_sample_statistics(r, cell);
    normalize_sample(r);
}

// Makes points r's input points, with a presentation order for as many, in memory that r
// releases (as it releases what the stages allocate).
inline void use_inputs(recogniser& r, const std::vector<InputPoint>& points)
{
    free(r.input_data);
    free(r.shuffle_order);
    const size_t n = points.empty() ? 1 : points.size();
    r.input_data = static_cast<InputPoint*>(malloc(n * sizeof(InputPoint)));
    r.shuffle_order = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    ASSERT_NE(r.input_data, nullptr);
    ASSERT_NE(r.shuffle_order, nullptr);
    std::copy(points.begin(), points.end(), r.input_data);
    r.input_count = static_cast<uint32_t>(points.size());
}
