// The vote, the shortlist and the case rule in the core and the library, over the shipped file
// of many drawings (data/numeng-all.pos and its parameter file) and real handwriting (the demo
// stream's images, a UJI drawing): a shortlisted reading is the same on 1 and 4 threads, its
// candidates have the energies of the full reading, the decision with a vote of 1 is the
// ranking's, the vote is decision/vote.h's over the ranking, and the case rule changes an
// answer only as the parameters say.
#include <glyphon/glyphon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <unistd.h>
#include <vector>

#include "decision/prototypes.h"
#include "decision/vote.h"
#include "pen/trajectory.h"
#include "pen/uji.h"
#include "recognition/driver.h"
#include "recognition/random.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"
#include "scratch.h"

namespace {

const std::string source = GLYPHON_SOURCE_DIR;
const std::string many = source + "/data/numeng-all.pos";

// Image k of the demo stream.
std::vector<uint8_t> demo_image(int k)
{
    std::ifstream in(source + "/input/numeng.1", std::ios::binary);
    std::vector<uint8_t> image(glyphon::image_bytes);
    in.seekg(static_cast<std::streamoff>(k) * glyphon::image_bytes);
    in.read(reinterpret_cast<char*>(image.data()), glyphon::image_bytes);
    EXPECT_TRUE(in.good());
    return image;
}

const glyphon::samples& shipped()
{
    static glyphon::samples set;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        EXPECT_TRUE(glyphon::load_samples(many, set, error)) << error;
        loaded = true;
    }
    return set;
}

glyphon::settings accurate(int threads)
{
    glyphon::settings with;
    with.seed = 7;
    with.threads = threads;
    with.energies = true;
    std::string error;
    EXPECT_TRUE(glyphon::accurate_settings(many, with, error)) << error;
    return with;
}

glyphon::reading read_with(const glyphon::settings& with, const std::vector<uint8_t>& image)
{
    glyphon::reader reader(shipped(), with);
    glyphon::reading got;
    std::string error;
    EXPECT_TRUE(reader.read_image(image.data(), got, error)) << error;
    return got;
}

using energies = std::map<std::pair<char, int>, std::vector<float>>;

energies by_candidate(const glyphon::reading& r)
{
    energies out;
    for (const glyphon::candidate& c : r.candidates)
        out[{c.character, c.block}] = std::vector<float>(c.energy, c.energy + 9);
    return out;
}

TEST(Shortlist, SameOnOneAndFourThreadsAndEnergiesOfTheFullReading)
{
    const glyphon::settings one = accurate(1), four = accurate(4);
    ASSERT_GT(one.shortlist, 0);
    glyphon::settings all = one;
    all.vote = 1;
    all.shortlist = 0;
    all.threads = 4;
    for (const int k : small_test_inputs() ? std::vector<int>{2} : std::vector<int>{2, 13}) {
        const std::vector<uint8_t> image = demo_image(k);
        const glyphon::reading a = read_with(one, image), b = read_with(four, image);
        ASSERT_TRUE(a.read);
        EXPECT_EQ(std::string(a.best, 3), std::string(b.best, 3)) << "image " << k;
        EXPECT_EQ(std::vector<int>(a.rank_sum, a.rank_sum + 3), std::vector<int>(b.rank_sum, b.rank_sum + 3));
        EXPECT_EQ(std::vector<int>(a.block, a.block + 3), std::vector<int>(b.block, b.block + 3));
        EXPECT_EQ(by_candidate(a), by_candidate(b));

        const energies full = by_candidate(read_with(all, image)), part = by_candidate(a);
        EXPECT_EQ(full.size(), static_cast<size_t>(62 * shipped().blocks()));
        // The first 4 blocks whole, then shortlist characters' candidates of every further block.
        EXPECT_EQ(part.size(), static_cast<size_t>(62 * 4 + one.shortlist * (shipped().blocks() - 4)));
        for (const auto& [key, values] : part) {
            ASSERT_TRUE(full.count(key));
            EXPECT_EQ(full.at(key), values) << key.first << " block " << key.second;
        }
    }
}

// A full run of the core over one image: the recogniser after it (ranked by rank_prototypes).
std::unique_ptr<recogniser> full_core_reading(const sample_set& set, const std::vector<uint8_t>& image)
{
    std::unique_ptr<recogniser> r(new recogniser);
    set_image_size(*r, IMAGE_SIDE, IMAGE_SIDE);
    r->source_image = static_cast<unsigned char*>(calloc(IMAGE_BYTES, 1));
    memcpy(r->source_image, image.data(), IMAGE_BYTES);
    r->print_run_lines = false;
    seed_random(r->generator, 7);
    uint32_t points = 0;
    EXPECT_TRUE(recognise_image(*r, set, 0, &points, 4)) << r->error;
    EXPECT_GT(points, 0u);
    return r;
}

