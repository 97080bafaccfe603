// The programs as a user runs them, on the files they read through the shared readers:
// glyphon-batch's labels file goes through the one labels parser with the lines glyphon-batch
// has always printed (and a FIFO is refused, not waited on), and every program that reads
// sample files says on standard error, after its name, when the file's whole blocks end at an
// unsound record (sample_set_warning's line), and nothing for a sound file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "recognition/sample_file.h"
#include "scratch.h"

namespace {

struct program_run {
    int status;
    std::string out;
    std::string err;
};

// The command with a bound: a program that waits on a FIFO is ended after 20 s (status 124).
program_run run(const std::string& command, const scratch_folder& scratch)
{
    const int status = std::system(("timeout 20 " + command + " >" + scratch.path("stdout") + " 2>" +
                                    scratch.path("stderr") + " </dev/null")
                                       .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(scratch.path("stdout")),
            read_file(scratch.path("stderr"))};
}

const std::string SOURCE = GLYPHON_SOURCE_DIR;

// Every kind of labels file against glyphon-batch's answer: the bad line quoted to 20 bytes
// and cut at a NUL, line ends of both kinds, and every file that cannot be read whole told as
// "cannot open file", as the sample file and the stream are. A long path is named whole.
TEST(BatchLabels, ReadByTheOneParserWithGlyphonBatchsLines)
{
    const scratch_folder scratch;
    ASSERT_TRUE(write_file(scratch.path("one.img"), read_file(SOURCE + "/input/numeng.1").substr(0, 1800)));
    const std::string long_name(150, 'x');
    const std::string bad_line = "\", not one character of 0-9, A-Z, a-z\n";
    const struct {
        std::string name;
        bytes text;        // written unless the case makes its own file
        int status;
        std::string out;   // the whole of standard output on failure; its last line otherwise
    } cases[] = {
        {"bad", "ab\n", 255, "bad labels file @/bad: line 1 is \"ab" + bad_line},
        {"long", "0\n1\n\nabcdefghijklmnopqrstuvwxyz", 255,
         "bad labels file @/long: line 4 is \"abcdefghijklmnopqrst" + bad_line},
        {"nul", bytes("0\na\0b\n", 6), 255, "bad labels file @/nul: line 2 is \"a" + bad_line},
        {long_name, "xy\n", 255, "bad labels file @/" + long_name + ": line 1 is \"xy" + bad_line},
        {"crlf", "G\r\n", 0, "skipped: 0 images\n"},
        {"no-line-break", "G", 0, "skipped: 0 images\n"},
        {"folder", "", 255, "cannot open file @/folder\n"},
        {"dangling", "", 255, "cannot open file @/dangling\n"},
        {"absent", "", 255, "cannot open file @/absent\n"},
        {"fifo", "", 255, "cannot open file @/fifo\n"}};
    std::filesystem::create_directory(scratch.path("folder"));
    ASSERT_EQ(symlink("nowhere", scratch.path("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(scratch.path("fifo").c_str(), 0600), 0);
    for (const auto& c : cases) {
        if (!c.text.empty()) {
            ASSERT_TRUE(write_file(scratch.path(c.name), c.text));
        }
        const program_run r = run(std::string(GLYPHON_BATCH) + " --seed 7 --samples " + SOURCE +
                                      "/data/numeng.pos --images " + scratch.path("one.img") +
                                      " --labels " + scratch.path(c.name),
                                  scratch);
        std::string want = c.out;
        for (size_t at; (at = want.find('@')) != std::string::npos;)
            want.replace(at, 1, scratch.dir);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out;
        if (c.status == 0) {
            EXPECT_TRUE(r.out.find("accuracy: 1 images") != std::string::npos) << c.name << ": " << r.out;
            EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), want.size())), want) << c.name;
        } else {
            EXPECT_EQ(r.out, want) << c.name;
        }
    }
}

// The cut file (the first 700000 bytes of numeng-all.pos: its whole blocks end at a
// record cut short) is read by each program with the warning on standard error, after the
// program's name; the whole file gives none.
TEST(SampleFileWarning, EveryProgramThatReadsSampleFilesSaysSo)
{
    const scratch_folder scratch;
    const bytes all = read_file(SOURCE + "/data/numeng-all.pos");
    ASSERT_GT(all.size(), 700000u);
    ASSERT_TRUE(write_file(scratch.path("cut.pos"), all.substr(0, 700000)));
    ASSERT_TRUE(write_file(scratch.path("one.img"), read_file(SOURCE + "/input/numeng.1").substr(0, 1800)));
    sample_set cut;
    std::string error;
    ASSERT_TRUE(read_sample_set(scratch.path("cut.pos").c_str(), cut, error)) << error;
    const std::string warning = sample_set_warning(cut);
    ASSERT_NE(warning.find("the whole blocks end before it: 11 whole blocks read\n"), std::string::npos)
        << warning;

    const struct {
        const char* name;
        std::string command;   // SAMPLES stands for the sample file
    } programs[] = {
        {"glyphon-samples", std::string(GLYPHON_SAMPLES) + " --show SAMPLES --sheet " + scratch.path("s.png")},
        {"glyphon-batch", std::string(GLYPHON_BATCH) + " --seed 7 --samples SAMPLES --images " +
                              scratch.path("one.img")}};
    for (const auto& p : programs) {
        for (const std::string& file : {scratch.path("cut.pos"), SOURCE + "/data/numeng-all.pos"}) {
            std::string command = p.command;
            command.replace(command.find("SAMPLES"), 7, file);
            const program_run r = run(command, scratch);
            EXPECT_EQ(r.status, 0) << p.name << " " << file << ": " << r.out;
            const bool is_cut = file == scratch.path("cut.pos");
            EXPECT_EQ(r.err, is_cut ? std::string(p.name) + ": " + warning : "") << p.name << " " << file;
            EXPECT_EQ(r.out.find("warning"), std::string::npos) << p.name << ": " << r.out;
        }
    }
    // The sheet of the cut file shows the records before the cut one.
    EXPECT_TRUE(std::filesystem::exists(scratch.path("s.png")));
}

}  // namespace
