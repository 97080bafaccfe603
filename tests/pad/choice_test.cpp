// The choice of samples both windows start with and change to after teaching, and the shipped
// file's parameters beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "pad/choice.h"
#include "pen/sample_writer.h"
#include "recognition/characters.h"
#include "recognition/limits.h"

namespace {

TEST(PadChoice, TheSavedChoiceWhereTheSamplesAreThere)
{
    struct start_case {
        const char* saved;
        int32_t mine, shipped;
        set_choice expected;
    } cases[] = {
        {"shipped", 3, 24, SHIPPED_SAMPLES},
        {"mine", 3, 24, MY_SAMPLES},
        {"mine", 0, 24, SHIPPED_SAMPLES},            // none of the writer's left: the shipped ones
        {"mine-and-shipped", 3, 24, MINE_AND_SHIPPED},
        {"mine-and-shipped", 3, 0, MY_SAMPLES},      // no shipped file: the writer's alone
        {"mine-and-shipped", 0, 24, SHIPPED_SAMPLES},
        {"", 3, 24, SHIPPED_SAMPLES},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " " + std::to_string(c.mine) + " " + std::to_string(c.shipped));
        EXPECT_EQ(choice_at_start(c.saved, c.mine, c.shipped), c.expected);
    }
    EXPECT_EQ(choice_after_teaching(24), MINE_AND_SHIPPED);
    EXPECT_EQ(choice_after_teaching(0), MY_SAMPLES);
    EXPECT_STREQ(CHOICE_NAMES[MINE_AND_SHIPPED], "mine-and-shipped");
}

TEST(PadChoice, TheParametersBesideTheSampleFile)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pad_choice_test." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string samples = (folder / "set.pos").string();
    std::string problem = "left over";

    // No parameter file: none, and nothing to tell.
    EXPECT_FALSE(params_beside(samples, problem).has_value());
    EXPECT_EQ(problem, "");

    // The shipped file's parameters, read whole.
    std::filesystem::copy_file(GLYPHON_SOURCE_DIR "/data/numeng-all.params", folder / "set.params");
    const std::optional<decision_params> read = params_beside(samples, problem);
    ASSERT_TRUE(read.has_value()) << problem;
    EXPECT_GT(read->vote, 1);
    EXPECT_EQ(problem, "");

    // A file that is not one: none, and the reason in a line that names it.
    std::ofstream(folder / "set.params", std::ios::trunc) << "not parameters\n";
    EXPECT_FALSE(params_beside(samples, problem).has_value());
    EXPECT_NE(problem.find("set.params"), std::string::npos) << problem;
    std::filesystem::remove_all(folder);
}

// "Yours and the shipped ones": the shipped blocks, then the writer's rounds with their
// variants, the newest that fit in MAX_BLOCK blocks; the status line says when some are left out.
TEST(PadChoice, MineAndShippedKeepsTheNewestRoundsThatFitAndSaysSo)
{
    const int per_round = 1 + static_cast<int>(round_variants().size());
    auto shipped_of = [](int blocks) {
        record_set set;
        for (int n = 0; n < 62 * blocks; ++n)
            set.records.push_back({{100 + n % 62, 50 + n / 62}, {120, 200}});
        return set;
    };
    teach_drawings drawings;
    for (int k = 0; k < 3; ++k)
        drawings.drawing[char_index('L')].push_back({{{100.0 + 10 * k, 50}, {110, 150}, {180, 250}}});
    const own_rounds all = own_blocks(drawings, MAX_BLOCK);
    struct fit_case {
        int shipped, rounds_read;
        const char* said;
    } cases[] = {
        {MAX_BLOCK - 3 * per_round, 3, ""},
        {MAX_BLOCK - 3 * per_round + 1, 2, ": the newest 2 of your 3 rounds, the most that fit"},
        {MAX_BLOCK - per_round, 1, ": the newest 1 of your 3 rounds, the most that fit"},
        {MAX_BLOCK - per_round + 1, 0, ": none of your 3 rounds fit"},
        {MAX_BLOCK, 0, ": none of your 3 rounds fit"},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE("shipped " + std::to_string(c.shipped));
        const record_set shipped = shipped_of(c.shipped);
        const mixed_set both = mine_and_shipped(shipped, drawings);
        EXPECT_EQ(both.own_from_block, c.shipped);
        EXPECT_EQ(both.rounds, 3);
        ASSERT_EQ(both.rounds_read, c.rounds_read);
        ASSERT_EQ(both.records.blocks(), c.shipped + c.rounds_read * per_round);
        ASSERT_LE(both.records.blocks(), MAX_BLOCK);
        const std::string bytes = sample_file_bytes(both.records.records);
        EXPECT_EQ(bytes, sample_file_bytes(shipped.records) +
                             sample_file_bytes({all.set.records.end() - 62 * per_round * c.rounds_read,
                                                all.set.records.end()}))
            << "the shipped blocks, then the newest rounds";
        const auto samples = samples_of_choice(MINE_AND_SHIPPED, shipped, "s.pos", record_set{}, drawings);
        ASSERT_NE(samples, nullptr);
        EXPECT_EQ(samples->records.blocks(), both.records.blocks());
        EXPECT_EQ(samples_description(MINE_AND_SHIPPED, samples.get()),
                  "yours and s.pos, " + std::to_string(c.shipped) + " + " +
                      std::to_string(c.rounds_read * per_round) + " blocks" + c.said);
        EXPECT_EQ(samples_description(MINE_AND_SHIPPED, samples.get(), false),
                  "yours and s.pos, " + std::to_string(c.shipped) + " + " +
                      std::to_string(c.rounds_read * per_round) + " blocks");
    }
}

