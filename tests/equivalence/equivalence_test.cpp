// The indexed training and energy checks against the plain scans of tests/reference: random
// samples, inputs and seeds, trained positions and all nine energies compared bit for bit, the
// training on every vector path that this processor runs (the test prints which).
//
// GLYPHON_EQUIVALENCE_CASES sets the number of random cases (default 1000, 60 under the
// sanitizers, which make the plain scans slow).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "matching/matching.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"
#include "tests/reference/reference.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int DEFAULT_CASES = 60;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int DEFAULT_CASES = 60;
#else
constexpr int DEFAULT_CASES = 1000;
#endif
#else
constexpr int DEFAULT_CASES = 1000;
#endif

int case_count()
{
    const char* text = getenv("GLYPHON_EQUIVALENCE_CASES");
    return text != nullptr ? atoi(text) : DEFAULT_CASES;
}

// The vector paths this processor runs, printed once: "vector paths tested: plain avx2 avx512".
std::vector<vector_path_t> tested_paths()
{
    static std::vector<vector_path_t> paths;
    if (paths.empty()) {
        std::string names;
        for (int p = 0; p < VECTOR_PATHS; ++p)
            if (vector_path_available(static_cast<vector_path_t>(p))) {
                paths.push_back(static_cast<vector_path_t>(p));
                names += std::string(" ") + vector_path_name[p];
            }
        printf("vector paths tested:%s\n", names.c_str());
        fflush(stdout);
    }
    return paths;
}

using rng = std::mt19937;

int uniform(rng& g, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(g);
}

// Sizes mostly small, now and then up to the limit: the plain scans cost sample x input.
int skewed(rng& g, int lo, int hi)
{
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(g);
    return lo + static_cast<int>((hi - lo) * u * u * u);
}

struct grid_point {
    int x, y;
};

enum sample_shape { SCATTERED, STROKES, ONE_ROW, ONE_COLUMN, ONE_POSITION, SPARSE };
const char* const shape_name[] = {"scattered", "strokes", "one row", "one column", "one position", "sparse"};

// A sample of n points on the 300 x 300 grid in one of the shapes; strokes repeat positions.
std::vector<grid_point> make_sample(rng& g, int n, sample_shape shape)
{
    std::vector<grid_point> points;
    const int x0 = uniform(g, 0, 200), y0 = uniform(g, 0, 200);
    const int rows = uniform(g, 1, 299 - x0), columns = uniform(g, 1, 299 - y0);
    const int row = uniform(g, 0, 299), column = uniform(g, 0, 299);
    while (static_cast<int>(points.size()) < n) {
        switch (shape) {
        case SCATTERED:
            points.push_back({x0 + uniform(g, 0, rows), y0 + uniform(g, 0, columns)});
            break;
        case STROKES: {
            // A random walk in short steps, a stroke of a pen.
            int x = x0 + uniform(g, 0, rows), y = y0 + uniform(g, 0, columns);
            const int length = uniform(g, 1, 60);
            const int dx = uniform(g, -3, 3), dy = uniform(g, -3, 3);
            for (int k = 0; k < length && static_cast<int>(points.size()) < n; ++k) {
                points.push_back({x, y});
                x = std::clamp(x + dx + uniform(g, -1, 1), 0, 299);
                y = std::clamp(y + dy + uniform(g, -1, 1), 0, 299);
            }
            break;
        }
        case ONE_ROW:
            points.push_back({row, y0 + uniform(g, 0, columns)});
            break;
        case ONE_COLUMN:
            points.push_back({x0 + uniform(g, 0, rows), column});
            break;
        case ONE_POSITION:
            points.push_back({row, column});
            break;
        case SPARSE:
            // Far apart: many points without a neighbour within 20 units.
            points.push_back({uniform(g, 0, 14) * 21, uniform(g, 0, 14) * 21});
            break;
        }
    }
    return points;
}

