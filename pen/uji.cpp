// The UJI Pen Characters reader: the text of a writer file into its drawings, line by line.
#include "pen/uji.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "recognition/characters.h"
#include "recognition/limits.h"

namespace {

// At most this many bytes of a faulty line go into a message, so that it stays one short line.
constexpr int QUOTED = 40;

std::string quoted(const std::string& line)
{
    return "\"" + excerpt(line, QUOTED) + "\"";
}

// sscanf reads "nan", "inf" and "1e300" as numbers. Drawn or resampled, such a point would be
// placed at NaN or infinity and converted to an int pixel or grid point, which is undefined
// behaviour; 1e6 (PEN_COORDINATE_LIMIT, pen/trajectory.h) is far beyond any real drawing and far
// inside what the placement and the pad's int pixels can take.
bool usable(double coordinate)
{
    return std::isfinite(coordinate) && std::fabs(coordinate) <= PEN_COORDINATE_LIMIT;
}

}  // namespace

parse_result<std::vector<uji_sample>> parse_uji(const std::string& text, int writer,
                                                const std::string& name)
{
    parse_result<std::vector<uji_sample>> result;
    std::vector<uji_sample>& samples = result.value;
    int seen[MAX_CHAR] = {};
    std::istringstream in(text);
    std::string line;
    int line_number = 0;
    bool pen_down = false;
    // The error of the current line; drawing: where the line lies in the file's drawings.
    auto refuse = [&](const std::string& reason, int drawing) {
        std::string where = "bad UJI file " + name + ": line " + std::to_string(line_number);
        if (drawing >= 0)
            where += " (drawing " + std::to_string(samples[drawing].index) + " of '" +
                     samples[drawing].label + "')";
        parse_error e = line_error(name, line_number, where + ": " + reason);
        e.drawing = drawing;
        result.error = e;
        return result;
    };
    while (std::getline(in, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(".SEGMENT", 0) == 0) {
            const size_t open = line.find('"');
            const size_t close = line.rfind('"');
            if (open == std::string::npos || close != open + 2)
                return refuse("no character in " + quoted(line), -1);
            const char label = line[open + 1];
            const int c = char_index(label);
            if (c < 0)
                return refuse(std::string("character '") + label + "' is not one of 0-9, A-Z, a-z",
                              -1);
            samples.push_back({writer, seen[c]++, label, {}});
            pen_down = false;
        } else if (line.rfind(".PEN_DOWN", 0) == 0) {
            if (samples.empty())
                return refuse(".PEN_DOWN before any .SEGMENT", -1);
            samples.back().strokes.emplace_back();
            pen_down = true;
        } else if (line.rfind(".PEN_UP", 0) == 0) {
            pen_down = false;
        } else if (!line.empty() && line[0] != '.' && pen_down) {
            const int drawing = static_cast<int>(samples.size()) - 1;
            double h, v;
            char extra;
            if (sscanf(line.c_str(), "%lf %lf %c", &h, &v, &extra) != 2)
                return refuse(quoted(line) + " is not two coordinates", drawing);
            if (!usable(h) || !usable(v))
                return refuse(quoted(line) + " is not two finite coordinates within +-" +
                                  std::to_string(static_cast<long>(PEN_COORDINATE_LIMIT)),
                              drawing);
            samples.back().strokes.back().push_back({h, v});
        }
    }
    // Strokes without points carry nothing to draw.
    for (uji_sample& s : samples)
        std::erase_if(s.strokes, [](const pen_stroke& st) { return st.empty(); });
    return result;
}

int uji_writer_from_name(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && !isdigit(static_cast<unsigned char>(path[end - 1])))
        --end;
    size_t start = end;
    while (start > 0 && isdigit(static_cast<unsigned char>(path[start - 1])) && end - start < 4)
        --start;
    if (start < end && path.find('/', start) == std::string::npos)
        return std::stoi(path.substr(start, end - start));
    return 0;
}

parse_result<std::vector<uji_sample>> read_uji_file(const std::string& path)
{
    return parse_file<std::vector<uji_sample>>(
        path, [](const std::string& text, const std::string& name) {
            return parse_uji(text, uji_writer_from_name(name), name);
        });
}
