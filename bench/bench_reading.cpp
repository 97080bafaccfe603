// One reading as the pad and the library make it: a 120 x 120 image of the demo stream against
// every block of a sample file, the candidates spread over T recognisers (glyphon::reader with
// threads T). The time of one reading is what a writer waits for after the last stroke.
//
//     build/glyphon-bench-reading [--benchmark_filter=multi]
//
// Measured (15 cores, 2026-12-19, the other cores busy with builds; medians of 5 repetitions):
// see docs/speed.md.
#include <benchmark/benchmark.h>
#include <glyphon/glyphon.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string source = GLYPHON_SOURCE_DIR;

std::vector<char> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void reading(benchmark::State& state, const char* samples_file)
{
    glyphon::samples set;
    std::string error;
    if (!glyphon::load_samples(source + "/" + samples_file, set, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<char> stream = read_bytes(source + "/input/numeng.1");
    const size_t images = stream.size() / glyphon::image_bytes;
    glyphon::reader reader(set, {.seed = 7, .threads = static_cast<int>(state.range(0))});
    glyphon::reading result;
    size_t k = 0;
    for (auto _ : state) {
        const auto* image = reinterpret_cast<const uint8_t*>(stream.data() + (k++ % images) * glyphon::image_bytes);
        reader.read_image(image, result, error);
        benchmark::DoNotOptimize(result);
    }
}

void multi(benchmark::State& state) { reading(state, "data/numeng-multi.pos"); }
void single(benchmark::State& state) { reading(state, "data/numeng.pos"); }

BENCHMARK(multi)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(single)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
