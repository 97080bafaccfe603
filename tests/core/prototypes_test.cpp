// Several samples per character: the blocks of a sample file, the ranking of all candidates,
// whole runs with --prototypes and the one-image entry points.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "decision/prototypes.h"
#include "decision/ranking.h"
#include "display/display.h"
#include "energy/energy.h"
#include "platform/offscreen.h"
#include "recognition/driver.h"
#include "batch_run.h"
#include "support.h"

namespace {

std::string shipped_samples()
{
    return read_file(std::string(GLYPHON_SOURCE_DIR) + "/data/numeng.pos");
}

struct run_result {
    int status;
    std::vector<std::string> lines;
};

// The output is split into lines so that two runs can be compared whole or line by line.
run_result batch(const std::string& arguments)
{
    const batch_result r = run_batch(arguments);
    return {r.status, split_lines(r.out)};
}

// A record of 62 points on a short stroke, for blocks that only need to be well formed.
std::string small_block()
{
    // Rows 100 to 161 in column 150. Every character gets this same record, so all records have
    // equal length and the tests can work out offsets by multiplication.
    point_list points;
    for (int k = 0; k < 62; ++k)
        points.push_back({100 + k, 150});
    std::string out;
    for (int c = 0; c < MAX_CHAR; ++c)
        out += sample_record(points);
    return out;
}

}  // namespace

TEST(SampleBlocks, CountsWholeBlocksOnly)
{
    const std::string block = small_block();
    std::string cut_count = block;
    put_word(cut_count, 5);          // a record that announces 5 points and has none
    // The appended word is taken as a count if the half block ends between two records, which
    // holds while MAX_CHAR is even because the records are equally long.
    std::string too_many = block + block.substr(0, block.size() / 2);
    put_word(too_many, MAX_POINT + 1);
    std::string empty_records = block;
    for (int c = 0; c < MAX_CHAR; ++c)
        put_word(empty_records, 0);  // a whole block of records without points
    // A well-formed block follows the bad count, to show that counting stops there and does not
    // resume behind it: the expected result is 2, not 3.
    std::string negative_count = block + block;
    put_word(negative_count, -1);    // a record without points that ends the whole blocks
    negative_count += block;
    const struct {
        const char* name;
        std::string bytes;
        int32_t blocks;
    } cases[] = {
        {"empty file", "", 0},
        {"one block", block, 1},
        {"one block, then a record cut short", cut_count, 1},
        {"one byte short of two blocks", (block + block).substr(0, 2 * block.size() - 1), 1},
        {"two blocks", block + block, 2},
        {"a count above the limit in the second block", too_many, 1},
        {"empty records make a whole block", empty_records, 2},
        {"a negative count in the third block", negative_count, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sample_set_of(c.bytes).whole_blocks, c.blocks) << c.name;
    // Where the records of two blocks start among the points.
    const std::string both = block + block;
    const sample_set two = sample_set_of(both);
    ASSERT_EQ(two.records(), 2 * MAX_CHAR);
    // The entries of first count points, not records or bytes: the second block begins after
    // MAX_CHAR records of 62 points each.
    EXPECT_EQ(two.first[MAX_CHAR], static_cast<uint32_t>(MAX_CHAR * 62));
    EXPECT_EQ(two.first[1], 62u);
    // Encoding the set again must give back the file's bytes, which checks the counts and
    // coordinates as well as the offsets.
    EXPECT_EQ(encode_sample_records(two), std::vector<unsigned char>(both.begin(), both.end()));
}

// With one block the ranking of all candidates is the one-sample ranking, whatever the
// energies: random tables with many ties, unscored rows and values above 10000.
TEST(PrototypeRanking, OneBlockIsTheOneSampleRanking)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // The fixed seed makes every run test the same 300 tables, so a failing trial number can be
    // reproduced.
    std::mt19937 random(13);
    // 0.5 stands twice to make ties more frequent, and 20000 lies above the 10000 that marks an
    // unscored row.
    const float pool[] = {0.25f, 0.5f, 0.5f, 1.0f, 3.0f, 10000.0f, 20000.0f};
    r.print_run_lines = false;
    r.main_window = offscreen_window();
    r.observer = &window_panels();
    for (int trial = 0; trial < 300; ++trial) {
        // Every third trial uses a smaller table of 3 to 62 characters, so the rankings are also
        // tried with counts other than MAX_CHAR.
        r.char_count = trial % 3 == 0 ? 3 + static_cast<int>(random() % 60) : MAX_CHAR;
        r.block_count = 1;
        for (int c = 0; c < r.char_count; ++c) {
            const bool unscored = random() % 8 == 0;
            for (int e = 0; e < 9; ++e) {
                // Even trials draw from the pool and so tie often; odd trials draw sevenths from 0
                // to 999/7, about 142.7, where ties are rarer.
                float v = trial % 2 == 0 ? pool[random() % 7]
                                         : static_cast<float>(random() % 1000) / 7.0f;
                if (unscored)
                    v = 10000.0f;
                // Both tables receive the same value, so any difference in the results comes from
                // the ranking and not from its input.
                r.block_energy[0][c][e] = r.char_energy[c][e] = v;
            }
        }
        rank_candidates(r);
        // The results have to be saved before the second ranking, which writes to the same fields;
        // without the copies the comparison would test the values against themselves.
        int32_t want_char[MAX_CHAR], want_rank[MAX_CHAR], want_total[MAX_CHAR];
        for (int c = 0; c < r.char_count; ++c) {
            want_char[c] = r.min_char[c];
            want_rank[c] = r.min_rank[c];
            want_total[c] = r.total_rank[c];
        }
        rank_prototypes(r);
        for (int c = 0; c < r.char_count; ++c) {
            ASSERT_EQ(r.min_char[c], want_char[c]) << "trial " << trial << " place " << c;
            ASSERT_EQ(r.min_rank[c], want_rank[c]) << "trial " << trial << " place " << c;
            ASSERT_EQ(r.total_rank[c], want_total[c]) << "trial " << trial << " character " << c;
            ASSERT_EQ(r.min_block[c], 0);
        }
    }
}

