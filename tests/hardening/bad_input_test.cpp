// Bad input through the real glyphon-batch binary: every file problem either gets its defined
// handling or ends the run with one line naming the file and the fault and status -1 (255).
// Never a crash, a hang, a sanitizer report or a wrong result reported as success.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "batch_run.h"
#include "fixture_files.h"
#include "recognition/state.h"

namespace {


// Three images of 25 input points each: squares of 30 pixels thin to 5 x 5 points, so the 49
// points of every grid sample pass the point-count filter (25 <= 49 < 125).
bytes three_images()
{
    return concat({square_image(40, 40, 30), square_image(10, 60, 30), square_image(70, 20, 30)});
}

// One processed image in --energies output.
struct image_block {
    int number = -1;
    long long stream = -1;
    std::vector<std::vector<std::string>> rows;   // per character, its nine energies as printed
    std::string top;
};

// Parses the default output with --energies; a malformed line fails the test.
std::vector<image_block> parse_energies(const std::string& out)
{
    std::vector<image_block> blocks;
    for (const std::string& line : split_lines(out)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "image") {
            image_block b;
            std::string stream_word, points_word;
            int points = 0;
            in >> b.number >> stream_word >> b.stream >> points_word >> points;
            EXPECT_EQ(stream_word, "stream");
            EXPECT_EQ(points_word, "points");
            blocks.push_back(b);
        } else if (word == "top") {
            EXPECT_FALSE(blocks.empty()) << line;
            if (!blocks.empty())
                blocks.back().top = line.substr(4);
        } else {
            EXPECT_FALSE(blocks.empty()) << line;
            if (blocks.empty())
                continue;
            EXPECT_EQ(std::stoi(word), static_cast<int>(blocks.back().rows.size())) << line;
            std::string label;
            in >> label;
            std::vector<std::string> energies(9);
            for (std::string& e : energies)
                in >> e;
            EXPECT_TRUE(in) << "short energy line: " << line;
            blocks.back().rows.push_back(energies);
        }
    }
    return blocks;
}

bool unscored(const std::vector<std::string>& row)
{
    for (const std::string& e : row)
        if (e != "10000")
            return false;
    return true;
}

// Checks a finished --energies run: `images` processed images at the given stream positions,
// the characters in `missing` unscored (10000 nine times) in every image, all others scored;
// `told` on standard error.
void expect_scored(const batch_result& r, const std::vector<long long>& streams,
                   const std::set<int>& missing, const std::string& told = "")
{
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, told);
    const std::vector<image_block> blocks = parse_energies(r.out);
    ASSERT_EQ(blocks.size(), streams.size()) << r.out;
    for (size_t k = 0; k < blocks.size(); ++k) {
        EXPECT_EQ(blocks[k].number, static_cast<int>(k));
        EXPECT_EQ(blocks[k].stream, streams[k]);
        ASSERT_EQ(blocks[k].rows.size(), 62u);
        for (int c = 0; c < 62; ++c)
            EXPECT_EQ(unscored(blocks[k].rows[c]), missing.count(c) == 1)
                << "image " << k << " character " << char_table[c];
        EXPECT_EQ(blocks[k].top.size(), 5u);
    }
}

// A fatal end: exactly one line on standard output that names the file and contains every
// word of `about`, nothing on standard error, status 255.
void expect_fatal_line(const batch_result& r, const std::string& file,
                       const std::vector<std::string>& about)
{
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    EXPECT_NE(r.out.find(file), std::string::npos) << r.out;
    for (const std::string& word : about)
        EXPECT_NE(r.out.find(word), std::string::npos) << "no \"" << word << "\" in " << r.out;
}

void expect_exactly(const batch_result& r, int status, const std::string& out)
{
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, "");
}

// A refused option: nothing on standard output, the usage line on standard error, status 2.
void expect_usage(const batch_result& r)
{
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: glyphon-batch"), std::string::npos) << r.err;
}

// Everything after the run's own output.
std::string tail_lines(const std::string& out, size_t count)
{
    std::vector<std::string> lines = split_lines(out);
    std::string tail;
    for (size_t k = lines.size() >= count ? lines.size() - count : 0; k < lines.size(); ++k)
        tail += lines[k] + "\n";
    return tail;
}

struct bad_input_case {
    const char* name;
    bytes samples;                       // written to samples.pos
    bytes images;                        // written to images.img
    std::vector<std::string> args;       // after --seed 1; @SAMPLES@, @IMAGES@ and @DIR@ are replaced
    std::function<void(const batch_result&, const std::string& dir)> check;
};

