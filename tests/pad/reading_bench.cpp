// glyphon-pad-bench: one reading as glyphon-pad reads it (data/numeng-all.pos with its
// parameters: vote, shortlist, case rule; the candidates over every core, or one thread), the
// fixture's drawings of writers 10 and 11 in turn. Built where Google Benchmark is installed:
//
//     build/glyphon-pad-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// PAD_BENCH_BEFORE builds it against the pad's reading before the reading request (the records
// and the setup given per call), to measure a change against it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <variant>

#include "pen/uji.h"
#ifdef PAD_BENCH_BEFORE
#include "app/pad/pad.h"
#else
#include "pad/reading.h"
#endif

namespace {

const std::string SOURCE = GLYPHON_SOURCE_DIR;

std::vector<trajectory> drawings()
{
    std::ifstream in(SOURCE + "/tests/pad/data/pad-strokes");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<trajectory> all;
    parse_result<std::vector<uji_sample>> parsed = parse_uji(text.str(), 0, "pad-strokes");
    if (parsed.ok())
        for (uji_sample& s : parsed.value)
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
    const auto samples = make_reading_samples(set, set.blocks(), "numeng-all.pos");
    for (auto _ : state) {
        reading_request request;
        request.strokes = ink[k++ % ink.size()];
        request.samples = samples;
        request.blocks = std::min(set.blocks(), 64);
        request.threads = threads;
        request.setup.vote = params.vote;
        request.setup.shortlist = params.shortlist;
        request.setup.case_rule = params.case_rule;
        const reading_result r = read_drawing(request);
        benchmark::DoNotOptimize(r.best[0]);
    }
#endif
}

// 0: every core, as the pad reads.
BENCHMARK(reading)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
