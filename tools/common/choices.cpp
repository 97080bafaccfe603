// The choices file reader: one "C SOURCE [COUNT]" a line.
#include "tools/common/choices.h"

#include <charconv>
#include <sstream>

#include "recognition/characters.h"

namespace {

// At most this many bytes of a faulty line go into its message.
constexpr size_t QUOTED = 60;

}  // namespace

// Parsing ends at the first malformed line. The entries read before it stay in value, so a caller
// must look at error first.
parse_result<std::vector<choice_line>> parse_choices(const std::string& text,
                                                     const std::string& name, bool count_required)
{
    parse_result<std::vector<choice_line>> result;
    std::istringstream in(text);
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        // Cut before the fields are split, so a '#' inside a word ends the line too: "A font:B#2
        // 40" leaves "A font:B" and no count.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream fields(line);
        std::string label, source;
        // Blank and comment-only lines stop here, already counted, so line numbers in messages
        // match the file.
        if (!(fields >> label))
            continue;
        const bool has_source = static_cast<bool>(fields >> source);
        std::string count_text;
        const bool has_count = has_source && static_cast<bool>(fields >> count_text);
        // The count is the whole third field, a number that fits an int.
        int count = 0;
        const char* const end = count_text.data() + count_text.size();
        // Stays true when the field is absent; count_required alone decides whether that is
        // allowed.
        bool count_read = true;
        if (has_count) {
            // from_chars stops quietly at the first character it cannot use: "12x" gives 12 with
            // ptr at the x, hence the test against end. A number too large for int sets ec.
            const std::from_chars_result r = std::from_chars(count_text.data(), end, count);
            count_read = r.ec == std::errc() && r.ptr == end;
        }
        if (!has_source || label.size() != 1 || char_index(label[0]) < 0 || !count_read ||
            count < 0 || (!has_count && count_required)) {
            result.error = line_error(name, line_number,
                                      "bad choices file " + name + ": line " +
                                          std::to_string(line_number) + " is \"" +
                                          excerpt(line, QUOTED) + "\", not \"C SOURCE" +
                                          (count_required ? " COUNT" : " [COUNT]") + "\"");
            return result;
        }
        // Without a third field count is still 0, the same as a written 0.
        result.value.push_back({label[0], source, count});
    }
    return result;
}

parse_result<std::vector<choice_line>> read_choice_lines(const std::string& path,
                                                         bool count_required)
{
    // The lambda passes on count_required, since parse_file gives its parser only text and name.
    return parse_file<std::vector<choice_line>>(
        path, [&](const std::string& text, const std::string& name) {
            return parse_choices(text, name, count_required);
        });
}
