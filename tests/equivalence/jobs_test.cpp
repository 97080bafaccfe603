// glyphon-batch --jobs: the run shared out between worker threads prints, scores and draws
// exactly what the run on one thread does, whatever the number of threads; progress on a
// terminal counts the images read; a failure ends the run where one thread would end it; and
// run_with_jobs itself hands the observers of a run what one thread does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "batch_run.h"
#include "fixture_files.h"
#include "scratch.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"
#include "tools/batch/jobs.h"

namespace {

const std::string source_dir = GLYPHON_SOURCE_DIR;

sample_set sample_set_of_bytes(const bytes& content)
{
    sample_set set;
    parse_sample_set(reinterpret_cast<const unsigned char*>(content.data()), content.size(), "test", set);
    return set;
}

// Real handwriting: 26 images of the demo stream (it is read again from its start where it is
// shorter) with a blank one after the fifth and a nearly full one after the twentieth (both
// skipped), and half of an image at the end (thinned and drawn, never matched), with its labels.
constexpr size_t DEMO_IMAGES = 26;
struct demo_files {
    scratch_folder dir;
    std::string samples = source_dir + "/data/numeng.pos";
    std::string blocks = dir.path("blocks.pos");   // the samples twice: two blocks of 62
    std::string images = dir.path("stream.img");
    std::string labels = dir.path("labels.txt");
    demo_files()
    {
        write_file(blocks, read_file(samples) + read_file(samples));
        bytes demo;
        while (demo.size() < DEMO_IMAGES * BATCH_IMAGE_BYTES)
            demo += read_file(source_dir + "/input/numeng.1");
        demo.resize(DEMO_IMAGES * BATCH_IMAGE_BYTES);
        const bytes blank(BATCH_IMAGE_BYTES, '\0'), full(BATCH_IMAGE_BYTES, '\xff');
        const size_t at5 = 5 * BATCH_IMAGE_BYTES, at20 = 20 * BATCH_IMAGE_BYTES;
        write_file(images, concat({demo.substr(0, at5), blank, demo.substr(at5, at20 - at5), full,
                                   demo.substr(at20), demo.substr(0, BATCH_IMAGE_BYTES / 2)}));
        const std::vector<std::string> truth = split_lines(read_file(source_dir + "/input/numeng.labels"));
        std::string lines;
        for (size_t k = 0; k < DEMO_IMAGES; ++k)
            lines += (k == 5 || k == 20 ? "\n" : "") + truth[k % truth.size()] + "\n";
        write_file(labels, lines);
    }
};

// What a run leaves: its standard output, and the pictures it wrote.
struct run_output {
    int status;
    std::string out;
    std::vector<bytes> files;
};

// One way of running the batch program, with the files it writes (in `dir`).
struct output_mode {
    const char* name;
    std::string (*arguments)(const demo_files& files, const scratch_folder& dir);
    std::vector<std::string> written;  // files the run writes into dir
};

const output_mode modes[] = {
    {"energies, labels, confusion",
     [](const demo_files& f, const scratch_folder& dir) {
         return "--energies --labels " + f.labels + " --confusion " + dir.path("confusion.csv");
     },
     {"confusion.csv"}},
    {"two blocks",
     [](const demo_files& f, const scratch_folder&) {
         return "--energies --labels " + f.labels + " --prototypes all --samples " + f.blocks;
     },
     {}},
    {"plain", [](const demo_files&, const scratch_folder&) { return std::string("--plain"); }, {}},
    {"png", [](const demo_files&, const scratch_folder& dir) { return "--png " + dir.path("run.png"); },
     {"run.png"}},
    {"frames",
     [](const demo_files&, const scratch_folder& dir) { return "--frames " + dir.path("frames"); },
     {"frames/image-0.png", "frames/image-11.png", "frames/image-25.png"}},
};

run_output run(const demo_files& files, const output_mode& mode, int seed, const std::string& jobs)
{
    const scratch_folder dir;
    std::string arguments = mode.arguments(files, dir);
    if (arguments.find("--samples") == std::string::npos)
        arguments += " --samples " + files.samples;
    const batch_result r = run_batch("--images " + files.images + " --seed " + std::to_string(seed) +
                                     " " + arguments + " " + jobs);
    run_output result{r.status, r.out, {}};
    for (const std::string& name : mode.written)
        result.files.push_back(read_file(dir.path(name)));
    return result;
}

class JobsMode : public testing::TestWithParam<int> {};

TEST_P(JobsMode, SameOutputAsOneThreadWhateverTheThreadCount)
{
    const demo_files files;
    const output_mode& mode = modes[GetParam()];
    // The sanitizer builds (GLYPHON_TEST_SMALL=1) take one seed: every thread count and output
    // mode, half the runs.
    for (int seed : small_test_inputs() ? std::vector<int>{7} : std::vector<int>{7, 1234567}) {
        const run_output one = run(files, mode, seed, "--jobs 1");
        ASSERT_EQ(one.status, 0) << mode.name << "\n" << one.out;
        for (const bytes& file : one.files)
            ASSERT_GT(file.size(), 100u) << mode.name;
        for (const std::string jobs : {"--jobs 2", "--jobs 3", "--jobs 8", ""}) {
            const run_output many = run(files, mode, seed, jobs);
            EXPECT_EQ(many.status, 0) << mode.name << ", " << jobs;
            EXPECT_EQ(many.out, one.out) << mode.name << ", seed " << seed << ", " << jobs;
            EXPECT_TRUE(many.files == one.files) << mode.name << ", seed " << seed << ", " << jobs;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobsMode, testing::Range(0, static_cast<int>(std::size(modes))));

// The report is that of the whole stream: every image but the blank, the full and the half one,
// numbered in stream order, and the scores of all of them. Guards the table above against a
// run that reports too little in every mode alike.
TEST(Jobs, ReportCoversTheStream)
{
    const demo_files files;
    const run_output r = run(files, modes[0], 7, "--jobs 3");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("image 0 stream 0 points"), std::string::npos);
    EXPECT_NE(r.out.find("image 5 stream 6 points"), std::string::npos);
    EXPECT_NE(r.out.find("image 25 stream 27 points"), std::string::npos);
    EXPECT_EQ(r.out.find("stream 28 "), std::string::npos);
    EXPECT_NE(r.out.find("accuracy: 26 images"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("skipped: 2 images"), std::string::npos) << r.out;
}

// Without --seed the clock's seed is told on standard error; the same seed given again repeats
// the run.
TEST(Jobs, ClockSeedIsToldAndRepeats)
{
    const demo_files files;
    const batch_result r = run_batch("--samples " + files.samples + " --images " + files.images + " --energies");
    ASSERT_EQ(r.status, 0);
    std::smatch told;
    ASSERT_TRUE(std::regex_search(r.err, told, std::regex("^seed: ([0-9]+)\n"))) << r.err;
    const batch_result again = run_batch("--samples " + files.samples + " --images " + files.images +
                                         " --energies --jobs 1 --seed " + told[1].str());
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ(run_batch("--samples " + files.samples + " --images " + files.images + " --seed 5").err, "");
}

TEST(Jobs, MissingFileIsOneMessage)
{
    const demo_files files;
    for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
        const batch_result r = run_batch("--samples /nonexistent/samples.pos --images " + files.images + " " + std::string(jobs));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "cannot open file /nonexistent/samples.pos\n");
        const batch_result s = run_batch("--samples " + files.samples + " --images /nonexistent/x.img " + std::string(jobs));
        EXPECT_EQ(s.status, 255);
        EXPECT_EQ(s.out, "cannot open file /nonexistent/x.img\n");
    }
}

// A failure in one thread ends the run where a run on one thread would end: the images before
// it reported, its message, nothing after, status 255.
TEST(Jobs, FatalErrorEndsTheRunWhereOneThreadWould)
{
    // Character "0" is three points 21 grid units apart: the topology check has no term for an
    // image of one to three input points. The stream: the demo's first four images, a one-pixel
    // image (stream index 4), then the demo's first four again.
    const scratch_folder dir;
    const std::string sample_path = dir.path("failing.pos"), image_path = dir.path("failing.img");
    write_file(sample_path, sample_record({{100, 100}, {121, 100}, {142, 100}}));
    const bytes demo = read_file(source_dir + "/input/numeng.1").substr(0, 4 * BATCH_IMAGE_BYTES);
    write_file(image_path, concat({demo, square_image(15, 60, 1), demo}));

    const std::string common = "--samples " + sample_path + " --images " + image_path + " --chars 3 --seed 2";
    const batch_result one = run_batch(common + " --jobs 1");
    EXPECT_EQ(one.status, 255);
    const std::string message = "divide by 0 : count1 in check_energy_topology\n";
    ASSERT_GE(one.out.size(), message.size());
    EXPECT_EQ(one.out.substr(one.out.size() - message.size()), message);
    EXPECT_EQ(one.out.find("stream 4 "), std::string::npos);   // the image that failed
    EXPECT_EQ(one.out.find("stream 5 "), std::string::npos);   // nothing after it
    EXPECT_NE(one.out.find("image 3 stream 3 "), std::string::npos) << one.out;
    for (const std::string jobs : {"--jobs 2", "--jobs 3", "--jobs 5", ""}) {
        const batch_result many = run_batch(common + " " + jobs);
        EXPECT_EQ(many.status, 255) << jobs;
        EXPECT_EQ(many.out, one.out) << jobs;
    }
}

// The same through the library's reader (all 62 characters, no pictures: glyphon-batch reads the
// stream as a stream read in pieces): character "0" is the three points above, the others the
// demo's; the failing image ends the run with the same lines before it and the same message,
// whatever the number of readers.
TEST(Jobs, FatalErrorThroughTheReaderEndsTheRunWhereOneThreadWould)
{
    const scratch_folder dir;
    const bytes demo_samples = read_file(source_dir + "/data/numeng.pos");
    ASSERT_GE(demo_samples.size(), 4u);
    const uint32_t first_count = static_cast<unsigned char>(demo_samples[0]) |
                                 static_cast<unsigned char>(demo_samples[1]) << 8 |
                                 static_cast<unsigned char>(demo_samples[2]) << 16 |
                                 static_cast<uint32_t>(static_cast<unsigned char>(demo_samples[3])) << 24;
    const std::string sample_path = dir.path("failing.pos"), image_path = dir.path("failing.img");
    write_file(sample_path, concat({sample_record({{100, 100}, {121, 100}, {142, 100}}),
                                    demo_samples.substr(4 + 8 * static_cast<size_t>(first_count))}));
    const bytes demo = read_file(source_dir + "/input/numeng.1").substr(0, 4 * BATCH_IMAGE_BYTES);
    write_file(image_path, concat({demo, square_image(15, 60, 1), demo}));

    const std::string common = "--samples " + sample_path + " --images " + image_path + " --seed 2";
    const batch_result one = run_batch(common + " --jobs 1");
    EXPECT_EQ(one.status, 255);
    const std::string message = "divide by 0 : count1 in check_energy_topology\n";
    ASSERT_GE(one.out.size(), message.size()) << one.out;
    EXPECT_EQ(one.out.substr(one.out.size() - message.size()), message);
    EXPECT_EQ(one.out.find("stream 4 "), std::string::npos);   // the image that failed
    EXPECT_EQ(one.out.find("stream 5 "), std::string::npos);   // nothing after it
    EXPECT_NE(one.out.find("image 3 stream 3 "), std::string::npos) << one.out;
    for (const std::string jobs : {"--jobs 2", "--jobs 3", "--jobs 5", ""}) {
        const batch_result many = run_batch(common + " " + jobs);
        EXPECT_EQ(many.status, 255) << jobs;
        EXPECT_EQ(many.out, one.out) << jobs;
    }
    // The driver's run (with pictures) ends the same; with --plain too.
    const batch_result driver = run_batch(common + " --jobs 3 --png " + dir.path("run.png"));
    EXPECT_EQ(driver.status, 255);
    EXPECT_EQ(driver.out, one.out);
    const batch_result plain = run_batch(common + " --plain --jobs 3");
    const batch_result plain_driver = run_batch(common + " --plain --jobs 3 --png " + dir.path("run.png"));
    EXPECT_EQ(plain.status, 255);
    EXPECT_EQ(plain.out, plain_driver.out);
    EXPECT_NE(plain.out.find("processing image No.4 \ndivide by 0"), std::string::npos) << plain.out;
}

// Runs glyphon-batch with standard error on a pseudo-terminal (standard output to /dev/null) and
// returns what it wrote there.
std::string terminal_run(const std::string& arguments)
{
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        alarm(120);
        execl("/bin/sh", "sh", "-c", (std::string(GLYPHON_BATCH) + " " + arguments).c_str(), nullptr);
        _exit(121);
    }
    EXPECT_GT(child, 0);
    std::string seen;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0)
            break;   // EIO once the child has gone
        seen.append(chunk, static_cast<size_t>(got));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    return seen;
}