// The case rule of "yours and the shipped ones" takes the writer's size of every taught character
// (the median of its drawings, relative to the writer's median); the rest keep the shipped one,
// and so do the other choices and a parameter file without an own-size line.
TEST(PadChoice, TheCaseRuleTakesTheWritersOwnSizes)
{
    const auto drawing_of_height = [](double height) {
        return trajectory{{{100, 50}, {110, 50 + height / 2}, {120, 50 + height}}};
    };
    // The same ink in two strokes.
    const auto two_strokes_of_height = [](double height) {
        return trajectory{{{100, 50}, {110, 50 + height / 2}}, {{110, 50 + height / 2}, {120, 50 + height}}};
    };
    teach_drawings drawings;
    drawings.drawing[char_index('c')] = {two_strokes_of_height(60), two_strokes_of_height(80),
                                         drawing_of_height(100)};
    for (int k = 0; k < 8; ++k)
        drawings.drawing[char_index('e')].push_back(drawing_of_height(100));
    ASSERT_EQ(writer_size(drawings, size_measure::height), 100);
    decision_params params;
    params.vote = 16;
    params.case_rule.margin = 0.5;
    params.case_rule.groups = {"cC"};
    params.case_rule.models = {{'c', -0.3, 0.1}, {'C', 0.1, 0.1}};
    params.own_size = {.given = true, .blend = 0.5, .sd_factor = 2, .margin = 1};

    const reading_setup mine = setup_of_choice(MINE_AND_SHIPPED, &params, drawings);
    ASSERT_TRUE(mine.case_rule.has_value());
    EXPECT_EQ(mine.writer_size, 100);
    EXPECT_EQ(mine.case_rule->margin, 1);
    ASSERT_EQ(mine.case_rule->models.size(), 2u);
    EXPECT_NEAR(mine.case_rule->models[0].mean, 0.5 * -0.3 + 0.5 * std::log(0.8), 1e-12) << "c: its median, 80";
    EXPECT_NEAR(mine.case_rule->models[0].sd, 0.2, 1e-12);
    EXPECT_EQ(mine.case_rule->models[1].mean, 0.1) << "C, never taught, keeps the shipped model";
    EXPECT_EQ(mine.case_rule->models[1].sd, 0.1);

    const reading_setup shipped = setup_of_choice(SHIPPED_SAMPLES, &params, drawings);
    ASSERT_TRUE(shipped.case_rule.has_value());
    EXPECT_EQ(shipped.case_rule->margin, 0.5);
    EXPECT_EQ(shipped.case_rule->models[0].mean, -0.3);
    EXPECT_TRUE(mine.case_rule->own_boxes.empty()) << "no own-shape line: no boxes";

    // With the own-shape line the rule holds each taught character's box: the median aspect of
    // its kept drawings (20 wide: 20 / 80 for c) and its relative size; C untaught has none.
    params.own_shape = {.given = true, .aspect_sd = 0.1, .aspect_margin = 0.5, .box_aspect_sd = 0.2};
    const reading_setup boxed = setup_of_choice(MINE_AND_SHIPPED, &params, drawings);
    ASSERT_TRUE(boxed.case_rule.has_value());
    EXPECT_TRUE(boxed.case_rule->shape.given);
    EXPECT_EQ(boxed.case_rule->shape.box_aspect_sd, 0.2);
    ASSERT_EQ(boxed.case_rule->own_boxes.size(), 2u);
    EXPECT_EQ(boxed.case_rule->own_boxes[0].character, 'c');
    EXPECT_NEAR(boxed.case_rule->own_boxes[0].log_aspect, std::log(0.25), 1e-12);
    EXPECT_NEAR(boxed.case_rule->own_boxes[0].log_size, std::log(0.8), 1e-12);
    EXPECT_EQ(boxed.case_rule->own_boxes[1].character, 'e');
    EXPECT_NEAR(boxed.case_rule->own_boxes[1].log_aspect, std::log(0.2), 1e-12);
    EXPECT_EQ(boxed.case_rule->own_boxes[0].strokes, 2) << "c: two of its three drawings in two strokes";
    EXPECT_EQ(boxed.case_rule->own_boxes[1].strokes, 1);
    EXPECT_FALSE(setup_of_choice(SHIPPED_SAMPLES, &params, drawings).case_rule->shape.given);

    params.own_size = {};
    params.own_shape = {};
    const reading_setup without = setup_of_choice(MINE_AND_SHIPPED, &params, drawings);
    EXPECT_EQ(without.case_rule->margin, 0.5);
    EXPECT_EQ(without.case_rule->models[0].mean, -0.3);
    EXPECT_EQ(without.case_rule->models[0].sd, 0.1);
}

}  // namespace