std::string replace_all(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

bytes record_with(point_list points, size_t at, std::pair<int32_t, int32_t> p)
{
    points[at] = p;
    return sample_record(points);
}

bytes count_only(int32_t count)
{
    bytes out;
    put_word(out, count);
    return out;
}

// A record that announces 49 points and holds only the first 20 and then half a word.
bytes cut_record()
{
    bytes record = sample_record(grid_points(0));
    record.resize(4 + 20 * 8 + 2);
    return record;
}

point_list many_points(int n)
{
    point_list points;
    for (int k = 0; k < n; ++k)
        points.push_back({k % 300, k / 300});
    return points;
}

const std::vector<std::string> STD_FILES = {"--samples", "@SAMPLES@", "--images", "@IMAGES@"};

std::vector<std::string> with_files(std::vector<std::string> more)
{
    std::vector<std::string> args = STD_FILES;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<bad_input_case> cases()
{
    const bytes good_samples = sample_file(62);
    const bytes good_images = three_images();
    return {
        {"missing_sample_file", good_samples, good_images,
         {"--samples", "@DIR@/absent.pos", "--images", "@IMAGES@"},
         [](const batch_result& r, const std::string& dir) {
             expect_exactly(r, 255, "cannot open file " + dir + "/absent.pos\n");
         }},
        {"missing_image_stream", good_samples, good_images,
         {"--samples", "@SAMPLES@", "--images", "@DIR@/absent.img"},
         [](const batch_result& r, const std::string& dir) {
             expect_exactly(r, 255, "cannot open file " + dir + "/absent.img\n");
         }},
        {"directory_as_sample_file", good_samples, good_images,
         {"--samples", "@DIR@", "--images", "@IMAGES@"},
         [](const batch_result& r, const std::string& dir) {
             expect_exactly(r, 255, "cannot open file " + dir + "\n");
         }},
        {"directory_as_image_stream", good_samples, good_images,
         {"--samples", "@SAMPLES@", "--images", "@DIR@"},
         [](const batch_result& r, const std::string& dir) {
             expect_exactly(r, 255, "cannot open file " + dir + "\n");
         }},
        {"missing_labels_file", good_samples, good_images, with_files({"--labels", "@DIR@/absent.txt"}),
         [](const batch_result& r, const std::string& dir) {
             expect_exactly(r, 255, "cannot open file " + dir + "/absent.txt\n");
         }},
        // A file without a single sample with points is no sample file: nothing could be
        // matched.
        {"empty_sample_file", {}, good_images, with_files({"--energies"}),
         [](const batch_result& r, const std::string& dir) {
             expect_fatal_line(r, dir + "/samples.pos", {"holds no sample with points"});
         }},
        // A stream shorter than one image holds nothing to recognise.
        {"empty_image_stream", good_samples, {}, with_files({"--plain"}),
         [](const batch_result& r, const std::string& dir) {
             expect_exactly(r, 255, "glyphon-batch: " + dir + "/images.img holds 0 bytes, less than one image "
                                    "of 1800 bytes\n");
         }},
        // The count of record 1 is cut after two bytes: the file ends after record 0, and the
        // characters from '1' on are missing records, never matched (told on standard error).
        {"sample_file_cut_inside_a_count",
         concat({sample_record(grid_points(0)), {0x31, 0x00}}), good_images,
         with_files({"--energies"}),
         [](const batch_result& r, const std::string& dir) {
             std::set<int> missing;
             for (int c = 1; c < 62; ++c)
                 missing.insert(c);
             expect_scored(r, {0, 1, 2}, missing,
                           "glyphon-batch: sample file " + dir + "/samples.pos holds 1 record: characters "
                           "from '1' on are never matched\n");
         }},
        {"sample_file_cut_inside_a_record", concat({sample_record(grid_points(0)), cut_record()}),
         good_images, with_files({}),
         [](const batch_result& r, const std::string& dir) {
             expect_fatal_line(r, dir + "/samples.pos", {"record 1", "'1'", "20 of its 49"});
         }},
        {"count_of_1801", concat({sample_record(many_points(1801)), sample_file(61)}), good_images,
         with_files({}),
         [](const batch_result& r, const std::string& dir) {
             expect_fatal_line(r, dir + "/samples.pos", {"record 0", "'0'", "1801"});
         }},
        // 1800 points is the largest sample there is room for: read, not matched (1800 >= 5 x 25).
        {"count_of_1800", concat({sample_record(many_points(1800)), sample_file(61)}), good_images,
         with_files({"--energies"}),
         [](const batch_result& r, const std::string&) { expect_scored(r, {0, 1, 2}, {0}); }},
        {"count_of_minus_5", concat({count_only(-5), sample_file(61)}), good_images,
         with_files({"--energies"}),
         [](const batch_result& r, const std::string&) { expect_scored(r, {0, 1, 2}, {0}); }},
        {"count_of_0", concat({count_only(0), sample_file(61)}), good_images,
         with_files({"--energies"}),
         [](const batch_result& r, const std::string&) { expect_scored(r, {0, 1, 2}, {0}); }},
        {"coordinate_300", concat({record_with(grid_points(0), 3, {300, 120}), sample_file(61)}),
         good_images, with_files({}),
         [](const batch_result& r, const std::string& dir) {
             expect_fatal_line(r, dir + "/samples.pos", {"record 0", "'0'", "300"});
         }},
        {"coordinate_minus_1", concat({sample_file(5), record_with(grid_points(0), 7, {120, -1})}),
         good_images, with_files({}),
         [](const batch_result& r, const std::string& dir) {
             expect_fatal_line(r, dir + "/samples.pos", {"record 5", "'5'", "-1"});
         }},
        // 299 is the last row and column of the grid.
        {"coordinate_299", concat({record_with(grid_points(0), 3, {299, 299}), sample_file(61)}),
         good_images, with_files({"--energies"}),
         [](const batch_result& r, const std::string&) { expect_scored(r, {0, 1, 2}, {}); }},
        {"sample_file_of_61_records", sample_file(61), good_images, with_files({"--energies"}),
         [](const batch_result& r, const std::string& dir) {
             expect_scored(r, {0, 1, 2}, {61},
                           "glyphon-batch: sample file " + dir + "/samples.pos holds 61 records: characters "
                           "from 'z' on are never matched\n");
         }},
        {"image_stream_of_1_byte", good_samples, {0x00}, with_files({"--plain"}),
         [](const batch_result& r, const std::string& dir) {
             expect_exactly(r, 255, "glyphon-batch: " + dir + "/images.img holds 1 bytes, less than one image "
                                    "of 1800 bytes\n");
         }},
        // The trailing 5 bytes plus 1795 bytes of 0xFF pass pattern generation but the buffer
        // ends the stream: three images are recognised, not four.
        {"image_stream_of_3_images_and_5_bytes", good_samples,
         concat({good_images, bytes(5, '\0')}), with_files({"--energies"}),
         [](const batch_result& r, const std::string&) { expect_scored(r, {0, 1, 2}, {}); }},
        {"image_stream_of_3_images_and_5_bytes_plain", good_samples,
         concat({good_images, bytes(5, '\0')}), with_files({"--plain"}),
         [](const batch_result& r, const std::string&) {
             expect_exactly(r, 0,
                            "processing image No.0 \nmatched : processing image No.1 \n"
                            "matched : processing image No.2 \nmatched : ");
         }},
        // Reading /proc/self/mem at offset 0 fails with EIO: the stream and the sample file are
        // read whole before the run, and a read error of either ends it before it starts.
        {"image_stream_read_error", good_samples, good_images,
         {"--samples", "@SAMPLES@", "--images", "/proc/self/mem", "--plain"},
         [](const batch_result& r, const std::string&) {
             expect_exactly(r, 255, "cannot open file /proc/self/mem\n");
         }},
        {"sample_file_read_error", good_samples, good_images,
         {"--samples", "/proc/self/mem", "--images", "@IMAGES@", "--energies"},
         [](const batch_result& r, const std::string&) {
             expect_exactly(r, 255, "cannot open file /proc/self/mem\n");
         }},
        {"image_stream_all_ff", good_samples, bytes(2 * BATCH_IMAGE_BYTES, '\xFF'),
         with_files({"--labels", "@DIR@/labels.txt"}),
         [](const batch_result& r, const std::string&) {
             expect_exactly(r, 0,
                            "accuracy: 0 images, top1 0.0%, top3 0.0%, folded top1 0.0%, top3 0.0%\n"
                            "skipped: 2 images\n");
         }},
        {"chars_2", good_samples, good_images, with_files({"--chars", "2"}),
         [](const batch_result& r, const std::string&) { expect_usage(r); }},
        {"chars_63", good_samples, good_images, with_files({"--chars", "63"}),
         [](const batch_result& r, const std::string&) { expect_usage(r); }},
        {"cell_0", good_samples, good_images, with_files({"--cell", "0"}),
         [](const batch_result& r, const std::string&) { expect_usage(r); }},
        // With worker threads: the same handling, one message, the same statuses.
        {"jobs_missing_image_stream", good_samples, good_images,
         {"--samples", "@SAMPLES@", "--images", "@DIR@/absent.img", "--jobs", "2"},
         [](const batch_result& r, const std::string& dir) {
             expect_exactly(r, 255, "cannot open file " + dir + "/absent.img\n");
         }},
        {"jobs_sample_file_cut_inside_a_record",
         concat({sample_record(grid_points(0)), cut_record()}), good_images, with_files({"--jobs", "3"}),
         [](const batch_result& r, const std::string& dir) {
             expect_fatal_line(r, dir + "/samples.pos", {"record 1", "'1'", "20 of its 49"});
         }},
        {"jobs_image_stream_of_3_images_and_5_bytes", good_samples,
         concat({good_images, bytes(5, '\0')}), with_files({"--energies", "--jobs", "2"}),
         [](const batch_result& r, const std::string&) { expect_scored(r, {0, 1, 2}, {}); }},
        {"jobs_0", good_samples, good_images, with_files({"--jobs", "0"}),
         [](const batch_result& r, const std::string&) { expect_usage(r); }},
        // Only character 0 has a sample: every image's top three are 0, then 1 and 2, the first
        // of the unscored characters, which tie. Labels for stream images 0 and 1 only ("0",
        // "2"): image 2 is not scored; one first place, two in the top three.
        {"labels_shorter_than_stream", sample_file(1), good_images,
         with_files({"--labels", "@DIR@/short.txt"}),
         [](const batch_result& r, const std::string& dir) {
             EXPECT_EQ(r.status, 0);
             EXPECT_EQ(r.err, "glyphon-batch: sample file " + dir + "/samples.pos holds 1 record: characters "
                              "from '1' on are never matched\n"
                              "glyphon-batch: labels file " + dir + "/short.txt has 2 lines, the stream 3 images\n");
             EXPECT_EQ(tail_lines(r.out, 2),
                       "accuracy: 2 images, top1 50.0%, top3 100.0%, folded top1 50.0%, top3 100.0%\n"
                       "skipped: 0 images\n");
         }},
        // A blank line leaves stream image 1 without a label; images 0 and 2 are labelled "3"
        // (not in the top three) and "0" (first).
        {"labels_with_a_blank_line", sample_file(1), good_images,
         with_files({"--labels", "@DIR@/blank.txt"}),
         [](const batch_result& r, const std::string& dir) {
             EXPECT_EQ(r.status, 0);
             EXPECT_EQ(r.err, "glyphon-batch: sample file " + dir + "/samples.pos holds 1 record: characters "
                              "from '1' on are never matched\n");
             EXPECT_EQ(tail_lines(r.out, 2),
                       "accuracy: 2 images, top1 50.0%, top3 50.0%, folded top1 50.0%, top3 50.0%\n"
                       "skipped: 0 images\n");
         }},
    };
}

void PrintTo(const bad_input_case& c, std::ostream* os)
{
    *os << c.name;
}

class bad_input : public testing::TestWithParam<bad_input_case> {};

TEST_P(bad_input, gets_its_handling)
{
    const bad_input_case& c = GetParam();
    const scratch_folder scratch;
    const std::string& dir = scratch.dir;
    write_file(dir + "/samples.pos", c.samples);
    write_file(dir + "/images.img", c.images);
    write_file(dir + "/labels.txt", "0\n1\n");
    write_file(dir + "/short.txt", "0\n2\n");
    write_file(dir + "/blank.txt", "3\n\n0\n");
    std::vector<std::string> args = {"--seed", "1"};
    for (const std::string& a : c.args)
        args.push_back(replace_all(replace_all(replace_all(a, "@SAMPLES@", dir + "/samples.pos"),
                                               "@IMAGES@", dir + "/images.img"),
                                   "@DIR@", dir));
    const batch_result r = run_batch(args);
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << "\n" << r.err;
    c.check(r, dir);
}

INSTANTIATE_TEST_SUITE_P(table, bad_input, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<bad_input_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