// On a terminal the progress line counts the images read so far, out of the stream's whole
// images, and the last one says all of them were read.
TEST(Jobs, ProgressCountsTheImagesRead)
{
    const demo_files files;
    for (const std::string jobs : {"--jobs 1", "--jobs 3"}) {
        const std::string seen = terminal_run("--samples " + files.samples + " --images " + files.images +
                                              " --seed 3 --chars 10 " + jobs);
        const std::regex line("\r([0-9]+) of ([0-9]+) images");
        std::vector<long long> counts;
        for (auto it = std::sregex_iterator(seen.begin(), seen.end(), line); it != std::sregex_iterator(); ++it) {
            EXPECT_EQ((*it)[2].str(), "28") << jobs;   // 26 images, a blank and a full one
            counts.push_back(std::stoll((*it)[1].str()));
        }
        ASSERT_EQ(counts.size(), 27u) << jobs << ": one line per image recognised, and a last\n" << seen;
        for (size_t k = 1; k + 1 < counts.size(); ++k)
            EXPECT_LT(counts[k - 1], counts[k]) << jobs << ", line " << k;
        EXPECT_EQ(counts.front(), 1) << jobs;
        EXPECT_EQ(counts[counts.size() - 2], 28) << jobs;   // the last image recognised
        EXPECT_EQ(counts.back(), 28) << jobs;               // the end of the stream, no image
    }
}

