// glyphon-pad's files: whole or not at all, one reason for a file it cannot use, drawings that
// read back as written, and the personal sample set made from them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "pad/pad.h"
#include "pad/reading.h"
#include "pad/teach.h"
#include "pad/text_fit.h"
#include "recognition/limits.h"
#include "recognition/state.h"
#include "pad_support.h"
#include "scratch.h"

namespace {

// The sample set of `blocks` blocks: record c of block b is a short bar of c + b + 1 points.
record_set bars(int blocks)
{
    record_set set;
    for (int b = 0; b < blocks; ++b)
        for (int c = 0; c < 62; ++c) {
            sample_record r;
            for (int k = 0; k <= c + b; ++k)
                r.push_back({100 + k, 50 + c});
            set.records.push_back(r);
        }
    return set;
}

// A two-stroke drawing in pad pixels: a bar and a dot under it.
trajectory drawing(int shift)
{
    return {{{100.0 + shift, 50}, {110.0 + shift, 150}, {120.0 + shift, 250}},
            {{115.0 + shift, 300}}};
}

bool same_records(const std::vector<sample_record>& a, const std::vector<sample_record>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const sample_record& r, const sample_record& q) {
                          return std::equal(r.begin(), r.end(), q.begin(), q.end(),
                                            [](const grid_point& p, const grid_point& o) {
                                                return p.x == o.x && p.y == o.y;
                                            });
                      });
}