// Loads the sample through the sample file reader, as a run does, and prepares it as the
// sample of `character` (whose memories the training and the energy checks use).
void load_sample(recogniser& r, const std::vector<grid_point>& points, int cell, int32_t character)
{
    std::vector<unsigned char> bytes;
    auto put = [&bytes](int32_t value) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * k)));
    };
    put(static_cast<int32_t>(points.size()));
    for (const grid_point& p : points) {
        put(p.x);
        put(p.y);
    }
    sample_set set;
    parse_sample_set(bytes.data(), bytes.size(), "equivalence", set);
    ASSERT_EQ(set.records(), 1) << set.fault;
    read_sample(r, set, 0, 0);
    r.sample_char = character;
    compute_sample_statistics(r, cell);
    normalize_sample(r);
}

// The input points of a random 120 x 120 drawing, normalised as pattern generation does it:
// by the mean and extent of its pixels; with a presentation order for them, in memory that r
// releases.
void make_inputs(recogniser& r, rng& g, int n)
{
    std::vector<grid_point> pixels;
    const bool strokes = uniform(g, 0, 1) == 1;
    int x = uniform(g, 0, 119), y = uniform(g, 0, 119);
    for (int k = 0; k < n; ++k) {
        if (strokes && k % 20 != 0) {
            x = std::clamp(x + uniform(g, -6, 6), 0, 119);
            y = std::clamp(y + uniform(g, -6, 6), 0, 119);
        } else {
            x = uniform(g, 0, 119);
            y = uniform(g, 0, 119);
        }
        pixels.push_back({x, y});
    }
    double sum_x = 0, sum_y = 0;
    int min_x = 1000, max_x = 0, min_y = 1000, max_y = 0;
    for (const grid_point& p : pixels) {
        sum_x += p.x;
        sum_y += p.y;
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    r.input_mean_x = static_cast<float>(sum_x / n);
    r.input_mean_y = static_cast<float>(sum_y / n);
    r.input_extent_x = max_x - min_x + 1;
    r.input_extent_y = max_y - min_y + 1;
    free(r.input_data);
    free(r.shuffle_order);
    r.input_data = static_cast<InputPoint*>(malloc(sizeof(InputPoint) * n));
    r.shuffle_order = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    ASSERT_NE(r.input_data, nullptr);
    ASSERT_NE(r.shuffle_order, nullptr);
    for (int k = 0; k < n; ++k) {
        const grid_point& p = pixels[k];
        r.input_data[k] = {static_cast<float>((p.x - static_cast<double>(r.input_mean_x)) / r.input_extent_x),
                           static_cast<float>((p.y - static_cast<double>(r.input_mean_y)) / r.input_extent_y)};
    }
    r.input_count = static_cast<uint32_t>(n);
}

struct trained {
    std::vector<float> tx, ty;
    float energy[9];
    std::vector<float> top;   // top_energy after each check, one after the other
    int next_rand;            // the generator's next draw: both drew the same count
    std::string failure;      // the line of a stage that failed, or empty
};

// Whether some two points are within 20 grid units: the topology check has a term.
bool has_rest_neighbour(const recogniser& r)
{
    for (int32_t i = 0; i < r.sample_count; ++i)
        for (int32_t j = i + 1; j < r.sample_count; ++j) {
            const int dx = r.sample_point[i].x - r.sample_point[j].x;
            const int dy = r.sample_point[i].y - r.sample_point[j].y;
            if (dx * dx + dy * dy <= 400)
                return true;
        }
    return false;
}

void keep_top(const recogniser& r, trained& t, int32_t count1)
{
    t.top.insert(t.top.end(), r.top_energy, r.top_energy + count1 / 3 + 1);
}

// The stages of one training and its energy checks: the plain scans or the program's own.
struct stages {
    bool (*train)(recogniser&);
    bool (*global)(recogniser&, float*, float*, float*);
    bool (*local)(recogniser&, float*, float*, float*);
    bool (*topology)(recogniser&, float*, float*, float*);
};
const stages plain_scans = {[](recogniser& r) {
                                reference::train_sample(r);
                                return true;
                            },
                            reference::check_energy_global1, reference::check_energy_local,
                            reference::check_energy_topology};
const stages indexed = {train_sample, check_energy_global1, check_energy_local, check_energy_topology};

trained run(recogniser& r, unsigned seed, bool topology, const stages& s)
{
    trained t{};
    r.error.clear();
    seed_random(r.generator, seed);
    if (!s.train(r))
        t.failure = r.error;
    t.next_rand = next_random(r.generator);
    for (int32_t j = 0; j < r.sample_count; ++j) {
        t.tx.push_back(r.sample_point[j].tx);
        t.ty.push_back(r.sample_point[j].ty);
    }
    if (!s.global(r, &t.energy[0], &t.energy[1], &t.energy[2]))
        t.failure += r.error;
    keep_top(r, t, r.sample_count);
    if (!s.local(r, &t.energy[3], &t.energy[4], &t.energy[5]))
        t.failure += r.error;
    keep_top(r, t, r.sample_count);
    if (topology && !s.topology(r, &t.energy[6], &t.energy[7], &t.energy[8]))
        t.failure += r.error;
    return t;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The plain scans, then every vector path, from the rest positions `rest` with `seed`: a
// description of the first difference (`what` and the path first), or "".
std::string compare_paths(recogniser& r, const std::vector<SamplePoint>& rest, unsigned seed, bool topology,
                          const std::string& what)
{
    std::copy(rest.begin(), rest.end(), r.sample_point);
    const trained slow = run(r, seed, topology, plain_scans);
    if (!slow.failure.empty())
        return what + "the plain scans failed: " + slow.failure;
    for (vector_path_t path : tested_paths()) {
        use_vector_path(r, path);
        std::copy(rest.begin(), rest.end(), r.sample_point);
        const trained fast = run(r, seed, topology, indexed);
        const std::string where = std::string(vector_path_name[path]) + ", " + what;
        if (!fast.failure.empty())
            return where + "failed: " + fast.failure;
        if (!same_bits(slow.tx, fast.tx) || !same_bits(slow.ty, fast.ty))
            return where + "trained positions differ";
        if (slow.next_rand != fast.next_rand)
            return where + "different number of draws";
        for (int e = 0; e < (topology ? 9 : 6); ++e)
            if (memcmp(&slow.energy[e], &fast.energy[e], sizeof(float)) != 0)
                return where + "energy " + std::to_string(e) + " differs: " + std::to_string(slow.energy[e]) +
                       " vs " + std::to_string(fast.energy[e]);
        if (!same_bits(slow.top, fast.top))
            return where + "top_energy differs";
    }
    return "";
}

// One random case: returns a description of the first difference, or "".
std::string compare_case(recogniser& r, rng& g, unsigned seed, bool largest, int force_n = 0, int force_inputs = 0)
{
    const sample_shape shape = static_cast<sample_shape>(uniform(g, 0, 5));
    int n, inputs_wanted;
    if (largest) {
        n = uniform(g, 1000, MAX_POINT);
        inputs_wanted = uniform(g, 200, 400);
    } else if (shape == ONE_POSITION) {
        n = uniform(g, 1, 40);
        inputs_wanted = uniform(g, 1, 40);
    } else if (uniform(g, 0, 19) == 0) {
        // Large samples with few inputs, so that the plain scans stay quick.
        n = uniform(g, 300, MAX_POINT);
        inputs_wanted = skewed(g, 1, 20000 / n);
    } else {
        n = skewed(g, 1, 300);
        inputs_wanted = skewed(g, 1, std::min(n, 120));
    }
    if (force_n > 0) {
        n = force_n;
        inputs_wanted = force_inputs;
    }
    static const int cells[] = {4, 4, 4, 1, 2, 8, 64, 1000};
    const int cell = cells[uniform(g, 0, 7)];
    const std::vector<grid_point> points = make_sample(g, n, shape);
    make_inputs(r, g, inputs_wanted);
    // The energy checks keep what depends on grid positions alone per character: a few
    // characters, so that each finds the kept values of another sample and must not use them.
    const int32_t character = uniform(g, 0, 3);
    load_sample(r, points, cell, character);
    const std::vector<SamplePoint> rest(r.sample_point, r.sample_point + r.sample_count);
    const bool topology = has_rest_neighbour(r);

    const std::string what = std::string(shape_name[shape]) + " sample of " + std::to_string(n) + " points, " +
                             std::to_string(inputs_wanted) + " inputs, cell " + std::to_string(cell) +
                             ", seed " + std::to_string(seed) + ": ";
    return compare_paths(r, rest, seed, topology, what);
}

TEST(Equivalence, RandomSamplesInputsAndSeeds)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    rng g(20261218);
    const int cases = case_count();
    for (int k = 0; k < cases; ++k) {
        const std::string difference = compare_case(r, g, static_cast<unsigned>(k) * 2654435761u, false);
        ASSERT_EQ(difference, "") << "case " << k;
    }
}

// A few cases at the largest sizes: 200 to 400 inputs, 1000 to 1800 sample points.
TEST(Equivalence, LargestSizes)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    rng g(1800);
    for (int k = 0; k < 3; ++k) {
        const std::string difference = compare_case(r, g, 400u + static_cast<unsigned>(k), true);
        ASSERT_EQ(difference, "") << "case " << k;
    }
}

