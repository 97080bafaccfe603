// The errors the parsers return, a file that could not be read whole among them.
#include "pen/text_input.h"

#include <algorithm>

parse_error file_error(const std::string& path, file_read read, const std::string& reason)
{
    if (read == file_read::missing) {
        parse_error missing = line_error(path, 0, "cannot open file " + path);
        missing.missing = true;
        return missing;
    }
    return line_error(path, 0, reason.empty() ? "cannot read file " + path : reason);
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
