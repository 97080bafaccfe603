// The Hershey font reader.
#include "tools/handwriting/hershey.h"

#include <cstdlib>
#include <sstream>

#include "recognition/fatal.h"
#include "tools/handwriting/data_files.h"

// A glyph is: a 5-character number, a 3-character vertex count, then that many pairs of
// characters, each coordinate being the character's code minus 'R'. The first pair is the left
// and right margin; " R" lifts the pen. Long glyphs may continue on the next lines.

std::vector<trajectory> parse_hershey(const std::string& text, const std::string& name)
{
    std::vector<trajectory> glyphs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        if (line.size() < 8)
            fatalf("bad Hershey font %s: glyph %zu is too short\n", name.c_str(), glyphs.size());
        const int vertices = atoi(line.substr(5, 3).c_str());
        std::string pairs = line.substr(8);
        while (static_cast<int>(pairs.size()) < 2 * vertices && std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pairs += line;
        }
        if (vertices < 1 || static_cast<int>(pairs.size()) < 2 * vertices)
            fatalf("bad Hershey font %s: glyph %zu has %d vertices but %zu characters\n",
                   name.c_str(), glyphs.size(), vertices, pairs.size());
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
    return glyphs;
}

std::vector<trajectory> read_hershey_font(const std::string& path)
{
    std::string text;
    if (!read_whole_file(path, text))
        fatalf("cannot open file %s\n", path.c_str());
    return parse_hershey(text, path);
}