// One sample matched against several images in turn, as a run matches each character's sample
// against every image: what the training keeps of the sample's grid between images serves the
// later ones, which must still agree with the plain scans.
TEST(Equivalence, OneSampleAgainstSeveralImages)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    rng g(62);
    for (int k = 0; k < 20; ++k) {
        const int n = uniform(g, 20, 400);
        const std::vector<grid_point> points = make_sample(g, n, static_cast<sample_shape>(uniform(g, 0, 5)));
        for (int image = 0; image < 4; ++image) {
            make_inputs(r, g, uniform(g, std::max(1, n / 4), std::min(n, 120)));
            load_sample(r, points, 4, k % 3);
            const std::vector<SamplePoint> rest(r.sample_point, r.sample_point + r.sample_count);
            const std::string what = "sample " + std::to_string(k) + " of " + std::to_string(n) +
                                     " points, image " + std::to_string(image) + ": ";
            const unsigned seed = static_cast<unsigned>(100 * k + image);
            ASSERT_EQ(compare_paths(r, rest, seed, has_rest_neighbour(r), what), "");
        }
    }
}

// Images larger than 120 x 120 can give more than 400 input points.
TEST(Equivalence, MoreInputPointsThanAnImageOf120)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    rng g(401);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(compare_case(r, g, 401u + static_cast<unsigned>(k), false, 600, 450), "") << "case " << k;
}

