// Runs the real glyphon-batch binary on files written into a scratch folder, and builds the
// sample files and image streams the hardening tests feed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

// What one run of the binary left behind.
struct batch_result {
    int status = -1;          // exit status as the shell sees it (0..255), or -1 when killed
    int signal = 0;           // the signal that ended it, 0 when it exited
    std::string out;          // standard output
    std::string err;          // standard error
};

// Runs glyphon-batch with the arguments, standard input from /dev/null, standard output and
// error into files. The run is killed after `limit_seconds` (a hang shows as signal SIGALRM).
batch_result run_batch(const std::vector<std::string>& args, int limit_seconds = 120);

// A fresh folder under the system's temporary folder; removed by remove_scratch.
std::string make_scratch();
void remove_scratch(const std::string& dir);
void write_file(const std::string& path, const bytes& content);
void write_text(const std::string& path, const std::string& content);

// Sample file pieces: one little-endian 32-bit word, one record of (row, column) points.
void put_word(bytes& out, int32_t value);
bytes sample_record(const std::vector<std::pair<int32_t, int32_t>>& points);
// A compact 7 x 7 grid of points 10 units apart, shifted by `offset` rows and columns: 49
// points, every one with neighbours within 20 units.
std::vector<std::pair<int32_t, int32_t>> grid_points(int offset);
// `records` such records back to back (record c shifted by c).
bytes sample_file(int records);

// One 120 x 120 one-bit image (1800 bytes) with a filled square of `side` pixels whose
// top-left pixel is (top, left).
bytes square_image(int top, int left, int side);
bytes concat(std::vector<bytes> parts);

// Lines of a text.
std::vector<std::string> split_lines(const std::string& text);
