// glyphon-samples: makes a sample file (per character a point count and that many (row, column)
// points on the 300 x 300 grid) from one chosen drawing per character, or draws a sample file as
// a sheet.
//
// A drawing is a UJI Pen Characters trajectory ("uji:W:I", writer W, drawing index I of that
// character) or a glyph of a Hershey single-stroke font ("font:NAME", NAME.jhf in --font-dir or a
// path). It is scaled so that its larger side is --size grid units, centred, and resampled evenly
// along its strokes. The point count of a character is given in the choices file or is --factor
// times the character's median input point count (--medians), and is raised where needed so that
// consecutive points of a stroke stay within --max-gap grid units.
//
// Choices file: one line per record, "C SOURCE [COUNT]", '#' starts a comment. Without
// --any-order the file must list the 62 characters in the order 0-9, A-Z, a-z. A SOURCE may end
// in "@VARIANT" (pen/variants.h: "uji:3:0@shear:0.25"): that drawing sheared, rotated or
// stretched before it is resampled. --variants LIST writes, after the records of the choices,
// the same records again for each variant of the list in turn (so a file of whole blocks gets
// one more block per record block and variant), each with the point count of its original.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "recognition/fatal.h"
#include "tools/common/choices.h"
#include "tools/common/parsed.h"
#include "tools/handwriting/handwriting.h"

