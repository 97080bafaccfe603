// A sample that passes the point-count filter but whose points have no neighbour within 20 grid
// units gives the topology check no terms: the whole run ends with the check's message and -1.
#include <gtest/gtest.h>

#include "batch_run.h"
#include "fixture_files.h"

namespace {

struct topology_case {
    const char* name;
    point_list points;   // record 0; the file holds nothing else
    bool plain;
    int jobs;                                           // worker threads, 0: none
    int status;
    const char* out;
};

const char* const NO_TERMS = "divide by 0 : count1 in check_energy_topology\n";

void PrintTo(const topology_case& c, std::ostream* os)
{
    *os << c.name;
}

class topology_run : public testing::TestWithParam<topology_case> {};

TEST_P(topology_run, ends_on_no_terms)
{
    const topology_case& c = GetParam();
    const scratch_folder scratch;
    const std::string& dir = scratch.dir;
    write_file(dir + "/samples.pos", sample_record(c.points));
    // One ink pixel: one input point, so records of 1 to 4 points pass the filter; the missing
    // records 1 .. 61 are not matched (told on standard error).
    write_file(dir + "/images.img", square_image(60, 60, 1));
    std::vector<std::string> args = {"--seed", "1", "--samples", dir + "/samples.pos",
                                     "--images", dir + "/images.img"};
    if (c.plain)
        args.push_back("--plain");
    if (c.jobs > 0) {
        args.push_back("--jobs");
        args.push_back(std::to_string(c.jobs));
    }
    const batch_result r = run_batch(args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "glyphon-batch: sample file " + dir + "/samples.pos holds 1 record: characters from '1' on "
                     "are never matched\n");
    if (c.out != nullptr)
        EXPECT_EQ(r.out, c.out);
    else
        EXPECT_EQ(r.out.find("divide by 0"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    table, topology_run,
    testing::Values(
        topology_case{"one_point", {{150, 150}}, false, 0, 255, NO_TERMS},
        topology_case{"three_points_21_apart", {{100, 100}, {100, 121}, {121, 100}}, false, 0, 255, NO_TERMS},
        topology_case{"three_points_21_apart_plain", {{100, 100}, {100, 121}, {121, 100}}, true, 0, 255,
                      "processing image No.0 \ndivide by 0 : count1 in check_energy_topology\n"},
        topology_case{"three_points_21_apart_two_threads", {{100, 100}, {100, 121}, {121, 100}}, false,
                      2, 255, NO_TERMS},
        topology_case{"four_points_on_a_diagonal_15_apart", {{0, 0}, {15, 15}, {30, 30}, {45, 45}},
                      false, 0, 255, NO_TERMS},
        // 20 units apart the two points are each other's rest neighbours: the run completes.
        topology_case{"two_points_20_apart", {{100, 100}, {100, 120}}, false, 0, 0, nullptr},
        topology_case{"two_points_20_apart_plain", {{100, 100}, {100, 120}}, true, 0, 0,
                      "processing image No.0 \nmatched : "}),
    [](const testing::TestParamInfo<topology_case>& info) { return std::string(info.param.name); });

}  // namespace
