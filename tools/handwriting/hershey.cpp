// The Hershey font reader.
#include "tools/handwriting/hershey.h"

#include <cstdlib>
#include <sstream>

// A glyph is: a 5-character number, a 3-character vertex count, then that many pairs of
// characters, each coordinate being the character's code minus 'R'. The first pair is the left
// and right margin; " R" lifts the pen. Long glyphs may continue on the next lines.

parse_result<std::vector<trajectory>> parse_hershey(const std::string& text,
                                                    const std::string& name)
{
    parse_result<std::vector<trajectory>> result;
    std::vector<trajectory>& glyphs = result.value;
    std::istringstream in(text);
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        // A fault is named by the line where its glyph starts.
        const int first_line = line_number;
        const std::string where = "bad Hershey font " + name + ": line " +
                                  std::to_string(first_line) + ": glyph " +
                                  std::to_string(glyphs.size());
        if (line.size() < 8) {
            result.error = line_error(name, line_number, where + " is too short");
            return result;
        }
        const int vertices = atoi(line.substr(5, 3).c_str());
        std::string pairs = line.substr(8);
        while (static_cast<int>(pairs.size()) < 2 * vertices && std::getline(in, line)) {
            ++line_number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pairs += line;
        }
        if (vertices < 1 || static_cast<int>(pairs.size()) < 2 * vertices) {
            result.error = line_error(name, first_line,
                                      where + " has " + std::to_string(vertices) +
                                          " vertices but " + std::to_string(pairs.size()) +
                                          " characters");
            return result;
        }
        trajectory glyph;
        bool lifted = true;
        for (int k = 1; k < vertices; ++k) {
            const char a = pairs[2 * k], b = pairs[2 * k + 1];
            if (a == ' ' && b == 'R') {
                lifted = true;
                continue;
            }
            if (lifted)
                glyph.emplace_back();
            lifted = false;
            glyph.back().push_back({static_cast<double>(a - 'R'), static_cast<double>(b - 'R')});
        }
        glyphs.push_back(glyph);
    }
    return result;
}

parse_result<std::vector<trajectory>> read_hershey_font(const std::string& path)
{
    return parse_file<std::vector<trajectory>>(path, parse_hershey);
}
