// The pad's files: sample sets read and written, the writer's drawings kept as a UJI Pen
// Characters trajectory file, and the personal sample set made from them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/pad/pad.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

bool replace_file(const std::string& path,
                  const std::function<bool(const std::string& temporary)>& write)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int made = mkstemp(temporary.data());
    if (made < 0)
        return false;
    close(made);
    bool whole = write(temporary);
    // Flushed to the disk before it takes the name, so that the name never points at a file
    // cut short. mkstemp makes it readable by its owner only; these are ordinary files.
    const int fd = whole ? open(temporary.c_str(), O_RDONLY) : -1;
    whole = fd >= 0 && fsync(fd) == 0 && fchmod(fd, 0644) == 0;
    if (fd >= 0)
        close(fd);
    if (!whole || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool replace_text_file(const std::string& path, const std::string& text)
{
    return replace_file(path, [&](const std::string& temporary) {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        return static_cast<bool>(out);
    });
}

bool replace_sample_file(const std::string& path, const record_set& set)
{
    return replace_file(path, [&](const std::string& temporary) {
        return write_sample_file(temporary, set.records);
    });
}

// ---- Sample sets ------------------------------------------------------------------------------

bool load_sample_set(const std::string& path, record_set& set, std::string& error)
{
    sample_set read;
    if (!read_sample_set(path.c_str(), read, error)) {
        error = "cannot open " + path;
        return false;
    }
    if (read.whole_blocks < 1) {
        error = path + " is not a sample file (blocks of 62 point records)";
        return false;
    }
    // The whole blocks: a reading matches those (at most MAX_BLOCK of them).
    const int32_t records = read.whole_blocks * 62;
    set.records.clear();
    for (int32_t k = 0; k < records; ++k) {
        const int32_t* point = read.points.data() + 2 * static_cast<size_t>(read.first[k]);
        sample_record record(static_cast<size_t>(read.count[k]));
        for (size_t i = 0; i < record.size(); ++i)
            record[i] = {point[2 * i], point[2 * i + 1]};
        set.records.push_back(std::move(record));
    }
    return true;
}

// ---- Drawings ---------------------------------------------------------------------------------

bool load_drawings(const std::string& path, teach_drawings& drawings, std::string& error)
{
    drawings = teach_drawings{};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;
    std::ostringstream text;
    text << in.rdbuf();
    parse_result<std::vector<uji_sample>> parsed = parse_uji(text.str(), 0, path);
    if (!parsed.ok()) {
        error = parsed.error->message;
        return false;
    }
    std::vector<uji_sample>& samples = parsed.value;
    for (uji_sample& s : samples) {
        if (s.strokes.empty()) {
            error = path + ": a drawing of '" + std::string(1, s.label) + "' has no strokes";
            drawings = teach_drawings{};
            return false;
        }
        drawings.drawing[char_index(s.label)].push_back(std::move(s.strokes));
    }
    return true;
}

std::string drawings_text(const teach_drawings& drawings)
{
    std::string text =
        ".COMMENT Pen trajectories written on glyphon-pad (pad pixels: x rightwards, y downwards)\n"
        ".HIERARCHY CHARACTER\n";
    size_t rounds = 0;
    for (const auto& d : drawings.drawing)
        rounds = std::max(rounds, d.size());
    char line[160];
    int stroke_number = 0;
    for (size_t k = 0; k < rounds; ++k)
        for (int c = 0; c < 62; ++c) {
            if (k >= drawings.drawing[c].size())
                continue;
            const trajectory& strokes = drawings.drawing[c][k];
            const int first = stroke_number, last = stroke_number + static_cast<int>(strokes.size()) - 1;
            stroke_number = last + 1;
            if (first == last)
                snprintf(line, sizeof line, "\n.SEGMENT CHARACTER %d ? \"%c\"\n", first, char_table[c]);
            else
                snprintf(line, sizeof line, "\n.SEGMENT CHARACTER %d-%d ? \"%c\"\n", first, last,
                         char_table[c]);
            text += line;
            for (const pen_stroke& s : strokes) {
                text += ".PEN_DOWN\n";
                for (const pen_point& p : s) {
                    snprintf(line, sizeof line, " %.17g %.17g\n", p.h, p.v);
                    text += line;
                }
                text += ".PEN_UP\n";
            }
        }
    return text;
}

namespace {

// The median of a character's input point counts, as glyphon-samples reads it from a medians
// file: the middle count, or the mean of the two middle ones.
double median_input_count(const std::vector<trajectory>& drawings)
{
    std::vector<double> counts;
    for (const trajectory& t : drawings)
        counts.push_back(input_point_count(t));
    std::sort(counts.begin(), counts.end());
    const size_t n = counts.size();
    return n % 2 == 1 ? counts[n / 2] : (counts[n / 2 - 1] + counts[n / 2]) / 2;
}

}  // namespace

std::string medians_text(const teach_drawings& drawings)
{
    std::string text;
    char line[64];
    for (int c = 0; c < 62; ++c) {
        if (drawings.drawing[c].empty())
            continue;
        snprintf(line, sizeof line, "%c %.17g\n", char_table[c],
                 median_input_count(drawings.drawing[c]));
        text += line;
    }
    return text;
}

record_set personal_samples(const teach_drawings& drawings, const record_set& shipped)
{
    size_t rounds = 0;
    for (const auto& d : drawings.drawing)
        rounds = std::max(rounds, d.size());
    record_set set;
    set.records.resize(62 * rounds);
    for (int c = 0; c < 62; ++c) {
        const std::vector<trajectory>& mine = drawings.drawing[c];
        // A drawing with too little ink to thin has no median; it still gets its one point
        // per stroke and the points its gaps need.
        const int count =
            mine.empty() ? 0
                         : static_cast<int>(std::lround(SAMPLE_FACTOR * median_input_count(mine)));
        for (size_t k = 0; k < rounds; ++k) {
            sample_record& record = set.records[62 * k + c];
            if (k < mine.size())
                sample_from_trajectory(mine[k], count, SAMPLE_SIZE, SAMPLE_MAX_GAP, record);
            else if (!shipped.records.empty())
                record = shipped.records[c];
        }
    }
    return set;
}
