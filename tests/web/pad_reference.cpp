// web-pad-reference: glyphon-pad's reading and teaching on given strokes, natively, for the web
// tests to compare the pad page with.
//
//   web-pad-reference read SAMPLES BLOCKS SEED    one drawing a line on standard input,
//       "S n h v h v ... n h v ..." (S strokes of n points, pad pixels); per drawing one JSON
//       line: read, best, rank, block, image (hexadecimal bytes), input, bent and ms
//   web-pad-reference teach STROKES.uji SHIPPED OUT.pos
//       the personal sample set of the drawings in STROKES.uji, as the pad makes it; prints the
//       drawings' text as the pad writes strokes.uji
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "pad/pad.h"
#include "pad/reading.h"

namespace {

void print_points(const char* name, const std::vector<pen_point>& points)
{
    printf(",\"%s\":[", name);
    for (size_t k = 0; k < points.size(); ++k)
        printf("%s%.17g,%.17g", k == 0 ? "" : ",", points[k].h, points[k].v);
    printf("]");
}

int read_lines(const std::string& samples_path, int blocks, uint32_t seed)
{
    record_set samples;
    std::string error;
    if (!load_sample_set(samples_path, samples, error)) {
        fprintf(stderr, "web-pad-reference: %s\n", error.c_str());
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        int count = 0;
        in >> count;
        trajectory strokes(static_cast<size_t>(count));
        for (pen_stroke& s : strokes) {
            int points = 0;
            in >> points;
            s.resize(static_cast<size_t>(points));
            for (pen_point& p : s)
                in >> p.h >> p.v;
        }
        if (!in) {
            fprintf(stderr, "web-pad-reference: a line of strokes is cut short\n");
            return 1;
        }
        const reading_result r = read_drawing(strokes, samples, blocks, seed);
        printf("{\"read\":%s,\"best\":\"%c%c%c\",\"rank\":[%d,%d,%d],\"block\":%d,\"image\":\"",
               r.read ? "true" : "false", r.read ? r.best[0] : ' ', r.read ? r.best[1] : ' ',
               r.read ? r.best[2] : ' ', r.rank_sum[0], r.rank_sum[1], r.rank_sum[2], r.best_block);
        for (const uint8_t byte : r.image)
            printf("%02x", byte);
        printf("\"");
        print_points("input", r.input);
        print_points("bent", r.bent);
        printf(",\"ms\":%.3f}\n", r.milliseconds);
    }
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}

int teach(const std::string& strokes_path, const std::string& shipped_path, const std::string& out)
{
    teach_drawings drawings;
    record_set shipped;
    std::string error;
    if (!load_drawings(strokes_path, drawings, error) || !load_sample_set(shipped_path, shipped, error)) {
        fprintf(stderr, "web-pad-reference: %s\n", error.c_str());
        return 1;
    }
    if (!replace_sample_file(out, personal_samples(drawings, shipped), error)) {
        fprintf(stderr, "web-pad-reference: %s\n", error.c_str());
        return 1;
    }
    const std::string text = drawings_text(drawings);
    return fwrite(text.data(), 1, text.size(), stdout) == text.size() && fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "read" && argc == 5)
        return read_lines(argv[2], atoi(argv[3]), static_cast<uint32_t>(strtoul(argv[4], nullptr, 10)));
    if (verb == "teach" && argc == 5)
        return teach(argv[2], argv[3], argv[4]);
    fprintf(stderr, "usage: web-pad-reference read SAMPLES BLOCKS SEED < strokes\n"
                    "       web-pad-reference teach STROKES.uji SHIPPED OUT.pos\n");
    return 2;
}
