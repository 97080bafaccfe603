/*
 * Runs the program under test as a child process, returning its exit status or ending signal and
 * everything it wrote, and builds the binary inputs for such runs. Each run captures its output in
 * a scratch folder of its own, read back after the wait and before the folder is removed. The
 * sample builders rest on one word writer: points become records, and records become a sample
 * file.
 */
#include "batch_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
static std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

batch_result run_batch(const std::vector<std::string>& args, int limit_seconds)
{
    const std::string dir = make_scratch();
    const std::string out_path = dir + "/stdout", err_path = dir + "/stderr";
    // These pointers borrow from args, so args must stay unchanged until the exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(GLYPHON_BATCH));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    batch_result result;
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the stdio buffers and exit handlers copied from the parent; 120 marks failed
        // redirection, 121 a failed exec.
        if (in < 0 || out < 0 || err < 0)
            _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        alarm(static_cast<unsigned>(limit_seconds));   // survives exec: ends a hung run
        execv(argv[0], argv.data());
        _exit(121);
    }
    int status = 0;
    // Only one of status and signal is set; the other keeps its default.
    if (child > 0 && waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    remove_scratch(dir);
    return result;
}

std::string make_scratch()
{
    std::string pattern = (fs::temp_directory_path() / "glyphon-hardening-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    return pattern;
}

void remove_scratch(const std::string& dir)
{
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

void write_file(const std::string& path, const bytes& content)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

void write_text(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

void put_word(bytes& out, int32_t value)
{
    // Shifting the unsigned form gives two's complement bytes, lowest first: -5 becomes FB FF FF
    // FF.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

bytes sample_record(const std::vector<std::pair<int32_t, int32_t>>& points)
{
    bytes out;
    put_word(out, static_cast<int32_t>(points.size()));
    for (const auto& [x, y] : points) {
        put_word(out, x);
        put_word(out, y);
    }
    return out;
}

// A 7 x 7 grid with steps of 10; offset 61 spans 161 to 221 on both axes.
std::vector<std::pair<int32_t, int32_t>> grid_points(int offset)
{
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            points.push_back({100 + offset + 10 * r, 100 + offset + 10 * c});
    return points;
}

bytes sample_file(int records)
{
    bytes out;
    for (int c = 0; c < records; ++c) {
        const bytes record = sample_record(grid_points(c));
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// The image is 120 x 120, one bit per pixel, 15 bytes a row, so top + side and left + side must
// not exceed 120. The highest bit is the leftmost pixel: row 40, column 42 sets 0x20 in byte 605.
bytes square_image(int top, int left, int side)
{
    bytes image(1800, 0);
    for (int r = top; r < top + side; ++r)
        for (int c = left; c < left + side; ++c)
            image[r * 15 + c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
    return image;
}

bytes concat(std::vector<bytes> parts)
{
    bytes out;
    for (const bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A final newline adds no empty line, but blank lines inside the text are kept.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}
