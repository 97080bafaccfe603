// The pad's model without a window: a Teach round driven as the window drives it (the pointer,
// Enter, PageUp, PageDown, Undo, Stop), the files it writes, and the folder it leaves alone when
// it cannot read a file there, another pad holds it, or the disk is full.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "pad/choice.h"
#include "pad/teach.h"
#include "pad_support.h"
#include "recognition/state.h"
#include "scratch.h"

namespace {

// A sample set of one block: record c is a short bar of c + 1 points.
record_set bars()
{
    record_set set;
    for (int c = 0; c < 62; ++c) {
        sample_record r;
        for (int k = 0; k <= c; ++k)
            r.push_back({100 + k, 50 + c});
        set.records.push_back(r);
    }
    return set;
}

// A two-stroke drawing in pad pixels, told apart by shift.
trajectory drawing(int shift)
{
    return {{{100.0 + shift, 50}, {110.0 + shift, 150}, {120.0 + shift, 250}},
            {{115.0 + shift, 300}}};
}

// Writes the strokes with the pointer as the window forwards it.
void write(pad_model& model, const trajectory& strokes)
{
    for (const pen_stroke& s : strokes) {
        model.pen_down(s.front());
        for (size_t k = 1; k < s.size(); ++k)
            model.pen_move(s[k]);
        model.pen_up(s.back());
    }
}

bool same(const trajectory& a, const trajectory& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t s = 0; s < a.size(); ++s) {
        if (a[s].size() != b[s].size())
            return false;
        for (size_t p = 0; p < a[s].size(); ++p)
            if (a[s][p].h != b[s][p].h || a[s][p].v != b[s][p].v)
                return false;
    }
    return true;
}

struct opened {
    pad_model model;
    pad_settings settings;
    pad_news news;
    opened(const std::string& folder)
    {
        model.set_shipped(bars());
        news = model.open_folder(folder, settings);
    }
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

TEST(PadTeach, ARoundAsTheWindowDrivesIt)
{
    scratch_folder scratch;
    opened pad(scratch.dir);
    ASSERT_TRUE(pad.news.problems.empty()) << joined(pad.news.problems);
    pad_model& model = pad.model;
    ASSERT_TRUE(model.writable());
    EXPECT_TRUE(model.pause_ends_character());
    model.begin("LO7", 1);
    ASSERT_TRUE(model.teaching());
    EXPECT_FALSE(model.pause_ends_character()) << "a pause never ends a character in Teach";
    EXPECT_EQ(model.asked(), '7');   // char_table order
    model.stop();
    model.begin("LO", 1);

    // L: two strokes, one taken back and written again.
    EXPECT_EQ(model.asked(), 'L');
    write(model, {drawing(0)[0]});
    write(model, {{{10, 10}, {20, 20}}});
    EXPECT_TRUE(model.undo().clear_result);
    write(model, {drawing(0)[1]});
    EXPECT_TRUE(same(model.ink(), drawing(0)));
    pad_news news = model.finish();
    EXPECT_EQ(joined(news.printed), "kept L round 1 strokes 2\n");
    EXPECT_EQ(news.status, "Kept L. Write O, then Enter or Keep; PageDown skips it.");
    EXPECT_EQ(model.asked(), 'O');
    EXPECT_TRUE(model.ink().empty());

    // PageUp: the kept L shows (grey); Undo leaves it and says so; PageDown goes on.
    news = model.previous();
    EXPECT_EQ(model.asked(), 'L');
    EXPECT_TRUE(model.showing_kept());
    EXPECT_TRUE(same(model.ink(), drawing(0)));
    EXPECT_NE(news.status.find("L is kept"), std::string::npos) << news.status;
    news = model.undo();
    EXPECT_TRUE(same(model.ink(), drawing(0)));
    EXPECT_NE(news.status.find("Undo takes back the strokes you write"), std::string::npos);
    news = model.next();
    EXPECT_EQ(model.asked(), 'O');
    EXPECT_NE(news.status.find("Write O"), std::string::npos) << news.status;

    // O: kept on Enter, and the round ends.
    write(model, {drawing(30)[0]});
    write(model, {drawing(30)[1]});
    news = model.finish();
    EXPECT_EQ(joined(news.printed), "kept O round 1 strokes 2\nround 1 written: " +
                                        model.path(SAMPLES_NAME) + " 1 blocks\n");
    EXPECT_TRUE(news.teaching_ended && news.whole_round && news.samples_changed);
    EXPECT_FALSE(model.teaching());
    EXPECT_EQ(model.mine().blocks(), 1);

    // The files: every drawing, the samples made from them.
    teach_drawings back;
    std::string error;
    ASSERT_TRUE(load_drawings(model.path(STROKES_NAME), back, error)) << error;
    EXPECT_TRUE(same(back.drawing[char_index('L')].at(0), drawing(0)));
    EXPECT_TRUE(same(back.drawing[char_index('O')].at(0), drawing(30)));
    record_set mine;
    ASSERT_TRUE(load_sample_set(model.path(SAMPLES_NAME), mine, error)) << error;
    EXPECT_EQ(sample_file_bytes(mine.records),
              sample_file_bytes(personal_samples(back, bars()).records));
    EXPECT_EQ(read_file(model.path(MEDIANS_NAME)), medians_text(back));

    // Reading with yours and the shipped ones makes the round's variants from the drawings and
    // stores none of them: the folder's files stay as they were, one block a round.
    auto folder_now = [&] {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.dir))
            all += entry.path().filename().string() + "\n" + read_file(entry.path().string()) + "\n";
        return all;
    };
    const std::string folder_before = folder_now();
    const auto both = samples_of_choice(MINE_AND_SHIPPED, bars(), "bars.pos", model.mine(), model.drawings());
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->blocks(), 1 + 1 + static_cast<int>(round_variants().size()));
    reading_request request;
    request.strokes = drawing(0);
    request.samples = both;
    const reading_result read = read_drawing(request);
    EXPECT_NE(read.outcome, reading_outcome::failed) << read.message;
    EXPECT_EQ(folder_now(), folder_before);

    // Outside Teach, Enter reads: once, until the ink changes.
    write(model, drawing(0));
    EXPECT_TRUE(model.finish().read_now);
    EXPECT_FALSE(model.finish().read_now);
    EXPECT_TRUE(model.clear().clear_result);
    EXPECT_TRUE(model.ink().empty());
}

