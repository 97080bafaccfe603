// The choice of samples both windows start with and change to after teaching, and the shipped
// file's parameters beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pad/choice.h"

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

}  // namespace
