// The pad's files: sample sets read and written, the writer's drawings kept as a UJI Pen
// Characters trajectory file, and the personal sample set made from them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "pad/pad.h"
#include "pad/reading.h"
#include "pen/sample_writer.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"


bool replace_sample_file(const std::string& path, const record_set& set, std::string& error)
{
    return replace_file(path, sample_file_bytes(set.records), error);
}

// ---- Sample sets ------------------------------------------------------------------------------

bool load_sample_set(const std::string& path, record_set& set, std::string& error,
                     std::string* warning)
{
    if (warning != nullptr)
        warning->clear();
    sample_set read;
    if (!read_sample_set(path.c_str(), read, error)) {
        error = "cannot open " + path;
        return false;
    }
    if (read.whole_blocks < 1) {
        error = path + " is not a sample file (blocks of 62 point records)";
        return false;
    }
    // Blocks that end at an unsound record rather than at the end of the file: the file is cut
    // short or damaged there, which the user must hear of.
    if (warning != nullptr && !read.fault.empty()) {
        // The line every program gives (standard error, the pad's status line).
        *warning = sample_set_warning(read);
        while (!warning->empty() && warning->back() == '\n')
            warning->pop_back();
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
    std::string text;
    switch (read_whole_file(path, text, error)) {
    case file_read::missing:
        return true;
    case file_read::unreadable:
        return false;
    case file_read::whole:
        break;
    }
    parse_result<std::vector<uji_sample>> parsed = parse_uji(text, 0, path);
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

namespace {

// The point count of the samples of a character's drawings: SAMPLE_FACTOR times their median
// input count. A drawing with too little ink to thin has no median; it still gets its one point
// per stroke and the points its gaps need.
int sample_count(const std::vector<trajectory>& mine)
{
    return mine.empty() ? 0 : static_cast<int>(std::lround(SAMPLE_FACTOR * median_input_count(mine)));
}

}  // namespace

record_set personal_samples(const teach_drawings& drawings, const record_set& shipped)
{
    size_t rounds = 0;
    for (const auto& d : drawings.drawing)
        rounds = std::max(rounds, d.size());
    record_set set;
    set.records.resize(62 * rounds);
    for (int c = 0; c < 62; ++c) {
        const std::vector<trajectory>& mine = drawings.drawing[c];
        const int count = sample_count(mine);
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

const std::vector<drawing_variant>& round_variants()
{
    // The constant parses (tests/pad checks it); were it not to, the rounds are read alone.
    static const std::vector<drawing_variant> variants = [] {
        parse_result<std::vector<drawing_variant>> parsed = parse_variant_list(SHIPPED_VARIANTS);
        return parsed.ok() ? std::move(parsed.value) : std::vector<drawing_variant>{};
    }();
    return variants;
}

own_rounds own_blocks(const teach_drawings& drawings, int32_t room)
{
    own_rounds own;
    const std::vector<drawing_variant>& variants = round_variants();
    own.blocks_per_round = 1 + static_cast<int>(variants.size());
    for (const auto& d : drawings.drawing)
        own.rounds = std::max(own.rounds, static_cast<int>(d.size()));
    own.rounds_read = std::clamp(room / own.blocks_per_round, 0, own.rounds);
    const int first = own.rounds - own.rounds_read;   // the oldest round read
    own.set.records.resize(static_cast<size_t>(62 * own.blocks_per_round * own.rounds_read));
    for (int c = 0; c < 62; ++c) {
        const std::vector<trajectory>& mine = drawings.drawing[c];
        const int count = sample_count(mine);
        for (int k = first; k < own.rounds; ++k) {
            if (static_cast<size_t>(k) >= mine.size())
                continue;   // the round's records of c stay empty
            const size_t block = static_cast<size_t>((k - first) * own.blocks_per_round);
            sample_from_trajectory(mine[k], count, SAMPLE_SIZE, SAMPLE_MAX_GAP,
                                   own.set.records[62 * block + c]);
            for (size_t v = 0; v < variants.size(); ++v)
                variant_sample(mine[k], variants[v], count, own.set.records[62 * (block + 1 + v) + c]);
        }
    }
    return own;
}