namespace {

struct samples_options {
    std::string choices;
    std::string font;                 // every character from this font (instead of --choices)
    std::vector<std::string> uji_files;
    std::string font_dir = "/usr/share/hershey-fonts";
    std::string medians;              // "C median" lines
    double factor = SAMPLE_FACTOR;
    int count = 0;                    // fixed count when no medians
    double size = SAMPLE_SIZE;
    double max_gap = SAMPLE_MAX_GAP;
    bool any_order = false;
    std::string variants;             // comma-separated variants of every record, after them
    std::string output;
    std::string sheet;
    std::string show;
};

samples_options options;

constexpr int SHEET_COLUMNS = 10;   // samples per row of the sheet: 0-9, then ten letters a row

// A line of the choices file; a count of 0 comes from the medians or --count.
using choice = choice_line;

std::map<int, std::vector<uji_sample>> uji_by_writer;
std::map<std::string, std::vector<trajectory>> fonts;

const trajectory& find_drawing(const choice& ch, const std::string& source)
{
    int writer, index;
    if (sscanf(source.c_str(), "uji:%d:%d", &writer, &index) == 2) {
        auto found = uji_by_writer.find(writer);
        if (found == uji_by_writer.end())
            fatalf("%c: no UJI file for writer %d (give it with --uji)\n", ch.label, writer);
        for (const uji_sample& s : found->second)
            if (s.label == ch.label && s.index == index)
                return s.strokes;
        fatalf("%c: writer %d has no drawing %d of '%c'\n", ch.label, writer, index, ch.label);
    }
    if (source.rfind("font:", 0) == 0) {
        const std::string name = source.substr(5);
        auto found = fonts.find(name);
        if (found == fonts.end()) {
            const std::string path =
                name.find('/') != std::string::npos ? name : options.font_dir + "/" + name + ".jhf";
            found = fonts.emplace(name, parsed_or_exit(read_hershey_font(path))).first;
        }
        const size_t glyph = static_cast<unsigned char>(ch.label) - HERSHEY_FIRST_CODE;
        if (glyph >= found->second.size() || found->second[glyph].empty())
            fatalf("%c: font %s has no glyph for it\n", ch.label, name.c_str());
        return found->second[glyph];
    }
    fatalf("%c: source \"%s\" is neither uji:W:I nor font:NAME\n", ch.label, source.c_str());
}

// The drawing of a choice: its source's, with the variant after '@' applied when there is one.
trajectory choice_drawing(const choice& ch)
{
    const size_t at = ch.source.find('@');
    if (at == std::string::npos)
        return find_drawing(ch, ch.source);
    const parse_result<drawing_variant> variant = parse_variant(ch.source.substr(at + 1));
    if (!variant.ok())
        fatalf("%c: %s\n", ch.label, variant.error->message.c_str());
    return apply_variant(find_drawing(ch, ch.source.substr(0, at)), variant.value);
}

// The recogniser refuses a record of more than MAX_POINT points (read_sample), so such a record
// is refused when it is asked for, before anything is written.
[[noreturn]] void refuse_count(const choice& ch, double count)
{
    fatalf("%c: %s asks for %.0f points, more than the %d a sample record may hold\n", ch.label,
           ch.source.c_str(), count, MAX_POINT);
}

// A medians file ("C MEDIAN" lines, as the pad's medians.txt): per character its median input
// point count, a finite number above 0. Blank lines are skipped; any other line is refused with
// its number.
parse_result<std::map<char, double>> parse_medians(const std::string& text,
                                                   const std::string& name)
{
    parse_result<std::map<char, double>> result;
    std::istringstream in(text);
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        std::istringstream fields(line);
        std::string label, number, extra;
        if (!(fields >> label))
            continue;
        double value = 0;
        bool read = static_cast<bool>(fields >> number) && !(fields >> extra);
        if (read) {
            const char* const end = number.data() + number.size();
            const std::from_chars_result r = std::from_chars(number.data(), end, value);
            read = r.ec == std::errc() && r.ptr == end && std::isfinite(value) && value > 0;
        }
        if (!read || label.size() != 1 || char_index(label[0]) < 0) {
            result.error = line_error(name, line_number,
                                      "bad medians file " + name + ": line " +
                                          std::to_string(line_number) + " is \"" +
                                          excerpt(line, 60) + "\", not \"C MEDIAN\"");
            return result;
        }
        result.value[label[0]] = value;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"glyphon-samples: make a sample file from pen trajectories and font glyphs"};
    app.footer(
        "Makes the sample file that glyphon-batch reads (--samples): per character one\n"
        "drawing, scaled to --size grid units, centred on the 300 x 300 grid and resampled\n"
        "into points evenly spread along its strokes.\n"
        "Choices file: lines \"C SOURCE [COUNT]\", '#' starts a comment; SOURCE is uji:W:I\n"
        "(drawing I, 0 or 1, of character C by writer W, from the --uji files) or font:NAME\n"
        "(NAME.jhf in --font-dir, or a path). Without --any-order, the 62 characters in the\n"
        "order 0-9, A-Z, a-z.\n"
        "Point count of a character: its COUNT, else --factor x its median input point count\n"
        "(--medians), else --count; raised until consecutive points of a stroke are at most\n"
        "--max-gap apart. The recogniser reads at most 1800 points a record: more is refused.\n"
        "Variants: SOURCE@VARIANT in the choices, or --variants LIST for every record (the\n"
        "records again per variant, after them, with the same counts). A variant is steps\n"
        "joined by +: shear:S (h += S x (v - middle), -1..1), rotate:DEG (clockwise, -45..45),\n"
        "aspect:A (width x A, 0.5..2), each about the middle of the drawing's box.");
    app.add_option("--choices", options.choices, "choices file: \"C SOURCE [COUNT]\" lines");
    app.add_option("--font", options.font, "take every character from this Hershey font");
    app.add_option("--uji", options.uji_files, "UJI Pen Characters writer files");
    app.add_option("--font-dir", options.font_dir, "folder of the .jhf fonts")
        ->capture_default_str();
    app.add_option("--medians", options.medians, "file of \"C N\" lines: C's median input points");
    app.add_option("--factor", options.factor, "count = factor x median input count")
        ->capture_default_str()->check(CLI::Range(0.5, 20.0));
    app.add_option("--count", options.count, "point count of characters without COUNT or median")
        ->check(CLI::Range(1, MAX_POINT));
    app.add_option("--size", options.size, "larger side of a sample in grid units")
        ->capture_default_str()->check(CLI::Range(20.0, 299.0));
    app.add_option("--max-gap", options.max_gap, "most grid units between consecutive points")
        ->capture_default_str()->check(CLI::Range(1.0, 19.0));
    app.add_option("--variants", options.variants,
                   "variants of every record after them: \"shear:S,rotate:DEG,aspect:A\" "
                   "(steps joined by +)");
    app.add_flag("--any-order", options.any_order, "records in choices order, any number");
    app.add_option("-o,--output", options.output, "sample file to write");
    app.add_option("--sheet", options.sheet, "sheet of the samples (PNG)");
    app.add_option("--show", options.show, "draw this existing sample file instead");
    CLI11_PARSE(app, argc, argv);