// Energies of positions that the training did not produce: trained positions on a coarse
// lattice, so that many distances are exactly equal and ties decide.
TEST(Equivalence, EnergiesWithEqualDistances)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    rng g(7);
    const int cases = case_count() / 3 + 1;
    for (int k = 0; k < cases; ++k) {
        const sample_shape shape = static_cast<sample_shape>(uniform(g, 0, 5));
        const int n = uniform(g, 0, 19) == 0 ? uniform(g, 300, MAX_POINT) : skewed(g, 2, 300);
        const int32_t character = uniform(g, 0, 3);
        load_sample(r, make_sample(g, n, shape), 4, character);
        make_inputs(r, g, uniform(g, 1, 50));
        const bool rest_terms = has_rest_neighbour(r);
        // Twice on the same sample: the second time with what the checks kept of its grid.
        for (int draw = 0; draw < 2; ++draw) {
        const int step = uniform(g, 1, 3);
        // Now and then a few positions far outside -1 .. 1, so that the mapped positions spread
        // over thousands of pixels.
        const bool far = uniform(g, 0, 9) == 0;
        for (int32_t j = 0; j < r.sample_count; ++j) {
            r.sample_point[j].tx = static_cast<float>(uniform(g, -8, 8) * step) / 16.0f;
            r.sample_point[j].ty = static_cast<float>(uniform(g, -8, 8) * step) / 16.0f;
            if (far && uniform(g, 0, 9) == 0)
                r.sample_point[j].tx *= 400.0f;
        }
        float slow[9], fast[9];
        ASSERT_TRUE(reference::check_energy_local(r, &slow[3], &slow[4], &slow[5])) << r.error;
        ASSERT_TRUE(check_energy_local(r, &fast[3], &fast[4], &fast[5])) << r.error;
        int checked = 6;
        if (rest_terms) {
            ASSERT_TRUE(reference::check_energy_topology(r, &slow[6], &slow[7], &slow[8])) << r.error;
            ASSERT_TRUE(check_energy_topology(r, &fast[6], &fast[7], &fast[8])) << r.error;
            checked = 9;
        }
        for (int e = 3; e < checked; ++e)
            ASSERT_EQ(memcmp(&slow[e], &fast[e], sizeof(float)), 0)
                << "case " << k << ", draw " << draw << ", " << shape_name[shape] << " sample of " << n
                << ", energy " << e;
        }
    }
}