// The run of run_with_jobs in this process, observed in stream order: for every image its
// place, its candidates' energies as the ranking gets them, and its result.
struct observed_run {
    bool ok;
    std::string error;
    std::vector<std::string> images;
};

observed_run observe(const sample_set& set, int32_t characters, const std::vector<unsigned char>& stream,
                     int threads)
{
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    r.seed_mode = SEED_ONCE;
    r.seed_value = 7;
    r.print_run_lines = false;
    observed_run seen;
    std::string energies;
    r.after_match = [&energies](recogniser& run) {
        energies.assign(reinterpret_cast<const char*>(run.block_energy),
                        sizeof run.block_energy[0] * static_cast<size_t>(run.block_count));
    };
    r.after_rank = [&seen, &energies](recogniser& run) {
        seen.images.push_back(std::to_string(run.image_number) + " " + std::to_string(run.stream_index) + " " +
                              std::to_string(run.input_count) + " " + char_table[run.min_char[0]] +
                              char_table[run.min_char[1]] + char_table[run.min_char[2]] + " " + energies);
    };
    seen.ok = run_with_jobs(r, threads, nullptr, set, characters, stream, BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE, 4);
    seen.error = r.error;
    return seen;
}

// The threads in this process: every image reaches the observers in stream order with the
// energies and the result of the run on one thread, and a failing image ends the run with its
// line after the same images.
TEST(Jobs, ThreadsHandTheObserversWhatOneThreadDoes)
{
    const demo_files files;
    sample_set demo;
    std::string error;
    ASSERT_TRUE(read_sample_set(files.samples.c_str(), demo, error)) << error;
    const bytes images = read_file(files.images);
    const std::vector<unsigned char> stream(images.begin(), images.end());
    const observed_run one = observe(demo, MAX_CHAR, stream, 1);
    ASSERT_TRUE(one.ok) << one.error;
    ASSERT_EQ(one.images.size(), 26u);
    EXPECT_EQ(one.images[5].substr(0, 4), "5 6 ");
    for (int threads : {2, 5}) {
        const observed_run many = observe(demo, MAX_CHAR, stream, threads);
        EXPECT_TRUE(many.ok) << threads << ": " << many.error;
        EXPECT_TRUE(many.images == one.images) << threads << " threads";
    }

    // The sample set and stream of FatalErrorEndsTheRunWhereOneThreadWould.
    const sample_set three = sample_set_of_bytes(sample_record({{100, 100}, {121, 100}, {142, 100}}));
    const bytes demo_four = images.substr(0, 4 * BATCH_IMAGE_BYTES);
    const bytes failing = concat({demo_four, square_image(15, 60, 1), demo_four});
    const std::vector<unsigned char> failing_stream(failing.begin(), failing.end());
    const observed_run alone = observe(three, 3, failing_stream, 1);
    EXPECT_FALSE(alone.ok);
    EXPECT_EQ(alone.error, "divide by 0 : count1 in check_energy_topology\n");
    EXPECT_EQ(alone.images.size(), 4u);
    for (int threads : {2, 3, 5}) {
        const observed_run many = observe(three, 3, failing_stream, threads);
        EXPECT_FALSE(many.ok) << threads;
        EXPECT_EQ(many.error, alone.error) << threads;
        EXPECT_TRUE(many.images == alone.images) << threads << " threads";
    }
}

}  // namespace
