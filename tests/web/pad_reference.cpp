// web-pad-reference: glyphon-pad's reading and teaching on given strokes, natively, for the web
// tests to compare the pad page with.
//
//   web-pad-reference read SAMPLES BLOCKS SEED    one drawing a line on standard input, read
//       against the first BLOCKS blocks of SAMPLES ("all": every block it holds, up to the
//       reader's limit) with the decision of SAMPLES' parameter file (FILE.params beside
//       FILE.pos) when it has one, over every core, as glyphon-pad reads its shipped file,
//       "S n h v h v ... n h v ..." (S strokes of n points, pad pixels); per drawing one JSON
//       line: read, best, rank, block, image (hexadecimal bytes), input, bent and ms
//   web-pad-reference read SAMPLES BLOCKS SEED OWN.uji    the same with the writer's drawings of
//       OWN.uji read together with SAMPLES, as the pad reads "yours and the shipped ones"
//   web-pad-reference teach STROKES.uji SHIPPED OUT.pos
//       the personal sample set of the drawings in STROKES.uji, as the pad makes it; prints the
//       drawings' text as the pad writes strokes.uji
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <sstream>
#include <string>

#include "pad/choice.h"
#include "pad/pad.h"
#include "pad/reading.h"
#include "platform/data_path.h"
#include "recognition/limits.h"

namespace {

constexpr int ALL_BLOCKS = -1;   // BLOCKS given as "all"

void print_points(const char* name, const std::vector<pen_point>& points)
{
    printf(",\"%s\":[", name);
    for (size_t k = 0; k < points.size(); ++k)
        printf("%s%.17g,%.17g", k == 0 ? "" : ",", points[k].h, points[k].v);
    printf("]");
}

int read_lines(const std::string& samples_path, int blocks, uint32_t seed, const std::string& own_path)
{
    record_set samples;
    std::string error;
    teach_drawings drawings;
    if (!load_sample_set(samples_path, samples, error) ||
        (!own_path.empty() && !load_drawings(own_path, drawings, error))) {
        fprintf(stderr, "web-pad-reference: %s\n", error.c_str());
        return 1;
    }
    // With the writer's drawings: the shipped blocks, then the writer's own, as the pad reads
    // "yours and the shipped ones".
    const int32_t own_from_block = samples.blocks();
    if (blocks == ALL_BLOCKS)
        blocks = std::min(samples.blocks(), MAX_BLOCK);
    if (!own_path.empty()) {
        samples = mine_and_shipped(samples, drawings).records;
        blocks = samples.blocks();
    }
    // The decision of the parameter file beside the samples, as the pad reads its shipped file
    // (pad/choice.h), or with the writer's drawings (their weight and median size too).
    const std::string params = params_path(samples_path);
    reading_setup setup;
    if (std::filesystem::exists(params)) {
        decision_params_result read = read_decision_params(params);
        if (const decision_params_error* bad = std::get_if<decision_params_error>(&read)) {
            fprintf(stderr, "web-pad-reference: %s\n", bad->message.c_str());
            return 1;
        }
        const decision_params& decision = std::get<decision_params>(read);
        setup = setup_of_choice(own_path.empty() ? SHIPPED_SAMPLES : MINE_AND_SHIPPED, &decision, drawings);
    }
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
        reading_request request;
        request.strokes = strokes;
        request.samples = make_reading_samples(samples, own_from_block, "");
        request.blocks = blocks;
        request.seed = seed;
        request.threads = cores;
        request.setup = setup;
        const reading_result r = read_drawing(request);
        printf("{\"read\":%s,\"best\":\"%c%c%c\",\"rank\":[%d,%d,%d],\"block\":%d,\"image\":\"",
               r.read ? "true" : "false", r.read ? r.best[0] : ' ', r.read ? r.best[1] : ' ',
               r.read ? r.best[2] : ' ', r.rank_sum[0], r.rank_sum[1], r.rank_sum[2], r.best_block);
        for (const uint8_t byte : r.image)
            printf("%02x", byte);
        printf("\",\"vote\":%d,\"votes\":[%lld,%lld,%lld]", r.vote, static_cast<long long>(r.votes[0]),
               static_cast<long long>(r.votes[1]), static_cast<long long>(r.votes[2]));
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
    if (verb == "read" && (argc == 5 || argc == 6))
        return read_lines(argv[2], std::string(argv[3]) == "all" ? ALL_BLOCKS : atoi(argv[3]),
                          static_cast<uint32_t>(strtoul(argv[4], nullptr, 10)), argc == 6 ? argv[5] : "");
    if (verb == "teach" && argc == 5)
        return teach(argv[2], argv[3], argv[4]);
    fprintf(stderr, "usage: web-pad-reference read SAMPLES BLOCKS|all SEED [OWN.uji] < strokes\n"
                    "       web-pad-reference teach STROKES.uji SHIPPED OUT.pos\n");
    return 2;
}
