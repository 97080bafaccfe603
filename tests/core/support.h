// Small helpers of the core tests, which run the stages in this process: byte streams, images
// of the current size, the current sample.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fixture_files.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

// The exit status that a fatal error's exit(-1) shows to the parent process: 255 on Linux; the
// Windows build sets -1.
#ifndef GLYPHON_FATAL_STATUS
#define GLYPHON_FATAL_STATUS 255
#endif

// A stream over the given bytes; the caller closes it.
inline FILE* memory_stream(const std::string& bytes)
{
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

inline void set_image_size(int width, int height)
{
    image_width = width;
    image_height = height;
    bytes_per_row = (width + 7) / 8;
}

// An image of the current size with the pixels for which ink(r, c) is true.
template <typename F>
std::vector<unsigned char> make_image(F ink)
{
    const bytes image = image_bits(image_width, image_height, ink);
    return std::vector<unsigned char>(image.begin(), image.end());
}

// Makes points the current sample: read, statistics for cell, rest positions.
inline void load_sample(const point_list& points, int32_t cell = 4)
{
    sample_path = "test";
    FILE* f = memory_stream(sample_record(points));
    read_sample(f);
    fclose(f);
    compute_sample_statistics(cell);
    normalize_sample();
}

// Fatal messages go to standard output; death tests match standard error.
inline void stdout_to_stderr()
{
    fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}
