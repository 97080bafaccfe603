// The indexed training and energy checks against the plain scans of tests/reference, per
// character and per image, at three sizes: typical (55 input points, 150 sample points), heavy
// (250, 1000) and the largest (400, 1800). Samples are pen strokes on the 300 x 300 grid,
// inputs strokes on a 120 x 120 image; both drawn from a fixed seed.
//
//     build/glyphon-bench --benchmark_filter=character
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "energy/energy.h"
#include "matching/matching.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"
#include "tests/reference/reference.h"

namespace {

std::mt19937 generator;

int uniform(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(generator);
}

// A sample file record of n points: strokes of a pen across most of the grid.
std::vector<int32_t> stroke_record(int n)
{
    std::vector<int32_t> words = {n};
    while (static_cast<int>(words.size()) < 1 + 2 * n) {
        int x = uniform(20, 280), y = uniform(40, 260);
        const int dx = uniform(-3, 3), dy = uniform(-3, 3);
        for (int k = 0; k < 40 && static_cast<int>(words.size()) < 1 + 2 * n; ++k) {
            words.push_back(x);
            words.push_back(y);
            x = std::clamp(x + dx + uniform(-1, 1), 0, 299);
            y = std::clamp(y + dy + uniform(-1, 1), 0, 299);
        }
    }
    return words;
}

// n input points of pen strokes on a 120 x 120 image, normalised by their own mean and extent,
// and a presentation order for them, in memory the recogniser releases.
void make_inputs(recogniser& r, int n)
{
    std::vector<int> rows, columns;
    int x = 60, y = 60;
    for (int k = 0; k < n; ++k) {
        if (k % 15 == 0) {
            x = uniform(10, 110);
            y = uniform(10, 110);
        }
        x = std::clamp(x + uniform(-6, 6), 0, 119);
        y = std::clamp(y + uniform(-6, 6), 0, 119);
        rows.push_back(x);
        columns.push_back(y);
    }
    double sum_x = 0, sum_y = 0;
    for (int k = 0; k < n; ++k) {
        sum_x += rows[k];
        sum_y += columns[k];
    }
    r.input_mean_x = static_cast<float>(sum_x / n);
    r.input_mean_y = static_cast<float>(sum_y / n);
    const auto [row_lo, row_hi] = std::minmax_element(rows.begin(), rows.end());
    const auto [column_lo, column_hi] = std::minmax_element(columns.begin(), columns.end());
    r.input_extent_x = *row_hi - *row_lo + 1;
    r.input_extent_y = *column_hi - *column_lo + 1;
    free(r.input_data);
    free(r.shuffle_order);
    r.input_data = static_cast<InputPoint*>(malloc(sizeof(InputPoint) * n));
    r.shuffle_order = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    if (r.input_data == nullptr || r.shuffle_order == nullptr)
        abort();
    for (int k = 0; k < n; ++k)
        r.input_data[k] = {static_cast<float>((rows[k] - static_cast<double>(r.input_mean_x)) / r.input_extent_x),
                           static_cast<float>((columns[k] - static_cast<double>(r.input_mean_y)) / r.input_extent_y)};
    r.input_count = static_cast<uint32_t>(n);
}

// The records as a sample set (the words are little-endian in memory on the machines we run on).
sample_set as_sample_set(const std::vector<std::vector<int32_t>>& records)
{
    std::vector<int32_t> words;
    for (const std::vector<int32_t>& record : records)
        words.insert(words.end(), record.begin(), record.end());
    sample_set set;
    parse_sample_set(reinterpret_cast<const unsigned char*>(words.data()), words.size() * sizeof(int32_t),
                     "benchmark", set);
    return set;
}

// Makes record c of the set the current sample, as the driver does for a character; whether
// the point-count filter lets it through.
bool load_sample(recogniser& r, const sample_set& set, int32_t c)
{
    read_sample(r, set, 0, c);
    compute_sample_statistics(r, 4);
    return static_cast<uint32_t>(r.sample_count) / r.input_count >= 1 &&
           static_cast<uint32_t>(r.sample_count) / r.input_count <= 4;
}

struct stages {
    void (*train)(recogniser&);
    bool (*local)(recogniser&, float*, float*, float*);
    bool (*topology)(recogniser&, float*, float*, float*);
};
void train_indexed(recogniser& r) { train_sample(r); }
const stages literal = {reference::train_sample, reference::check_energy_local, reference::check_energy_topology};
const stages indexed = {train_indexed, check_energy_local, check_energy_topology};

// A fresh recogniser for one benchmark (on the heap: it is large).
std::unique_ptr<recogniser> new_recogniser() { return std::unique_ptr<recogniser>(new recogniser); }

// One character as the driver matches it: rest positions, training, the nine energies.
void match(recogniser& r, const stages& s, float* energy)
{
    normalize_sample(r);
    s.train(r);
    check_energy_global1(r, &energy[0], &energy[1], &energy[2]);
    s.local(r, &energy[3], &energy[4], &energy[5]);
    s.topology(r, &energy[6], &energy[7], &energy[8]);
}

void character(benchmark::State& state, const stages& s)
{
    const std::unique_ptr<recogniser> owner = new_recogniser();
    recogniser& r = *owner;
    generator.seed(1);
    make_inputs(r, static_cast<int>(state.range(0)));
    const sample_set set = as_sample_set({stroke_record(static_cast<int>(state.range(1)))});
    load_sample(r, set, 0);
    float energy[9];
    seed_random(r.generator, 1);
    for (auto _ : state) {
        match(r, s, energy);
        benchmark::DoNotOptimize(energy);
    }
}

void training(benchmark::State& state, const stages& s)
{
    const std::unique_ptr<recogniser> owner = new_recogniser();
    recogniser& r = *owner;
    generator.seed(1);
    make_inputs(r, static_cast<int>(state.range(0)));
    const sample_set set = as_sample_set({stroke_record(static_cast<int>(state.range(1)))});
    load_sample(r, set, 0);
    seed_random(r.generator, 1);
    for (auto _ : state) {
        normalize_sample(r);
        s.train(r);
        benchmark::ClobberMemory();
    }
}

void energies(benchmark::State& state, const stages& s)
{
    const std::unique_ptr<recogniser> owner = new_recogniser();
    recogniser& r = *owner;
    generator.seed(1);
    make_inputs(r, static_cast<int>(state.range(0)));
    const sample_set set = as_sample_set({stroke_record(static_cast<int>(state.range(1)))});
    load_sample(r, set, 0);
    normalize_sample(r);
    seed_random(r.generator, 1);
    indexed.train(r);
    float energy[9];
    for (auto _ : state) {
        check_energy_global1(r, &energy[0], &energy[1], &energy[2]);
        s.local(r, &energy[3], &energy[4], &energy[5]);
        s.topology(r, &energy[6], &energy[7], &energy[8]);
        benchmark::DoNotOptimize(energy);
    }
}

// One image: the 62 characters of a sample file whose records have from 0.5 to 3 times
// as many points as the sample size asked for (the point-count filter skips some of them).
void image(benchmark::State& state, const stages& s)
{
    const std::unique_ptr<recogniser> owner = new_recogniser();
    recogniser& r = *owner;
    generator.seed(2);
    const int n = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    make_inputs(r, n);
    std::vector<std::vector<int32_t>> records;
    for (int c = 0; c < MAX_CHAR; ++c)
        records.push_back(stroke_record(std::min(MAX_POINT, points / 2 + uniform(0, points * 5 / 2))));
    const sample_set set = as_sample_set(records);
    seed_random(r.generator, 1);
    for (auto _ : state) {
        for (int c = 0; c < MAX_CHAR; ++c) {
            if (load_sample(r, set, c))
                match(r, s, r.char_energy[c]);
        }
        benchmark::ClobberMemory();
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"inputs", "samples"})->Args({55, 150})->Args({250, 1000})->Args({400, 1800});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(character, literal, literal)->Apply(sizes);
BENCHMARK_CAPTURE(character, indexed, indexed)->Apply(sizes);
BENCHMARK_CAPTURE(training, literal, literal)->Apply(sizes);
BENCHMARK_CAPTURE(training, indexed, indexed)->Apply(sizes);
BENCHMARK_CAPTURE(energies, literal, literal)->Apply(sizes);
BENCHMARK_CAPTURE(energies, indexed, indexed)->Apply(sizes);
BENCHMARK_CAPTURE(image, literal, literal)->Args({55, 150})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image, indexed, indexed)->Args({55, 150})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