TEST(PrototypeRanking, CandidatesOfAllBlocksTogether)
{
    const auto state = new_recogniser();
    // Nine equal energies per candidate give it the same place in each of the nine orderings, so
    // the expected order can be read straight from the table of values.
    recogniser& r = *state;
    // Every energy of a candidate the same value; block 1 has no sample of character 2.
    const float value[3][3] = {{5, 3, 4}, {1, 2, 10000}, {1, 7, 6}};
    r.char_count = 3;
    r.block_count = 3;
    r.print_run_lines = false;
    r.main_window = offscreen_window();
    r.observer = &window_panels();
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c)
            for (int e = 0; e < 9; ++e)
                r.block_energy[b][c][e] = value[b][c];
    rank_prototypes(r);
    // Places: (1,0) and (2,0) tie at 1, the earlier block first; then (1,1), (0,1), (0,2),
    // (0,0), (2,2), (2,1), and the empty (1,2) last. Sums are 15 x the place.
    EXPECT_EQ(r.candidate_rank[1 * 3 + 0], 0);
    // The index is block * char_count + character. Tied candidates do not share a place: the
    // second one, from block 2, gets 15 and not 0.
    EXPECT_EQ(r.candidate_rank[2 * 3 + 0], 15);
    EXPECT_EQ(r.candidate_rank[1 * 3 + 2], 8 * 15);
    // Each character is listed once, with its best candidate over the blocks: character 0 at place
    // 0 from block 1, character 1 at place 2 (30) from block 1, character 2 at place 4 (60) from
    // block 0.
    const int want_char[3] = {0, 1, 2}, want_rank[3] = {0, 30, 60}, want_block[3] = {1, 1, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.min_char[k], want_char[k]) << k;
        EXPECT_EQ(r.min_rank[k], want_rank[k]) << k;
        EXPECT_EQ(r.min_block[k], want_block[k]) << k;
    }
    // total_rank is indexed by character, not by place, and holds the best sum: 60 from block 0,
    // not the 90 of block 2 or the 120 of the empty candidate.
    EXPECT_EQ(r.total_rank[2], 60);
}

