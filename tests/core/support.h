// Small helpers shared by the core tests: sample records, images, temporary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "recognition/sample_file.h"
#include "recognition/state.h"

// The exit status that a fatal error's exit(-1) shows to the parent process: 255 on Linux; the
// Windows build sets -1.
#ifndef GLYPHON_FATAL_STATUS
#define GLYPHON_FATAL_STATUS 255
#endif

using point_list = std::vector<std::pair<int32_t, int32_t>>;

inline void append_word(std::string& out, int32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
}

// A sample record: the point count, then the (row, column) pairs, little-endian.
inline std::string sample_record(const point_list& points)
{
    std::string out;
    append_word(out, static_cast<int32_t>(points.size()));
    for (auto [x, y] : points) {
        append_word(out, x);
        append_word(out, y);
    }
    return out;
}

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
    std::vector<unsigned char> image(static_cast<size_t>(bytes_per_row) * image_height, 0);
    for (int r = 0; r < image_height; ++r)
        for (int c = 0; c < image_width; ++c)
            if (ink(r, c))
                image[r * bytes_per_row + c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
    return image;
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

// A file in the temporary folder, named for this process so that tests running in parallel
// never share one.
inline std::string write_temp_file(const std::string& name, const std::string& bytes)
{
    const std::string path = ::testing::TempDir() + "glyphon-" + std::to_string(getpid()) + "-" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// Fatal messages go to standard output; death tests match standard error.
inline void stdout_to_stderr()
{
    fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}
