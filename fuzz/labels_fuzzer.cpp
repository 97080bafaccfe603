// Fuzz target: the labels file reader. Input: the text of a labels file. An accepted file has
// one label per line, each one of the 62 characters or none, and written back (as glyphon-stream
// writes labels: labels_text) reads the same; a refused one names a line of the text in one line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pen/labels.h"
#include "recognition/characters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const parse_result<std::vector<char>> read = parse_labels(text, "fuzz");
    const size_t lines = std::count(text.begin(), text.end(), '\n') +
                         (!text.empty() && text.back() != '\n' ? 1 : 0);
    if (!read.ok()) {
        const parse_error& e = *read.error;
        if (e.line < 1 || static_cast<size_t>(e.line) > lines ||
            e.message.find('\n') != std::string::npos ||
            e.message.rfind("bad labels file fuzz: line " + std::to_string(e.line) + " is \"",
                            0) != 0)
            __builtin_trap();
        return 0;
    }
    if (read.value.size() != lines)
        __builtin_trap();
    for (char c : read.value)
        if (c != '\0' && char_index(c) < 0)
            __builtin_trap();
    const std::string written = labels_text(read.value);
    const parse_result<std::vector<char>> again = parse_labels(written, "again");
    if (!again.ok() || again.value != read.value)
        __builtin_trap();
    return 0;
}