TEST(PrototypeRuns, BlocksThroughGlyphonBatch)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    const std::string one = shipped_samples();
    // With a size in whole 4-byte words, the second copy in the joined files also begins on a word
    // boundary.
    ASSERT_EQ(one.size() % 4, 0u);
    scratch_folder folder;
    const std::string two_path = folder.path("two-blocks.pos");
    const std::string partial_path = folder.path("two-and-a-bit.pos");
    const std::string one_path = folder.path("one.pos");
    ASSERT_TRUE(write_file(two_path, one + one));
    // The 100 bytes at the end begin a third block without completing it.
    ASSERT_TRUE(write_file(partial_path, one + one + one.substr(0, 100)));
    ASSERT_TRUE(write_file(one_path, one));
    const std::string images = std::string(GLYPHON_SOURCE_DIR) + "/input/numeng.1";
    // All runs share the seed and the images, so their lines can be compared as exact text.
    const std::string common = " --images " + images + " --seed 7 --energies";

    const run_result single = batch("--samples " + two_path + common);
    const run_result first_block = batch("--samples " + one_path + common);
    ASSERT_EQ(single.status, 0);
    EXPECT_EQ(single.lines, first_block.lines);   // one block: the file's first block alone

    const run_result multi = batch("--samples " + two_path + common + " --prototypes 2");
    ASSERT_EQ(multi.status, 0);
    // Lines up to index 1 + 2 * MAX_CHAR are read below, so a short output has to end the test
    // here.
    ASSERT_GT(multi.lines.size(), 126u);
    EXPECT_EQ(multi.lines[0], single.lines[0]);
    // Image 0: block 0 is matched first from the same seed, so its energies are the
    // one-block run's, with the block after the label; block 1 follows.
    for (int c = 0; c < MAX_CHAR; ++c) {
        std::string want = single.lines[1 + c];
        // The block number goes in before the second space: "3 X 1.5" becomes "3 X 0 1.5".
        want.insert(want.find(' ', want.find(' ') + 1), " 0");
        EXPECT_EQ(multi.lines[1 + c], want);
        // For block 1 the comparison ends after the block number; the length is the position of
        // the second space plus the three characters of " 1 ". Its energies are not compared with
        // the one-block run.
        EXPECT_EQ(multi.lines[1 + MAX_CHAR + c].substr(0, want.find(' ', want.find(' ') + 1) + 3),
                  want.substr(0, want.find(' ', want.find(' ') + 1)) + " 1 ");
    }
    // The printed candidates, ranked here, give the printed result.
    r.char_count = MAX_CHAR;
    r.block_count = 2;
    r.print_run_lines = false;
    r.main_window = offscreen_window();
    r.observer = &window_panels();
    for (int n = 0; n < 2 * MAX_CHAR; ++n) {
        // Each line gives its own character index and block, and these choose where its nine
        // energies go. The check relies on the printed digits keeping the order and the ties of
        // the energies.
        std::istringstream fields(multi.lines[1 + n]);
        int c, b;
        char label;
        fields >> c >> label >> b;
        for (int e = 0; e < 9; ++e)
            fields >> r.block_energy[b][c][e];
    }
    rank_prototypes(r);
    // The result line comes directly after the 2 * MAX_CHAR candidate lines of the first image and
    // names the three best characters.
    EXPECT_EQ(multi.lines[1 + 2 * MAX_CHAR], std::string("top ") + char_table[r.min_char[0]] + " " +
                                                 char_table[r.min_char[1]] + " " +
                                                 char_table[r.min_char[2]]);

    const run_result all = batch("--samples " + partial_path + common + " --prototypes all");
    ASSERT_EQ(all.status, 0);
    // The incomplete third block is ignored, so "all" gives as many lines as asking for 2.
    EXPECT_EQ(all.lines.size(), multi.lines.size());

    const run_result too_many = batch("--samples " + two_path + common + " --prototypes 3");
    // Asking for more blocks than the file holds ends with status 255 and a single message line,
    // whereas a count of 0 gives status 2.
    EXPECT_EQ(too_many.status, 255);
    ASSERT_EQ(too_many.lines.size(), 1u);
    EXPECT_NE(too_many.lines[0].find("holds 2 whole blocks"), std::string::npos);
    EXPECT_EQ(batch("--samples " + two_path + common + " --prototypes 0").status, 2);

    // Worker threads: the lines of the run on one thread.
    const run_result three_jobs = batch("--samples " + two_path + common + " --prototypes 2 --jobs 3");
    ASSERT_EQ(three_jobs.status, 0);
    EXPECT_EQ(three_jobs.lines, multi.lines);
}