// The winner search and the update of one presentation on their own, with small cells (large
// windows) and huge ones (windows of one position, often empty), on every path.
TEST(Equivalence, SingleWinnerSearchesAndUpdates)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    rng g(11);
    for (int k = 0; k < 300; ++k) {
        const int n = skewed(g, 1, 400);
        static const int cells[] = {1, 4, 1000};
        load_sample(r, make_sample(g, n, static_cast<sample_shape>(uniform(g, 0, 5))), cells[k % 3], 0);
        make_inputs(r, g, uniform(g, 1, 30));
        for (int32_t j = 0; j < r.sample_count; ++j) {
            r.sample_point[j].tx = static_cast<float>(uniform(g, -16, 16)) / 32.0f;
            r.sample_point[j].ty = static_cast<float>(uniform(g, -16, 16)) / 32.0f;
        }
        const int32_t i = uniform(g, 0, static_cast<int>(r.input_count) - 1);
        int32_t slow_x, slow_y;
        reference::find_winner(r, i, &slow_x, &slow_y);
        r.neighbor_size = uniform(g, 1, 75);
        r.learning_rate = 0.25f;
        // Around a random point's grid position, or (0, 0) as after a search without winner.
        const int32_t around = uniform(g, -1, r.sample_count - 1);
        const int32_t x = around >= 0 ? r.sample_point[around].x : 0;
        const int32_t y = around >= 0 ? r.sample_point[around].y : 0;
        const std::vector<SamplePoint> before(r.sample_point, r.sample_point + r.sample_count);
        reference::update_neighbors(r, i, x, y);
        const std::vector<SamplePoint> slow(r.sample_point, r.sample_point + r.sample_count);
        for (vector_path_t path : tested_paths()) {
            SCOPED_TRACE(vector_path_name[path]);
            use_vector_path(r, path);
            std::copy(before.begin(), before.end(), r.sample_point);
            ASSERT_TRUE(begin_training(r)) << r.error;
            const int32_t winner = winner_of(r, i);
            end_training(r);
            ASSERT_EQ(slow_x, winner >= 0 ? r.sample_point[winner].x : 0) << "case " << k;
            ASSERT_EQ(slow_y, winner >= 0 ? r.sample_point[winner].y : 0) << "case " << k;
            ASSERT_TRUE(begin_training(r)) << r.error;
            update_around(r, i, around);
            end_training(r);
            ASSERT_EQ(memcmp(slow.data(), r.sample_point, slow.size() * sizeof(SamplePoint)), 0) << "case " << k;
        }
    }
}

TEST(Equivalence, SummaryOfEdgeTermLists)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    rng g(3);
    for (int k = 0; k < 300; ++k) {
        const int32_t count1 = k < 3 ? MAX_TERM : skewed(g, 1, MAX_TERM);
        const int kind = k % 3;
        for (int32_t t = 0; t < count1; ++t)
            r.energy_term[t] = kind == 0 ? static_cast<float>(uniform(g, 0, 4))     // many ties, zeros
                           : kind == 1 ? 0.0f                                      // all zero
                                       : std::uniform_real_distribution<float>(0.0f, 1.0f)(g);
        float slow[3], fast[3];
        ASSERT_TRUE(reference::energy_summary(r, count1, "reference", &slow[0], &slow[1], &slow[2]));
        const std::vector<float> slow_top(r.top_energy, r.top_energy + count1 / 3 + 1);
        ASSERT_TRUE(energy_summary(r, count1, "fast", &fast[0], &fast[1], &fast[2]));
        ASSERT_EQ(memcmp(slow, fast, sizeof slow), 0) << "case " << k << ", " << count1 << " terms";
        ASSERT_EQ(memcmp(slow_top.data(), r.top_energy, slow_top.size() * sizeof(float)), 0) << "case " << k;
    }
}

}  // namespace