    std::vector<sample_record> records;
    std::vector<std::string> captions;
    if (!options.show.empty()) {
        if (options.sheet.empty())
            fatalf("--show needs --sheet\n");
        std::string warning;
        if (!read_sample_file(options.show, records, warning))
            fatalf("cannot read sample file %s (missing or malformed)\n", options.show.c_str());
        if (!warning.empty())
            fprintf(stderr, "glyphon-samples: %s", warning.c_str());
        for (size_t k = 0; k < records.size(); ++k)
            captions.push_back(std::string(1, k < MAX_CHAR ? char_table[k] : '-') + " " +
                               std::to_string(records[k].size()));
    } else {
        std::vector<choice> choices;
        if (!options.choices.empty() && !options.font.empty())
            fatalf("give --choices or --font, not both\n");
        if (!options.font.empty()) {
            for (int c = 0; c < MAX_CHAR; ++c)
                choices.push_back({char_table[c], "font:" + options.font, 0});
        } else if (!options.choices.empty()) {
            choices = parsed_or_exit(read_choice_lines(options.choices, false));
        } else {
            fatalf("give --choices FILE or --font NAME (or --show FILE)\n");
        }
        if (!options.any_order) {
            if (choices.size() != MAX_CHAR)
                fatalf("the choices give %zu records, not %d (use --any-order for other sets)\n",
                       choices.size(), MAX_CHAR);
            for (int c = 0; c < MAX_CHAR; ++c)
                if (choices[c].label != char_table[c])
                    fatalf("record %d is '%c', expected '%c' (order 0-9, A-Z, a-z)\n", c,
                           choices[c].label, char_table[c]);
        }
        const std::map<char, double> medians =
            options.medians.empty()
                ? std::map<char, double>{}
                : parsed_or_exit(parse_file<std::map<char, double>>(options.medians, parse_medians));
        for (const std::string& path : options.uji_files) {
            std::vector<uji_sample> samples = parsed_or_exit(read_uji_file(path));
            if (!samples.empty())
                uji_by_writer[samples[0].writer] = std::move(samples);
        }
        const std::vector<drawing_variant> variants =
            parsed_or_exit(parse_variant_list(options.variants));
        std::vector<int> counts;   // the point count of each choice, which its variants keep
        for (const choice& ch : choices) {
            const trajectory strokes = choice_drawing(ch);
            int count = ch.count;
            if (count == 0) {
                auto found = medians.find(ch.label);
                if (found != medians.end()) {
                    const double asked = std::round(options.factor * found->second);
                    if (asked > MAX_POINT)
                        refuse_count(ch, asked);
                    count = static_cast<int>(asked);
                } else if (options.count > 0) {
                    count = options.count;
                } else {
                    fatalf("%c: no count (give COUNT, --medians or --count)\n", ch.label);
                }
            }
            count = std::max(count, static_cast<int>(strokes.size()));
            if (count > MAX_POINT)
                refuse_count(ch, count);
            sample_record record;
            if (!sample_from_trajectory(strokes, count, options.size, options.max_gap, record))
                fatalf("%c: %s needs more than %d points for gaps of %g\n", ch.label,
                       ch.source.c_str(), MAX_POINT, options.max_gap);
            records.push_back(record);
            captions.push_back(std::string(1, ch.label) + " " + std::to_string(record.size()));
            counts.push_back(count);
        }
        for (const drawing_variant& variant : variants)
            for (size_t k = 0; k < choices.size(); ++k) {
                const choice& ch = choices[k];
                sample_record record;
                if (!variant_sample(choice_drawing(ch), variant, counts[k], record, options.size,
                                    options.max_gap))
                    fatalf("%c: %s@%s needs more than %d points for gaps of %g\n", ch.label,
                           ch.source.c_str(), variant.text.c_str(), MAX_POINT, options.max_gap);
                records.push_back(record);
                captions.push_back(std::string(1, ch.label) + " " + std::to_string(record.size()));
            }
        if (!options.output.empty() && !write_sample_file(options.output, records))
            fatalf("cannot write file %s\n", options.output.c_str());
    }
    if (!options.sheet.empty()) {
        std::vector<sheet_cell> cells;
        for (size_t k = 0; k < records.size(); ++k)
            cells.push_back(sample_cell(records[k], captions[k]));
        if (!write_sheet(options.sheet, cells, SHEET_COLUMNS))
            fatalf("cannot write file %s\n", options.sheet.c_str());
    }
    return 0;
}
