// Reading a text file whole for its parser, and the errors the parsers return.
#include "pen/text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

parse_result<std::string> read_text_file(const std::string& path)
{
    parse_result<std::string> result;
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr) {
        const bool missing = errno == ENOENT;
        result.error = line_error(path, 0, "cannot open file " + path);
        result.error->missing = missing;
        return result;
    }
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
        result.value.append(buffer, got);
    // fopen takes a folder on Linux; its first read fails, and so does a read on a bad disk.
    const bool failed = ferror(in) != 0;
    fclose(in);
    if (failed) {
        result.value.clear();
        result.error = line_error(path, 0, "cannot read file " + path);
    }
    return result;
}

parse_error line_error(const std::string& file, int line, std::string message)
{
    parse_error e;
    e.file = file;
    e.line = line;
    e.message = std::move(message);
    return e;
}

std::string excerpt(const std::string& line, size_t most)
{
    return line.substr(0, std::min(most, line.find('\0')));
}
