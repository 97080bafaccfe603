// What the text parsers share (UJI trajectories here, labels files, the tools' choices files):
// the error a parser returns instead of ending the program, the value-or-error it returns, and
// the parse of a whole file read with platform/files.h's read_whole_file.
//
// A parser never prints and never exits: it gives back the value, or one parse_error whose
// message is the one line the program prints before it ends with its status.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/files.h"

// Where a file stopped making sense, and the one line that says so.
struct parse_error {
    std::string file;       // the file's name as the caller gave it
    int line = 0;           // the line of the fault, from 1; 0: the file as a whole
    int drawing = -1;       // the drawing the line belongs to, in file order from 0; -1: none
    bool missing = false;   // nothing at all has the file's name (the one fault a caller may
                            // take as empty); a dangling link or a folder is not missing
    std::string message;    // the whole line to print, without its line break
};

// A parser's answer: value when error is empty; otherwise value is what was read before the
// fault and is not to be used.
template <typename T>
struct parse_result {
    T value{};
    std::optional<parse_error> error;

    bool ok() const { return !error.has_value(); }
};

// The error of a file that was not read whole (read_whole_file's answer, not file_read::whole):
// "cannot open file PATH" with missing set when nothing at all has that name; otherwise
// read_whole_file's own line ("cannot read PATH: it is not a plain file", ...), line 0. So no
// caller takes an unreadable file (a folder, a FIFO, a dangling link) for a missing or empty one.
parse_error file_error(const std::string& path, file_read read, const std::string& reason);

// What the reader of every text format does: the file at path read whole (platform/files.h's
// read_whole_file, the one whole-file read) and its text handed to parse(text, path), or the
// read's error (file_error).
template <typename T, typename Parse>
parse_result<T> parse_file(const std::string& path, Parse parse)
{
    std::string text, reason;
    const file_read read = read_whole_file(path, text, reason);
    if (read != file_read::whole) {
        parse_result<T> refused;
        refused.error = file_error(path, read, reason);
        return refused;
    }
    return parse(text, path);
}

// A parse_error naming the file and the line (line 0: the file alone), drawing -1.
parse_error line_error(const std::string& file, int line, std::string message);

// A faulty line as a message quotes it: its first `most` bytes, and none from a NUL byte on (a
// message is printed as a C string).
std::string excerpt(const std::string& line, size_t most);