// The names in a folder.
std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t mode_of(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(PadFiles, ReplaceIsWholeKeepsTheModeAndFollowsLinks)
{
    scratch_folder scratch;
    const std::string path = scratch.path("strokes.uji");
    std::string error;
    // A new file: the mode that open() gives under the umask.
    const mode_t mask = umask(027);
    ASSERT_TRUE(replace_file(path, "new\n", error)) << error;
    umask(mask);
    EXPECT_EQ(read_file(path), "new\n");
    EXPECT_EQ(mode_of(path), 0640u);
    EXPECT_EQ(names_in(scratch.dir), std::set<std::string>{"strokes.uji"});
    // An old file keeps its mode, whatever it is.
    for (const mode_t mode : {0600u, 0644u, 0664u, 0400u}) {
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(replace_file(path, "mode " + std::to_string(mode), error)) << error;
        EXPECT_EQ(mode_of(path), mode);
        EXPECT_EQ(read_file(path), "mode " + std::to_string(mode));
    }
    // Through a chain of links, absolute and relative, into another folder: the file at the end
    // is replaced and the links stay links.
    const std::string elsewhere = scratch.path("elsewhere");
    ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
    const std::string target = elsewhere + "/mine.uji";
    ASSERT_TRUE(write_file(target, "old"));
    ASSERT_EQ(chmod(target.c_str(), 0660), 0);
    ASSERT_EQ(symlink("elsewhere/mine.uji", scratch.path("middle").c_str()), 0);
    const std::string link = scratch.path("linked.uji");
    ASSERT_EQ(symlink(scratch.path("middle").c_str(), link.c_str()), 0);
    ASSERT_TRUE(replace_file(link, "through the links", error)) << error;
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(scratch.path("middle").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(target), "through the links");
    EXPECT_EQ(mode_of(target), 0660u);
    EXPECT_EQ(names_in(elsewhere), std::set<std::string>{"mine.uji"});
    // A folder that is not there: nothing written, one line naming the file.
    EXPECT_FALSE(replace_file(scratch.path("missing/strokes.uji"), "x", error));
    EXPECT_NE(error.find("missing/strokes.uji"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(PadFiles, OnlyANameWithNothingBehindItIsMissing)
{
    scratch_folder scratch;
    ASSERT_EQ(chmod(scratch.dir.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(scratch.path("whole"), "drawings"));
    ASSERT_EQ(symlink(scratch.path("gone").c_str(), scratch.path("dangling").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(scratch.path("folder")));
    const struct {
        const char* name;
        file_read want;
        const char* said;   // in the reason
    } cases[] = {
        {"whole", file_read::whole, ""},
        {"none", file_read::missing, ""},
        {"dangling", file_read::unreadable, "symbolic link"},
        {"folder", file_read::unreadable, "not a plain file"},
        {"folder/none", file_read::missing, ""},
        {"whole/none", file_read::unreadable, "Not a directory"},
    };
    for (const auto& c : cases) {
        std::string bytes, error;
        EXPECT_EQ(read_whole_file(scratch.path(c.name), bytes, error), c.want) << c.name;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.name << ": " << error;
        if (c.want == file_read::unreadable) {
            EXPECT_NE(error.find(scratch.path(c.name)), std::string::npos) << error;
        }
    }
    std::string bytes, error;
    EXPECT_EQ(read_whole_file(scratch.path("whole"), bytes, error), file_read::whole);
    EXPECT_EQ(bytes, "drawings");
    teach_drawings drawings;
    EXPECT_FALSE(load_drawings(scratch.path("dangling"), drawings, error));
    EXPECT_NE(error.find("dangling"), std::string::npos) << error;
    // A file its reader may not open: unreadable, and load_drawings says so rather than
    // reading it as no drawings.
    const std::string locked = scratch.path("locked.uji");
    ASSERT_TRUE(write_file(locked, ".SEGMENT CHARACTER 0 ? \"L\"\n.PEN_DOWN\n 1 2\n.PEN_UP\n"));
    ASSERT_EQ(chown(locked.c_str(), 0, 0), geteuid() == 0 ? 0 : -1);
    ASSERT_EQ(chmod(locked.c_str(), 0600), 0);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    }
    ASSERT_EQ(chmod(scratch.dir.c_str(), 0777), 0);   // the folder is not what stops the reader
    const std::string as_nobody = as_unprivileged([&]() -> std::string {
                  std::string got, why;
                  if (read_whole_file(locked, got, why) != file_read::unreadable)
                      return "read_whole_file";
                  if (why.find("Permission denied") == std::string::npos)
                      return "the reason";
                  teach_drawings drawings;
                  if (load_drawings(locked, drawings, why))
                      return "load_drawings";
                  if (replace_file(locked, "nothing", why) ||
                      why.find("not written over") == std::string::npos)
                      return "replace_file";
                  return "";
              });
    if (as_nobody == NO_NOBODY)
        GTEST_SKIP() << "root, but cannot run as nobody to try a file it may not read";
    EXPECT_EQ(as_nobody, "");
    ASSERT_EQ(chmod(locked.c_str(), 0600), 0);   // readable again, to see it unchanged
    EXPECT_EQ(read_file(locked), ".SEGMENT CHARACTER 0 ? \"L\"\n.PEN_DOWN\n 1 2\n.PEN_UP\n");
}

TEST(PadFiles, AFullDiskLeavesTheOldFileWhole)
{
    scratch_folder scratch;
    const std::string folder = scratch.path("disk");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    small_disk disk(folder, 64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why;
    const std::string path = folder + "/strokes.uji";
    std::string error;
    ASSERT_TRUE(replace_file(path, "the old drawings\n", error)) << error;
    ASSERT_TRUE(disk.fill("filler"));
    EXPECT_FALSE(replace_file(path, std::string(20000, 'd'), error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(read_file(path), "the old drawings\n");
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"filler", "strokes.uji"}));
}

TEST(PadFiles, OneLockPerFolder)
{
    scratch_folder scratch;
    std::string error;
    {
        folder_lock first;
        ASSERT_TRUE(first.take(scratch.dir, error)) << error;
        // A second pad, in this process or another, is told who has it.
        folder_lock second;
        EXPECT_FALSE(second.take(scratch.dir, error));
        EXPECT_EQ(error, "another glyphon-pad (process " + std::to_string(getpid()) +
                             ") is using " + scratch.dir);
        EXPECT_FALSE(second.held());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            folder_lock other;
            std::string why;
            _exit(other.take(scratch.dir, why) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took it";
    }
    // Gone with its holder.
    folder_lock again;
    EXPECT_TRUE(again.take(scratch.dir, error)) << error;
    // No folder to lock: one line.
    folder_lock none;
    EXPECT_FALSE(none.take(scratch.path("missing"), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(PadFiles, SettingsReadBackAndBadLinesAreNamed)
{
    pad_settings written;
    written.pause = 0.5;
    written.samples = "mine-and-shipped";
    pad_settings read;
    std::string error;
    ASSERT_TRUE(parse_settings(settings_text(written), read, error)) << error;
    EXPECT_EQ(read.pause, 0.5);
    EXPECT_EQ(read.samples, "mine-and-shipped");
    const struct {
        const char* text;
        const char* said;
    } bad[] = {
        {"pause -1\n", "line 1"},
        {"pause 11\n", "line 1"},
        {"pause nan\n", "line 1"},
        {"pause 1x\n", "line 1"},
        {"samples mine\nsamples all\n", "line 2"},
    };
    for (const auto& b : bad) {
        pad_settings kept = written;
        EXPECT_FALSE(parse_settings(b.text, kept, error)) << b.text;
        EXPECT_NE(error.find(b.said), std::string::npos) << b.text << ": " << error;
        EXPECT_EQ(kept.samples, written.samples);
        EXPECT_EQ(kept.pause, written.pause);
    }
}

TEST(PadFiles, SampleFilesOfWholeBlocksAreTakenOthersGetOneReason)
{
    scratch_folder scratch;
    const std::string good = scratch.path("good.pos");
    std::string error;
    ASSERT_TRUE(replace_sample_file(good, bars(2), error)) << error;
    const bytes whole = read_file(good);
    auto patched = [&](size_t at, uint32_t value) {
        bytes b = whole;
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
        return b;
    };
    const size_t first_point = 4;   // record 0: a count of 1, then row and column
    size_t sixty_one = 0;           // bytes of records 0 .. 60
    for (int c = 0; c < 61; ++c)
        sixty_one += 4 + 8 * (c + 1);
    struct bad_case {
        const char* what;
        bytes content;
    };
    const bad_case cases[] = {
        {"empty", ""},
        {"text", "not a sample file\n"},
        {"61 records", whole.substr(0, sixty_one)},
        {"cut inside a record of the first block", whole.substr(0, 30)},
        {"count above 1800", patched(0, 1801)},
        {"negative count", patched(0, 0xFFFFFFFF)},
        {"row 300", patched(first_point, 300)},
        {"column -1", patched(first_point + 4, 0xFFFFFFFF)},
    };
    for (const bad_case& c : cases) {
        const std::string path = scratch.path("bad.pos");
        ASSERT_TRUE(write_file(path, c.content));
        record_set set;
        EXPECT_FALSE(load_sample_set(path, set, error)) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
    record_set set;
    EXPECT_FALSE(load_sample_set(scratch.path("none.pos"), set, error));
    EXPECT_FALSE(load_sample_set(scratch.dir, set, error));
    ASSERT_TRUE(load_sample_set(good, set, error)) << error;
    EXPECT_EQ(set.blocks(), 2);
    EXPECT_TRUE(same_records(set.records, bars(2).records));
    // Records after the last whole block, whole or cut short, are left out; so is a block
    // with a point off the grid, and every block after it.
    const struct {
        const char* what;
        bytes content;
        int blocks;
    } tails[] = {
        {"a whole record more", whole + whole.substr(0, 12), 2},
        {"a record cut short", whole + whole.substr(0, 40), 2},
        {"a third block off the grid", whole + patched(first_point, 300), 2},
        {"a second block off the grid", whole.substr(0, whole.size() / 2) + patched(first_point, 300), 1},
    };
    for (const auto& t : tails) {
        ASSERT_TRUE(write_file(good, t.content));
        ASSERT_TRUE(load_sample_set(good, set, error)) << t.what << ": " << error;
        EXPECT_EQ(set.blocks(), t.blocks) << t.what;
    }
}

TEST(PadFiles, DrawingsReadBackAsWrittenInRoundOrder)
{
    scratch_folder scratch;
    teach_drawings drawings;
    drawings.drawing[char_index('L')] = {drawing(0), drawing(5)};
    drawings.drawing[char_index('0')] = {drawing(9)};
    const std::string path = scratch.path("strokes.uji");
    std::string error;
    ASSERT_TRUE(replace_file(path, drawings_text(drawings), error)) << error;
    // The data tools' reader sees the first drawings first: '0', 'L', then the second 'L'.
    const parse_result<std::vector<uji_sample>> parsed = read_uji_file(path);
    ASSERT_TRUE(parsed.ok());
    const std::vector<uji_sample>& read = parsed.value;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].label, '0');
    EXPECT_EQ(read[1].label, 'L');
    EXPECT_EQ(read[2].label, 'L');
    EXPECT_EQ(read[2].index, 1);
    teach_drawings back;
    ASSERT_TRUE(load_drawings(path, back, error)) << error;
    for (int c = 0; c < 62; ++c) {
        ASSERT_EQ(back.drawing[c].size(), drawings.drawing[c].size()) << c;
        for (size_t k = 0; k < back.drawing[c].size(); ++k)
            for (size_t s = 0; s < back.drawing[c][k].size(); ++s)
                for (size_t p = 0; p < back.drawing[c][k][s].size(); ++p) {
                    EXPECT_EQ(back.drawing[c][k][s][p].h, drawings.drawing[c][k][s][p].h);
                    EXPECT_EQ(back.drawing[c][k][s][p].v, drawings.drawing[c][k][s][p].v);
                }
    }
    // A missing file is no drawings; a file that does not parse is refused with its name.
    EXPECT_TRUE(load_drawings(scratch.path("none.uji"), back, error));
    ASSERT_TRUE(write_file(path, ".SEGMENT CHARACTER 0 ? \"L\"\n.PEN_DOWN\n 1 2 3\n"));
    EXPECT_FALSE(load_drawings(path, back, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    ASSERT_TRUE(write_file(path, ".SEGMENT CHARACTER 0 ? \"#\"\n"));
    EXPECT_FALSE(load_drawings(path, back, error));
}

TEST(PadFiles, PersonalSamplesOneBlockPerRoundShippedWhereNotTaught)
{
    teach_drawings drawings;
    drawings.drawing[char_index('L')] = {drawing(0), drawing(40)};
    drawings.drawing[char_index('7')] = {drawing(0)};
    const record_set shipped = bars(1);
    const record_set mine = personal_samples(drawings, shipped);
    ASSERT_EQ(mine.blocks(), 2);
    const int L = char_index('L'), seven = char_index('7');
    // The count: SAMPLE_FACTOR times the median input count of the character's drawings, at
    // least one point per stroke.
    const uint32_t n0 = input_point_count(drawing(0)), n1 = input_point_count(drawing(40));
    ASSERT_GT(n0, 0u);
    sample_record want;
    sample_from_trajectory(drawing(40), static_cast<int>(std::lround(SAMPLE_FACTOR * (n0 + n1) / 2.0)),
                           SAMPLE_SIZE, SAMPLE_MAX_GAP, want);
    EXPECT_TRUE(same_records({mine.records[62 + L]}, {want}));
    for (int c = 0; c < 62; ++c)
        if (c != L && c != seven) {
            EXPECT_EQ(mine.records[c].size(), shipped.records[c].size()) << c;
        }
    // '7' has no second drawing: the shipped sample stands in for it in the second block.
    EXPECT_EQ(mine.records[62 + seven].size(), shipped.records[seven].size());
    EXPECT_NE(mine.records[seven].size(), shipped.records[seven].size());
    EXPECT_EQ(medians_text(drawings).substr(0, 2), "7 ");
}

}  // namespace

namespace {

TEST(PadReading, CountingPointsBetweenReadingsLeavesTheReadingsInput)
{
    // Teaching counts a drawing's input points between two readings, on a recogniser of its
    // own: the count is the reading's, and the next reading of the same drawing (on any number
    // of threads) finds what the first found.
    scratch_folder scratch;
    const std::string samples = scratch.path("bars.pos");
    std::string error;
    ASSERT_TRUE(replace_sample_file(samples, bars(1), error)) << error;
    record_set set;
    ASSERT_TRUE(load_sample_set(samples, set, error)) << error;
    const reading_result first = read_drawing(drawing(0), set, 1, 1);
    ASSERT_TRUE(first.read);
    EXPECT_GT(input_point_count(drawing(40)), 0u);
    EXPECT_EQ(input_point_count(drawing(0)), first.input.size());
    for (int threads : {1, 3}) {
        const reading_result again = read_drawing(drawing(0), set, 1, 1, threads);
        ASSERT_TRUE(again.read) << threads;
        EXPECT_EQ(std::string(again.best, 3), std::string(first.best, 3)) << threads;
        EXPECT_EQ(again.rank_sum[0], first.rank_sum[0]) << threads;
        EXPECT_EQ(again.input.size(), first.input.size()) << threads;
        EXPECT_EQ(again.bent.size(), first.bent.size()) << threads;
    }
    // The sample file cut (or gone) after loading changes nothing: the pad reads its copy.
    ASSERT_TRUE(write_file(samples, read_file(samples).substr(0, 100)));
    const reading_result cut = read_drawing(drawing(0), set, 1, 1);
    EXPECT_EQ(std::string(cut.best, 3), std::string(first.best, 3));
    EXPECT_EQ(cut.rank_sum[0], first.rank_sum[0]);
}

}  // namespace

namespace {

TEST(PadFiles, SettingsKeepTheKeysOfAnotherVersion)
{
    const std::string text = "pause 2\nzoom 150\nsamples mine\ntheme dark and light\n";
    pad_settings read;
    std::string error;
    ASSERT_TRUE(parse_settings(text, read, error)) << error;
    EXPECT_EQ(read.pause, 2);
    EXPECT_EQ(read.samples, "mine");
    read.pause = 0.5;
    const std::string written = settings_text(read);
    EXPECT_EQ(written, "pause 0.5\nsamples mine\nzoom 150\ntheme dark and light\n");
    // Read again and written again: the same lines, none twice.
    pad_settings again;
    ASSERT_TRUE(parse_settings(written, again, error)) << error;
    EXPECT_EQ(settings_text(again), written);
}

TEST(PadFiles, AFifoIsRefusedWithoutWaitingForAWriter)
{
    scratch_folder scratch;
    const std::string fifo = scratch.path("strokes.uji");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << strerror(errno);
    std::promise<std::pair<file_read, std::string>> answer;
    std::future<std::pair<file_read, std::string>> said = answer.get_future();
    std::thread reader([&] {
        std::string bytes, error;
        const file_read got = read_whole_file(fifo, bytes, error);
        answer.set_value({got, error});
    });
    const bool came = said.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!came) {
        // Let the read go, so that the test ends and says what went wrong.
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd >= 0)
            close(fd);
    }
    reader.join();
    ASSERT_TRUE(came) << "reading a FIFO waited for a writer";
    const auto [got, error] = said.get();
    EXPECT_EQ(got, file_read::unreadable);
    EXPECT_NE(error.find("not a plain file"), std::string::npos) << error;
    // Nor is it written over.
    std::string why;
    EXPECT_FALSE(replace_file(fifo, "x", why));
    // The pad opening the folder with the FIFO as its trajectory file: at once, with one problem
    // about it, and nothing written there.
    std::promise<pad_news> opened;
    std::future<pad_news> news = opened.get_future();
    pad_model model;
    std::thread opener([&] {
        pad_settings settings;
        opened.set_value(model.open_folder(scratch.dir, settings));
    });
    const bool answered = news.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!answered) {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd >= 0)
            close(fd);
    }
    opener.join();
    ASSERT_TRUE(answered) << "opening a folder whose strokes.uji is a FIFO waited for a writer";
    const pad_news told = news.get();
    ASSERT_FALSE(told.problems.empty());
    EXPECT_NE(told.problems[0].find("strokes.uji"), std::string::npos) << told.problems[0];
    EXPECT_FALSE(model.writable());
    struct stat info;
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(PadText, EveryLineFitsItsWidthAndNothingIsLostWhereThereIsRoom)
{
    // A font of 7 pixels a character.
    const text_measure measure = [](const std::string& s) { return 7.0 * static_cast<double>(s.size()); };
    const struct {
        const char* text;
        double width;
        size_t lines;
        std::vector<std::string> want;
    } cases[] = {
        {"short", 100, 1, {"short"}},
        {"blue: the sample of 7, bent onto them", 140, 2, {"blue: the sample of", "7, bent onto them"}},
        {"blue: the sample of 7, bent onto them", 119, 3, {"blue: the sample", "of 7, bent onto", "them"}},
        {"blue: the sample of 7, bent onto them", 140, 1, {"blue: the sample..."}},
        {"Stopped: your drawings so far are in /a/very/long/folder/samples.pos; reading", 280, 2,
         {"Stopped: your drawings so far are in", "/a/very/long/folder/samples.pos; reading"}},
        {"Stopped: your drawings so far are in /a/very/long/folder/samples.pos; reading", 280, 1,
         {"Stopped: your drawings so far are in..."}},
        {"one\ntwo", 100, 2, {"one", "two"}},
        {"averyveryverylongword here", 70, 3, {"averyve...", "here"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> got = fit_lines(c.text, c.width, c.lines, measure);
        EXPECT_LE(got.size(), c.lines) << c.text;
        for (const std::string& line : got)
            EXPECT_LE(measure(line), c.width) << c.text << ": " << line;
        EXPECT_EQ(got, c.want) << c.text;
    }
}

// The writer's rounds as own blocks: round k's block, then the same drawings in each of the
// shipped variants with the record's own point count, round after round, the same every time;
// only what the writer drew is theirs; at most `room` blocks, the newest rounds whole.
TEST(PadFiles, OwnRoundsAreEachRoundsBlockThenItsVariantsTheNewestThatFit)
{
    const parse_result<std::vector<drawing_variant>> shipped_variants = parse_variant_list(SHIPPED_VARIANTS);
    ASSERT_TRUE(shipped_variants.ok()) << shipped_variants.error->message;
    const std::vector<drawing_variant>& variants = round_variants();
    ASSERT_EQ(variants.size(), shipped_variants.value.size());
    const int per_round = 1 + static_cast<int>(variants.size());

    teach_drawings drawings;
    const int seven = char_index('7'), ell = char_index('L');
    drawings.drawing[seven] = {drawing(0), drawing(30), drawing(60)};
    drawings.drawing[ell] = {drawing(10)};
    const record_set mine = personal_samples(drawings, bars(1));
    // The point count of a character's samples: SAMPLE_FACTOR times the median input count of
    // its drawings (an odd number of them here).
    auto count_of = [&](int c) {
        std::vector<uint32_t> counts;
        for (const trajectory& t : drawings.drawing[c])
            counts.push_back(input_point_count(t));
        std::sort(counts.begin(), counts.end());
        return static_cast<int>(std::lround(SAMPLE_FACTOR * counts[counts.size() / 2]));
    };

    const own_rounds own = own_blocks(drawings, MAX_BLOCK);
    ASSERT_EQ(own.rounds, 3);
    ASSERT_EQ(own.rounds_read, 3);
    ASSERT_EQ(own.blocks_per_round, per_round);
    ASSERT_EQ(own.set.blocks(), 3 * per_round);
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < per_round; ++v)
            for (int c = 0; c < 62; ++c) {
                SCOPED_TRACE("round " + std::to_string(k) + " variant " + std::to_string(v) + " " + char_table[c]);
                const sample_record& got = own.set.records[62 * (k * per_round + v) + c];
                const bool drawn = c == seven || (c == ell && k == 0);
                ASSERT_EQ(!got.empty(), drawn);
                if (!drawn)
                    continue;
                // The round's block is the personal samples' record; a variant's block is the
                // drawing in that variant, resampled with the same count, and differs from it.
                sample_record want = mine.records[62 * k + c];
                if (v > 0) {
                    ASSERT_TRUE(variant_sample(drawings.drawing[c][k], variants[v - 1], count_of(c), want));
                    EXPECT_FALSE(same_records({got}, {mine.records[62 * k + c]}));
                }
                EXPECT_TRUE(same_records({got}, {want}));
            }
    EXPECT_EQ(sample_file_bytes(own_blocks(drawings, MAX_BLOCK).set.records), sample_file_bytes(own.set.records))
        << "the same drawings make the same blocks";

    // Too little room: the newest rounds that fit whole, the oldest left out.
    struct room_case {
        int room, rounds_read;
    } rooms[] = {{3 * per_round, 3}, {3 * per_round - 1, 2}, {per_round, 1}, {per_round - 1, 0}, {0, 0}};
    for (const room_case& r : rooms) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        const own_rounds fit = own_blocks(drawings, r.room);
        EXPECT_EQ(fit.rounds, 3);
        ASSERT_EQ(fit.rounds_read, r.rounds_read);
        ASSERT_EQ(fit.set.blocks(), r.rounds_read * per_round);
        const std::vector<sample_record> newest(own.set.records.end() - fit.set.records.size(), own.set.records.end());
        EXPECT_TRUE(same_records(fit.set.records, newest));
    }
}

}  // namespace