TEST(Decision, VoteOfOneIsTheRankingAndVotesAreTheVoteOfTheRanking)
{
    sample_set set;
    std::string error;
    ASSERT_TRUE(read_sample_set(many.c_str(), set, error)) << error;
    std::unique_ptr<recogniser> r = full_core_reading(set, demo_image(11));
    const int32_t total = r->block_count * r->char_count;
    const std::vector<int32_t> chars(r->min_char, r->min_char + r->char_count);
    const std::vector<int32_t> ranks(r->min_rank, r->min_rank + r->char_count);
    const std::vector<int32_t> blocks(r->min_block, r->min_block + r->char_count);
    std::vector<vote_candidate> ranked;
    for (int32_t k = 0; k < total; ++k)
        ranked.push_back({char_table[r->by_rank[k] % r->char_count], 1});

    r->vote = 1;
    decide_candidates(*r);
    EXPECT_EQ(chars, std::vector<int32_t>(r->min_char, r->min_char + r->char_count));
    EXPECT_EQ(ranks, std::vector<int32_t>(r->min_rank, r->min_rank + r->char_count));
    EXPECT_EQ(blocks, std::vector<int32_t>(r->min_block, r->min_block + r->char_count));

    for (const int k : {4, 16, 40}) {
        r->vote = k;
        decide_candidates(*r);
        const std::vector<char> want = vote_best_three(ranked, k);
        ASSERT_EQ(want.size(), 3u);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(char_table[r->min_char[p]], want[p]) << "k " << k << " place " << p;
            // Each answer keeps its best candidate's rank sum.
            EXPECT_EQ(r->min_rank[p], r->total_rank[r->min_char[p]]);
        }
    }
}

// A core reading of one image over set with the shortlist N (0: none) and the writer's own
// blocks from own_from on (MAX_BLOCK: none), on `threads` threads, vote 1.
std::unique_ptr<recogniser> shortlisted_core_reading(const sample_set& set, const std::vector<uint8_t>& image,
                                                     int32_t shortlist, int32_t own_from, int threads)
{
    std::unique_ptr<recogniser> r(new recogniser);
    set_image_size(*r, IMAGE_SIDE, IMAGE_SIDE);
    r->source_image = static_cast<unsigned char*>(calloc(IMAGE_BYTES, 1));
    memcpy(r->source_image, image.data(), IMAGE_BYTES);
    r->print_run_lines = false;
    r->shortlist = shortlist;
    r->own_from_block = own_from;
    seed_random(r->generator, 7);
    uint32_t points = 0;
    EXPECT_TRUE(recognise_image(*r, set, 0, &points, threads)) << r->error;
    EXPECT_GT(points, 0u);
    return r;
}

// The first 3 characters of the ranking of these candidates of a full reading.
std::vector<int32_t> first_three_of(recogniser& full, const std::vector<int32_t>& ids)
{
    rank_candidate_list(full, ids.data(), static_cast<int32_t>(ids.size()));
    return {full.min_char[0], full.min_char[1], full.min_char[2]};
}

// The writer's own blocks (after the shipped file) are matched in the shortlist's first stage
// and ranked with its first 4 blocks: the shortlisted characters are those of that ranking
// (over the energies of the full reading), on 1 thread and on 4, every own candidate is
// matched, and on some image they differ from the shortlist of the first 4 blocks alone.
TEST(Shortlist, FirstStageRanksTheWritersOwnBlocks)
{
    // The own block: data/numeng.pos, one more block after the shipped file's 24 blocks of
    // drawings (its varied blocks left out: the images below are those on which the own block
    // changes the first stage's ranking after those 24).
    const std::string path = testing::TempDir() + "shipped-and-own.pos";
    {
        std::ifstream a(many, std::ios::binary), b(source + "/data/numeng.pos", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        size_t end = 0;   // after 24 blocks of 62 records: a count word, then 8 bytes a point
        for (int record = 0; record < 24 * 62; ++record) {
            ASSERT_LE(end + 4, bytes.size());
            uint32_t count = 0;
            for (int k = 3; k >= 0; --k)
                count = count << 8 | static_cast<unsigned char>(bytes[end + k]);
            end += 4 + 8 * static_cast<size_t>(count);
        }
        ASSERT_LE(end, bytes.size());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(end));
        out << b.rdbuf();
        ASSERT_TRUE(out.good());
    }
    sample_set set;
    std::string error;
    ASSERT_TRUE(read_sample_set(path.c_str(), set, error)) << error;
    const int32_t own = set.whole_blocks - 1, n = 3;
    ASSERT_GE(own, 5);
    int differ = 0;
    for (const int k : {1, 6, 9}) {
        const std::vector<uint8_t> image = demo_image(k);
        std::unique_ptr<recogniser> full = shortlisted_core_reading(set, image, 0, MAX_BLOCK, 4);
        std::vector<int32_t> first_and_own, first_only;
        for (int32_t c = 0; c < 62 * (own + 1); ++c) {
            if (c < 62 * 4 || c >= 62 * own)
                first_and_own.push_back(c);
            if (c < 62 * 4)
                first_only.push_back(c);
        }
        const std::vector<int32_t> want = first_three_of(*full, first_and_own);
        differ += want != first_three_of(*full, first_only);
        for (const int threads : {1, 4}) {
            std::unique_ptr<recogniser> r = shortlisted_core_reading(set, image, n, own, threads);
            EXPECT_EQ(std::vector<int32_t>(r->shortlist_order, r->shortlist_order + n), want)
                << "image " << k << ", " << threads << " threads";
            for (int32_t c = 0; c < 62; ++c) {
                EXPECT_TRUE(r->candidate_matched[62 * own + c]) << "own candidate " << c;
                for (int e = 0; e < 9; ++e)
                    EXPECT_EQ(r->block_energy[own][c][e], full->block_energy[own][c][e]);
            }
        }
    }
    EXPECT_GT(differ, 0) << "no image where the own block changes the shortlist";
}

