// The UJI Pen Characters reader.
#include "tools/handwriting/uji.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "recognition/characters.h"
#include "recognition/fatal.h"
#include "recognition/state.h"
#include "tools/handwriting/data_files.h"

std::vector<uji_sample> parse_uji(const std::string& text, int writer, const std::string& name)
{
    std::vector<uji_sample> samples;
    // Drawings met so far per character; the count before each increment becomes the sample's
    // index.
    int seen[MAX_CHAR] = {};
    std::istringstream in(text);
    std::string line;
    int line_number = 0;
    bool pen_down = false;
    while (std::getline(in, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(".SEGMENT", 0) == 0) {
            const size_t open = line.find('"');
            // The first and last quotes must enclose exactly one character; a lone quote makes
            // open equal close and is refused.
            const size_t close = line.rfind('"');
            if (open == std::string::npos || close != open + 2)
                fatalf("bad UJI file %s: line %d: no character in \"%.40s\"\n", name.c_str(),
                       line_number, line.c_str());
            const char label = line[open + 1];
            const int c = char_index(label);
            if (c < 0)
                fatalf("bad UJI file %s: line %d: character '%c' is not one of 0-9, A-Z, a-z\n",
                       name.c_str(), line_number, label);
            samples.push_back({writer, seen[c]++, label, {}});
            // A new character has no stroke yet, so points must wait for its own .PEN_DOWN. This
            // keeps strokes.back() below valid whenever pen_down is true.
            pen_down = false;
        } else if (line.rfind(".PEN_DOWN", 0) == 0) {
            if (samples.empty())
                fatalf("bad UJI file %s: line %d: .PEN_DOWN before any .SEGMENT\n", name.c_str(),
                       line_number);
            samples.back().strokes.emplace_back();
            pen_down = true;
        } else if (line.rfind(".PEN_UP", 0) == 0) {
            pen_down = false;
        } else if (!line.empty() && line[0] != '.' && pen_down) {
            double h, v;
            char extra;
            // The extra %c catches trailing text: "12 34" converts 2 fields, "12 34 5" converts 3
            // and "12" just 1.
            if (sscanf(line.c_str(), "%lf %lf %c", &h, &v, &extra) != 2)
                fatalf("bad UJI file %s: line %d: \"%.40s\" is not two coordinates\n",
                       name.c_str(), line_number, line.c_str());
            samples.back().strokes.back().push_back({h, v});
        }
    }
    // Strokes without points carry nothing to draw.
    for (uji_sample& s : samples)
        std::erase_if(s.strokes, [](const pen_stroke& st) { return st.empty(); });
    // A character left without strokes stays in the list, so the indexes of the others still match
    // the file.
    return samples;
}

std::vector<uji_sample> read_uji_file(const std::string& path)
{
    std::string text;
    if (!read_whole_file(path, text))
        fatalf("cannot open file %s\n", path.c_str());
    // Takes the last run of digits in the path: "UJIpenchars-w07" gives "07", so 7.
    int writer = 0;
    size_t end = path.size();
    while (end > 0 && !isdigit(static_cast<unsigned char>(path[end - 1])))
        --end;
    size_t start = end;
    // At most four digits are taken, which keeps std::stoi within range.
    while (start > 0 && isdigit(static_cast<unsigned char>(path[start - 1])) && end - start < 4)
        --start;
    // A slash after the digits means they belong to a folder name, as in "set2/data", and the
    // writer stays 0.
    if (start < end && path.find('/', start) == std::string::npos)
        writer = std::stoi(path.substr(start, end - start));
    return parse_uji(text, writer, path);
}
