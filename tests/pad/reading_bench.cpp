// glyphon-pad-bench: one reading as glyphon-pad reads it (data/numeng-all.pos with its
// parameters: vote, shortlist, case rule; the candidates over every core, or one thread), the
// fixture's drawings of writers 10 and 11 in turn; and the same after a Teach round of all 62
// characters (own_round: the round and its variants read with the shipped blocks). Built where
// Google Benchmark is installed:
//
//     build/glyphon-pad-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// PAD_BENCH_BEFORE builds it against the pad's reading before the reading request (the records
// and the setup given per call), to measure a change against it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <variant>

#include "pen/uji.h"
#ifdef PAD_BENCH_BEFORE
#include "app/pad/pad.h"
#else
#include "pad/choice.h"
#include "pad/reading.h"
#endif

namespace {

const std::string SOURCE = GLYPHON_SOURCE_DIR;

std::vector<uji_sample> fixture()
{
    std::ifstream in(SOURCE + "/tests/pad/data/pad-strokes");
    std::stringstream text;
    text << in.rdbuf();
    parse_result<std::vector<uji_sample>> parsed = parse_uji(text.str(), 0, "pad-strokes");
    return parsed.ok() ? std::move(parsed.value) : std::vector<uji_sample>{};
}

std::vector<trajectory> drawings()
{
    std::vector<trajectory> all;
    for (uji_sample& s : fixture())
        if (all.size() < 20)
            all.push_back(std::move(s.strokes));
    return all;
}

void reading(benchmark::State& state)
{
    const int threads = state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                            : static_cast<int>(state.range(0));
    record_set set;
    std::string error;
    if (!load_sample_set(SOURCE + "/data/numeng-all.pos", set, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    decision_params_result read = read_decision_params(SOURCE + "/data/numeng-all.params");
    const decision_params params = std::get<decision_params>(read);
    const std::vector<trajectory> ink = drawings();
    size_t k = 0;
#ifdef PAD_BENCH_BEFORE
    reading_setup setup;
    setup.vote = params.vote;
    setup.shortlist = params.shortlist;
    setup.case_rule = &params.case_rule;
    for (auto _ : state) {
        // As the pad made each request: a copy of the active set, then the reading.
        const record_set copy = set;
        const reading_result r = read_drawing(ink[k++ % ink.size()], copy, set.blocks(), 1, threads, setup);
        benchmark::DoNotOptimize(r.best[0]);
    }
#else
    // With own_round: after one Teach round of all 62 characters (the fixture's first drawing of
    // each), read as the pad reads then, the writer's blocks and their variants after the
    // shipped ones (pad/choice.h).
    const bool own_round = state.range(1) != 0;
    teach_drawings taught;
    if (own_round)
        for (uji_sample& s : fixture())
            if (taught.drawing[char_index(s.label)].empty())
                taught.drawing[char_index(s.label)].push_back(std::move(s.strokes));
    const set_choice choice = own_round ? MINE_AND_SHIPPED : SHIPPED_SAMPLES;
    const auto samples = samples_of_choice(choice, set, "numeng-all.pos", record_set{}, taught);
    const reading_setup setup = setup_of_choice(choice, &params, taught);
    state.SetLabel(samples_description(choice, samples.get()));
    std::vector<double> each;   // every reading's wall time, for the median that the pad shows
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        reading_request request;
        request.strokes = ink[k++ % ink.size()];
        request.samples = samples;
        request.blocks = readable_blocks(samples.get());
        request.threads = threads;
        request.setup = setup;
        const reading_result r = read_drawing(request);
        benchmark::DoNotOptimize(r.best[0]);
        each.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    std::sort(each.begin(), each.end());
    if (!each.empty())
        state.counters["median_ms"] = each[each.size() / 2];
#endif
}

// Threads (0: every core, as the pad reads; 6 for a comparison on part of a machine), and
// whether after a Teach round.
BENCHMARK(reading)
    ->ArgNames({"threads", "own_round"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
