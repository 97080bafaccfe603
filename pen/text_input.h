// What the text parsers share (UJI trajectories here, labels files, the tools' choices files):
// the error a parser returns instead of ending the program, the value-or-error it returns, and
// the read of a whole file that comes before the parse.
//
// A parser never prints and never exits: it gives back the value, or one parse_error whose
// message is the one line the program prints before it ends with its status.
#pragma once

#include <optional>
#include <string>
#include <utility>

// Where a file stopped making sense, and the one line that says so.
struct parse_error {
    std::string file;       // the file's name as the caller gave it
    int line = 0;           // the line of the fault, from 1; 0: the file as a whole
    int drawing = -1;       // the drawing the line belongs to, in file order from 0; -1: none
    bool missing = false;   // the file does not exist (the one fault a caller may take as empty)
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

// The bytes of the file at path, byte for byte. A file that cannot be opened is the error
// "cannot open file PATH" (missing set when it does not exist), one whose reading fails (a
// folder, an I/O error) "cannot read file PATH" (line 0): only a file read to its end gives
// text, so that no caller takes an unreadable file for an empty one.
parse_result<std::string> read_text_file(const std::string& path);

// What the reader of every text format does: the file at path read whole (read_text_file) and
// its text handed to parse(text, path), or the read's error.
template <typename T, typename Parse>
parse_result<T> parse_file(const std::string& path, Parse parse)
{
    parse_result<std::string> text = read_text_file(path);
    if (!text.ok()) {
        parse_result<T> refused;
        refused.error = std::move(text.error);
        return refused;
    }
    return parse(text.value, path);
}

// A parse_error naming the file and the line (line 0: the file alone), drawing -1.
parse_error line_error(const std::string& file, int line, std::string message);

// A faulty line as a message quotes it: its first `most` bytes, and none from a NUL byte on (a
// message is printed as a C string).
std::string excerpt(const std::string& line, size_t most);
