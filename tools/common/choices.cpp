#include "tools/common/choices.h"

#include <fstream>
#include <sstream>

#include "recognition/characters.h"
#include "recognition/fatal.h"

std::vector<choice_line> read_choice_lines(const std::string& path, bool count_required)
{
    std::ifstream in(path);
    if (!in)
        fatalf("cannot open file %s\n", path.c_str());
    std::vector<choice_line> lines;
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream fields(line);
        std::string label, source;
        if (!(fields >> label))
            continue;
        int count = 0;
        const bool has_source = static_cast<bool>(fields >> source);
        const bool has_count = has_source && static_cast<bool>(fields >> count);
        if (!has_source || label.size() != 1 || char_index(label[0]) < 0 || count < 0 ||
            (!has_count && (count_required || !fields.eof())))
            fatalf("bad choices file %s: line %d is \"%.60s\", not \"C SOURCE%s\"\n",
                   path.c_str(), line_number, line.c_str(), count_required ? " COUNT" : " [COUNT]");
        lines.push_back({label[0], source, count});
    }
    return lines;
}