// The one-image entry points: the trained positions handed out for a result are those that
// gave its energies, and matching with several threads gives the same result.
TEST(OneImage, TrainResultGivesTheTrainedPositionsOfTheChosenSample)
{
    const std::string one = shipped_samples();
    scratch_folder folder;
    const std::string path = folder.path("pad-two.pos");
    ASSERT_TRUE(write_file(path, one + one));
    sample_set set;
    std::string error;
    ASSERT_TRUE(read_sample_set(path.c_str(), set, error)) << error;
    EXPECT_EQ(set.whole_blocks, 2);
    sample_set missing;
    EXPECT_FALSE(read_sample_set("/nonexistent/file.pos", missing, error));
    // The message carries the path and its own line end, so callers can print it as it is.
    EXPECT_EQ(error, "cannot open file /nonexistent/file.pos\n");
    const std::string stream = read_file(std::string(GLYPHON_SOURCE_DIR) + "/input/numeng.1");
    ASSERT_GE(stream.size(), 1800u);

    // Keeps the recogniser of the one-thread pass, against which the three-thread pass is
    // compared.
    std::unique_ptr<recogniser> first;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        auto state = new_recogniser();
        recogniser& r = *state;
        set_image_size(r, 120, 120);
        // 120 x 120 pixels at eight to a byte make 1800 bytes.
        r.source_image = static_cast<unsigned char*>(malloc(1800));
        ASSERT_NE(r.source_image, nullptr);
        std::copy(stream.begin(), stream.begin() + 1800, r.source_image);
        r.main_window = offscreen_window();
        r.print_run_lines = false;
        // Both passes start from the same seed; otherwise their energies could not be expected to
        // match exactly.
        seed_random(r.generator, 7);
        uint32_t points = 0;
        ASSERT_TRUE(recognise_image(r, set, 2, &points, threads)) << r.error;
        ASSERT_GT(points, 0u);
        EXPECT_EQ(r.block_count, 2);
        for (int place = 0; place < 3; ++place) {
            // The energies must be measured before the next place is trained, because each call
            // leaves its trained positions in the same recogniser.
            ASSERT_TRUE(train_result(r, place)) << r.error;
            float energy[9];
            ASSERT_TRUE(check_energy_global1(r, &energy[0], &energy[1], &energy[2])) << r.error;
            ASSERT_TRUE(check_energy_local(r, &energy[3], &energy[4], &energy[5])) << r.error;
            ASSERT_TRUE(check_energy_topology(r, &energy[6], &energy[7], &energy[8])) << r.error;
            // The three checks fill slots 0 to 2, 3 to 5 and 6 to 8, the order block_energy uses.
            // Exact equality means that the training behind train_result must repeat the matching
            // run's training, not merely come close to it.
            for (int e = 0; e < 9; ++e)
                EXPECT_EQ(energy[e], r.block_energy[r.min_block[place]][r.min_char[place]][e]) << place << " " << e;
        }
        if (first == nullptr) {
            // Moving the pointer does not move the recogniser itself, so the first pass's results
            // stay in place for the comparison.
            first = std::move(state);
        } else {
            // Comparing bytes is stricter than comparing floats: even 0.0 against -0.0 would fail.
            EXPECT_EQ(memcmp(r.block_energy, first->block_energy, sizeof r.block_energy), 0);
            for (int place = 0; place < 3; ++place) {
                EXPECT_EQ(r.min_char[place], first->min_char[place]) << place;
                EXPECT_EQ(r.min_rank[place], first->min_rank[place]) << place;
                EXPECT_EQ(r.min_block[place], first->min_block[place]) << place;
            }
            // The generator must also end in the same state, so that draws made afterwards do not
            // depend on the number of threads.
            EXPECT_EQ(memcmp(&r.generator, &first->generator, sizeof r.generator), 0);
        }
    }
    recogniser& r = *first;
    // All bits cleared makes a blank image, placed in a recogniser that still holds an earlier
    // result.
    std::fill(r.source_image, r.source_image + 1800, 0);
    uint32_t points = 7;
    // A blank image counts as success with zero points, not as an error. The starting value 7
    // shows that the count is written in this case too.
    EXPECT_TRUE(recognise_image(r, set, 2, &points)) << r.error;
    EXPECT_EQ(points, 0u);
}