TEST(PadTeach, AStoppedRoundStillMakesSamplesAndGoesOnWhereItStopped)
{
    scratch_folder scratch;
    {
        opened pad(scratch.dir);
        pad.model.begin("ABC", 1);
        write(pad.model, drawing(0));
        pad.model.finish();
        const pad_news news = pad.model.stop();
        EXPECT_TRUE(news.teaching_ended && !news.whole_round && news.samples_changed);
        EXPECT_EQ(joined(news.printed),
                  "stopped round 1: " + pad.model.path(SAMPLES_NAME) + " 1 blocks\n");
        EXPECT_EQ(pad.model.mine().blocks(), 1);
        // Nothing kept since: stopping writes nothing.
        pad.model.begin("ABC", 1);
        EXPECT_FALSE(pad.model.stop().samples_changed);
    }
    // The next pad on the folder reads the drawing and goes on at B.
    opened again(scratch.dir);
    EXPECT_TRUE(again.news.problems.empty()) << joined(again.news.problems);
    EXPECT_EQ(again.model.mine().blocks(), 1);
    again.model.begin("ABC", 1);
    EXPECT_EQ(again.model.asked(), 'B');
    EXPECT_EQ(again.model.round(), 0u);
    // B and C end the round; the next starts at A.
    write(again.model, drawing(1));
    again.model.finish();
    write(again.model, drawing(2));
    const pad_news news = again.model.finish();
    EXPECT_TRUE(news.teaching_ended && news.whole_round && news.samples_changed);
    again.model.begin("ABC", 2);
    EXPECT_EQ(again.model.asked(), 'A');
    EXPECT_EQ(again.model.round(), 1u);
}

