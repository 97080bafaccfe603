// The labels file: one label a line.
#include "pen/labels.h"

#include "recognition/characters.h"

namespace {

// At most this many bytes of a faulty line go into its message.
constexpr size_t QUOTED = 20;

}  // namespace

// One pass over the text, with at holding the start of the next line. "A\n\nb" gives 'A', '\0',
// 'b'; an empty text gives no labels, and a final line break adds none.
parse_result<std::vector<char>> parse_labels(const std::string& text, const std::string& name)
{
    parse_result<std::vector<char>> result;
    int line_number = 0;
    size_t at = 0;
    while (at < text.size()) {
        ++line_number;
        size_t end = text.find('\n', at);
        // A last line without a line break is handled apart, since npos + 1 wraps to 0 and the
        // loop would start the text over.
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = next;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            // An empty line keeps its place in the vector, so that later labels stay with their
            // images.
            result.value.push_back('\0');
        } else if (line.size() == 1 && char_index(line[0]) >= 0) {
            result.value.push_back(line[0]);
        } else {
            result.error = line_error(name, line_number,
                                      "bad labels file " + name + ": line " +
                                          std::to_string(line_number) + " is \"" +
                                          excerpt(line, QUOTED) +
                                          "\", not one character of 0-9, A-Z, a-z");
            return result;
        }
    }
    return result;
}

parse_result<std::vector<char>> read_labels_file(const std::string& path)
{
    return parse_file<std::vector<char>>(path, parse_labels);
}

std::string labels_text(const std::vector<char>& labels)
{
    std::string text;
    for (char c : labels) {
        // A '\0' label writes just the line break: 'A', '\0', 'b' becomes "A\n\nb\n".
        if (c != '\0')
            text.push_back(c);
        text.push_back('\n');
    }
    return text;
}
