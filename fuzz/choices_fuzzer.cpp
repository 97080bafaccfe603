// Fuzz target: the choices file reader of glyphon-samples and glyphon-select. Input: byte 0
// says whether a count is required (its lowest bit), the rest is the text of a choices file.
// An accepted line has one of the 62 characters, a source without blanks or '#' and a count of
// at least 0; a refused file names one of its lines, in one line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "recognition/characters.h"
#include "tools/common/choices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool count_required = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const parse_result<std::vector<choice_line>> read = parse_choices(text, "fuzz", count_required);
    const size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
    if (!read.ok()) {
        const parse_error& e = *read.error;
        if (e.line < 1 || static_cast<size_t>(e.line) > lines ||
            e.message.find('\n') != std::string::npos ||
            e.message.rfind("bad choices file fuzz: line " + std::to_string(e.line) + " is \"",
                            0) != 0)
            __builtin_trap();
        return 0;
    }
    if (read.value.size() > lines)
        __builtin_trap();
    for (const choice_line& c : read.value) {
        if (char_index(c.label) < 0 || c.count < 0 || c.source.empty() ||
            c.source.find_first_of(" \t\n\v\f\r#") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
