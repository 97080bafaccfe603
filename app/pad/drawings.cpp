// The pad's files: sample sets read and written, the writer's drawings kept as a UJI Pen
// Characters trajectory file, and the personal sample set made from them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/pad/pad.h"
#include "recognition/state.h"

std::string sample_file_bytes(const std::vector<sample_record>& records)
{
    std::string bytes;
    auto word = [&](int32_t value) {
        const uint32_t u = static_cast<uint32_t>(value);
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((u >> (8 * b)) & 0xFF);
    };
    for (const sample_record& r : records) {
        word(static_cast<int32_t>(r.size()));
        for (const grid_point& p : r) {
            word(p.x);
            word(p.y);
        }
    }
    return bytes;
}

bool replace_sample_file(const std::string& path, const sample_set& set, std::string& error)
{
    return replace_file(path, sample_file_bytes(set.records), error);
}

// ---- Sample sets ------------------------------------------------------------------------------

namespace {

// The records of a sample file's bytes up to the first that the recogniser's reader would
// refuse (a count outside 0 to MAX_POINT, a point off the grid, a record cut short), without
// ending the process; false when there is such a record.
bool parse_sample_bytes(const std::string& bytes, std::vector<sample_record>& records)
{
    size_t at = 0;
    auto word = [&](int32_t& value) {
        if (at + 4 > bytes.size())
            return false;
        uint32_t u = 0;
        for (int b = 0; b < 4; ++b)
            u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + b])) << (8 * b);
        at += 4;
        value = static_cast<int32_t>(u);
        return true;
    };
    records.clear();
    while (at < bytes.size()) {
        int32_t count;
        if (!word(count) || count < 0 || count > MAX_POINT)
            return false;
        sample_record record(static_cast<size_t>(count));
        for (grid_point& p : record)
            if (!word(p.x) || !word(p.y) || p.x < 0 || p.x >= SAMPLE_GRID || p.y < 0 ||
                p.y >= SAMPLE_GRID)
                return false;
        records.push_back(std::move(record));
    }
    return true;
}

}  // namespace

bool load_sample_set(const std::string& path, sample_set& set, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code folder;
    if (!in || std::filesystem::is_directory(path, folder)) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The whole blocks before the first fault: a reading matches only those, as the
    // recogniser leaves records after the last whole block alone.
    std::vector<sample_record> records;
    parse_sample_bytes(bytes.str(), records);
    if (records.size() < 62) {
        error = path + " is not a sample file (blocks of 62 point records)";
        return false;
    }
    records.resize(records.size() / 62 * 62);
    set.records = std::move(records);
    return true;
}

// ---- Drawings ---------------------------------------------------------------------------------

bool load_drawings(const std::string& path, teach_drawings& drawings, std::string& error)
{
    drawings = teach_drawings{};
    std::string text;
    switch (read_whole_file(path, text, error)) {
    case file_read::missing:
        return true;
    case file_read::unreadable:
        return false;
    case file_read::whole:
        break;
    }
    std::vector<uji_sample> samples;
    pad_catch_fatal = true;
    try {
        samples = parse_uji(text, 0, path);
    } catch (const pad_file_error&) {
        pad_catch_fatal = false;
        error = path + " is not a trajectory file in the UJI Pen Characters format";
        return false;
    }
    pad_catch_fatal = false;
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

sample_set personal_samples(const teach_drawings& drawings, const sample_set& shipped)
{
    size_t rounds = 0;
    for (const auto& d : drawings.drawing)
        rounds = std::max(rounds, d.size());
    sample_set set;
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