TEST(PadTeach, SettingsAreKeptInTheFolder)
{
    scratch_folder scratch;
    {
        opened pad(scratch.dir);
        EXPECT_EQ(pad.settings.pause, 1.0);
        pad_settings mine;
        mine.pause = 2;
        mine.samples = "mine";
        EXPECT_TRUE(pad.model.save_settings(mine).problems.empty());
    }
    opened again(scratch.dir);
    EXPECT_EQ(again.settings.pause, 2.0);
    EXPECT_EQ(again.settings.samples, "mine");
}

// A folder with a trajectory file the pad cannot read, as the cases below make it.
struct unreadable_case {
    const char* what;
    std::function<std::string(const std::string& folder)> make;   // the strokes.uji made
};

// Whatever the pad cannot read stays as it was, and nothing is written in its folder.
std::string check_left_alone(const std::string& folder, const std::string& strokes_before)
{
    opened pad(folder);
    const std::string strokes = pad.model.path(STROKES_NAME);
    if (pad.news.problems.empty() || pad.news.problems[0].find(strokes) == std::string::npos)
        return "no problem named the trajectory file: " + joined(pad.news.problems);
    if (pad.model.writable() || pad.news.status.find("not written over") == std::string::npos)
        return "the folder is still written: " + pad.news.status;
    const pad_news begun = pad.model.begin("L", 1);
    if (pad.model.teaching() || begun.problems.empty())
        return "teaching began";
    // Even a drawing forced through does not reach the disk.
    write(pad.model, drawing(0));
    pad.model.finish();
    pad_settings settings;
    pad.model.save_settings(settings);
    std::string bytes, error;
    const file_read now = read_whole_file(strokes, bytes, error);
    if (now != file_read::unreadable || bytes != strokes_before)
        return "the trajectory file changed";
    for (const char* name : {SAMPLES_NAME, MEDIANS_NAME, SETTINGS_NAME, MIXED_NAME})
        if (read_whole_file(pad.model.path(name), bytes, error) != file_read::missing)
            return std::string(name) + " was written";
    return "";
}

TEST(PadTeach, ATrajectoryFileItCannotReadIsNeverWrittenOver)
{
    const unreadable_case cases[] = {
        {"a dangling symbolic link",
         [](const std::string& folder) {
             return symlink((folder + "/moved-away.uji").c_str(), (folder + "/strokes.uji").c_str()) == 0
                        ? ""
                        : "symlink";
         }},
        {"a folder", [](const std::string& folder) {
             return std::filesystem::create_directory(folder + "/strokes.uji") ? "" : "mkdir";
         }},
    };
    for (const unreadable_case& c : cases) {
        scratch_folder scratch;
        ASSERT_EQ(c.make(scratch.dir), "") << c.what;
        EXPECT_EQ(check_left_alone(scratch.dir, ""), "") << c.what;
        EXPECT_FALSE(std::filesystem::exists(scratch.path("moved-away.uji"))) << c.what;
    }
    // A file the user may not read: the pad runs as nobody on a folder it may write in.
    scratch_folder scratch;
    ASSERT_EQ(chmod(scratch.dir.c_str(), 0777), 0);
    const std::string strokes = scratch.path(STROKES_NAME);
    const std::string kept = ".SEGMENT CHARACTER 0 ? \"L\"\n.PEN_DOWN\n 1 2\n 3 4\n.PEN_UP\n";
    ASSERT_TRUE(write_file(strokes, kept));
    ASSERT_EQ(chmod(strokes.c_str(), geteuid() == 0 ? 0600 : 0), 0);
    const std::string as_nobody = as_unprivileged([&]() { return check_left_alone(scratch.dir, ""); });
    if (as_nobody == NO_NOBODY)
        GTEST_SKIP() << "root, but cannot run as nobody to try a file it may not read";
    EXPECT_EQ(as_nobody, "");
    ASSERT_EQ(chmod(strokes.c_str(), 0600), 0);   // readable again, to see it unchanged
    EXPECT_EQ(read_file(strokes), kept);
}