// The strokes of the UJI drawing of label in tests/tools/data's excerpt.
std::vector<glyphon::stroke> uji_strokes(char label, ink_extent& extent)
{
    const auto read = read_uji_file(source + "/tests/tools/data/UJIpenchars-w01-excerpt");
    EXPECT_TRUE(read.ok()) << read.error->message;
    std::vector<glyphon::stroke> out;
    for (const uji_sample& s : read.value)
        if (s.label == label && out.empty()) {
            extent = trajectory_extent(s.strokes);
            for (const pen_stroke& line : s.strokes) {
                glyphon::stroke one;
                for (const pen_point& p : line)
                    one.push_back({p.h, p.v});
                out.push_back(one);
            }
        }
    EXPECT_FALSE(out.empty());
    return out;
}

TEST(CaseRule, StrokesOfKnownSizeChangeTheAnswerOnlyAsTheParametersSay)
{
    decision_params_result read = read_decision_params(source + "/data/numeng-all.params");
    ASSERT_TRUE(std::holds_alternative<decision_params>(read));
    const case_rule_params& rule = std::get<decision_params>(read).case_rule;
    ink_extent extent;
    const std::vector<glyphon::stroke> k = uji_strokes('k', extent);
    ASSERT_GT(extent.height, 0);

    glyphon::settings plain = accurate(4);
    plain.energies = false;
    glyphon::reading unsized;
    std::string error;
    {
        glyphon::reader reader(shipped(), plain);
        ASSERT_TRUE(reader.read_strokes(k, unsized, error)) << error;
    }
    const std::vector<char> answer(unsized.best, unsized.best + 3);
    int changed = 0;
    // The writer's median from a third of this drawing's height to three times it.
    for (const double factor : {0.33, 0.6, 1.0, 1.7, 3.0}) {
        glyphon::settings sized = plain;
        sized.writer_size = extent.height * factor;
        glyphon::reader reader(shipped(), sized);
        glyphon::reading got;
        ASSERT_TRUE(reader.read_strokes(k, got, error)) << error;
        EXPECT_DOUBLE_EQ(got.relative_size, 1.0 / factor);
        const std::vector<char> want = apply_case_rule(answer, 1.0 / factor, rule);
        EXPECT_EQ(std::string(want.begin(), want.end()), std::string(got.best, 3)) << "factor " << factor;
        changed += want != answer;
    }
    EXPECT_GT(changed, 0) << "the sizes tried never moved the answer " << std::string(answer.begin(), answer.end());
}

TEST(AccurateSettings, RefusesABadParameterFileWithItsLine)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("glyphon-shortlist-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string pos = (folder / "many.pos").string();
    std::ofstream((folder / "many.params").string()) << "vote 16\nshortlist 6\nsize-margin -1\n";
    glyphon::settings with;
    std::string error;
    EXPECT_FALSE(glyphon::accurate_settings(pos, with, error));
    EXPECT_EQ(error, (folder / "many.params").string() + ":3: size-margin takes one number, 0 or more");
    std::filesystem::remove(folder / "many.params");
    EXPECT_FALSE(glyphon::accurate_settings(pos, with, error));
    EXPECT_EQ(error, (folder / "many.params").string() + ": cannot open");
    std::filesystem::remove_all(folder);
}

}  // namespace