TEST(PadTeach, ASecondPadOnTheFolderReadsButDoesNotWrite)
{
    scratch_folder scratch;
    opened first(scratch.dir);
    first.model.begin("LO", 1);
    write(first.model, drawing(0));
    first.model.finish();
    const bytes strokes = read_file(first.model.path(STROKES_NAME));

    opened second(scratch.dir);
    ASSERT_EQ(second.news.problems.size(), 1u) << joined(second.news.problems);
    EXPECT_EQ(second.news.problems[0].rfind("another glyphon-pad (process " +
                                            std::to_string(getpid()) + ") is using " + scratch.dir, 0),
              0u) << second.news.problems[0];
    EXPECT_FALSE(second.model.writable());
    EXPECT_NE(second.news.status.find("writes nothing there"), std::string::npos);
    // It reads the drawings kept so far, and teaching is off.
    EXPECT_TRUE(same(second.model.drawings().drawing[char_index('L')].at(0), drawing(0)));
    EXPECT_FALSE(second.model.begin("LO", 1).problems.empty());
    EXPECT_FALSE(second.model.teaching());
    pad_settings settings;
    second.model.save_settings(settings);
    EXPECT_FALSE(std::filesystem::exists(second.model.path(SETTINGS_NAME)));

    // The first goes on and ends its round.
    write(first.model, drawing(30));
    EXPECT_TRUE(first.model.finish().whole_round);
    EXPECT_NE(read_file(first.model.path(STROKES_NAME)), strokes);
}

TEST(PadTeach, AFullDiskIsToldAndTheOldFilesStayWhole)
{
    scratch_folder scratch;
    const std::string folder = scratch.path("disk");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    small_disk disk(folder, 96);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why;
    opened pad(folder);
    pad_model& model = pad.model;
    model.begin("LO", 1);
    write(model, drawing(0));
    model.finish();
    write(model, drawing(30));
    model.finish();   // the round ends: samples.pos and medians.txt written
    ASSERT_EQ(model.mine().blocks(), 1);
    const bytes strokes = read_file(model.path(STROKES_NAME));
    const bytes samples = read_file(model.path(SAMPLES_NAME));
    ASSERT_TRUE(disk.fill("filler"));

    // A second round: the drawing cannot be kept; the pad says so, the drawing stays on it and
    // the round stays at L.
    model.begin("LO", 1);
    trajectory big = drawing(5);
    for (int k = 0; k < 3000; ++k)
        big[0].push_back({100.0 + k % 200, 50.0 + k / 20});
    write(model, big);
    const pad_news news = model.finish();
    ASSERT_EQ(news.problems.size(), 1u);
    EXPECT_NE(news.problems[0].find("No space left on device"), std::string::npos)
        << news.problems[0];
    EXPECT_TRUE(news.printed.empty());
    EXPECT_EQ(model.asked(), 'L');
    EXPECT_TRUE(same(model.ink(), big));
    EXPECT_EQ(read_file(model.path(STROKES_NAME)), strokes);
    EXPECT_EQ(read_file(model.path(SAMPLES_NAME)), samples);
    EXPECT_EQ(model.drawings().drawing[char_index('L')].size(), 1u);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"filler", LOCK_NAME, MEDIANS_NAME, SAMPLES_NAME,
                                            STROKES_NAME}));
}

TEST(PadTeach, ALinkedTrajectoryFileStaysALinkWithItsMode)
{
    scratch_folder scratch;
    const std::string elsewhere = scratch.path("synced");
    ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
    const std::string folder = scratch.path("pad");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string target = elsewhere + "/my-strokes.uji";
    ASSERT_TRUE(write_file(target, ""));
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(symlink("../synced/my-strokes.uji", (folder + "/" + STROKES_NAME).c_str()), 0);
    opened pad(folder);
    ASSERT_TRUE(pad.news.problems.empty()) << joined(pad.news.problems);
    pad.model.begin("L", 1);
    write(pad.model, drawing(0));
    EXPECT_TRUE(pad.model.finish().whole_round);
    struct stat info;
    ASSERT_EQ(lstat(pad.model.path(STROKES_NAME).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    teach_drawings back;
    std::string error;
    ASSERT_TRUE(load_drawings(target, back, error)) << error;
    EXPECT_TRUE(same(back.drawing[char_index('L')].at(0), drawing(0)));
}

}  // namespace
