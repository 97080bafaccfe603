// glyphon-select, the real binary, on energy tables made up for the case: 62 font candidates
// (one per character, the first energies file) and a few more for 'x' (the second), judged on
// four images of 'x', two by UJI writer 1 and two by writer 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "recognition/state.h"
#include "scratch.h"

namespace {

const int X = 59;   // 'x' in char_table

struct extra {
    std::string source;            // the candidate line's source
    std::vector<float> on_image;   // its energy (all nine) on each of the four images
};

struct select_case {
    scratch_folder folder;
    // Writes the candidates, two energies files, labels and writers; the 62 font candidates
    // have energy 5 + c / 100 on every image, except 'x' with 9 (wrong on all four).
    explicit select_case(const std::vector<extra>& extras)
    {
        std::string lines, base, more;
        for (int c = 0; c < MAX_CHAR; ++c)
            lines += std::string(1, char_table[c]) + " font:futural 100\n";
        for (const extra& e : extras)
            lines += "x " + e.source + " 100\n";
        for (int i = 0; i < 4; ++i) {
            const std::string head = "image " + std::to_string(i) + " stream " +
                                     std::to_string(i) + " points 50\n";
            base += head;
            more += head;
            for (int c = 0; c < MAX_CHAR; ++c)
                base += row(c, c == X ? 9.0f : 5.0f + static_cast<float>(c) / 100.0f);
            for (size_t k = 0; k < extras.size(); ++k)
                more += row(static_cast<int>(k), extras[k].on_image[i]);
        }
        write_file(folder.path("candidates.txt"), lines);
        write_file(folder.path("base.energies"), base);
        write_file(folder.path("more.energies"), more);
        write_file(folder.path("labels"), "x\nx\nx\nx\n");
        write_file(folder.path("writers"), "1\n1\n2\n2\n");
    }
    static std::string row(int record, float value)
    {
        std::string out = std::to_string(record) + " " + char_table[record];
        for (int e = 0; e < 9; ++e)
            out += " " + std::to_string(value);
        return out + "\n";
    }
    // Runs glyphon-select; returns its standard output, the choices in `choices`.
    std::string run(const std::string& options, std::vector<std::string>* choices)
    {
        const std::string command =
            std::string(GLYPHON_SELECT) + " --candidates " + folder.path("candidates.txt") +
            " --energies " + folder.path("base.energies") + " " + folder.path("more.energies") +
            " --labels " + folder.path("labels") + " --writer-list " + folder.path("writers") +
            " --choose-writers 1-2 -o " + folder.path("out.choices") + " " + options +
            " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << command;
        choices->clear();
        const std::string text = read_file(folder.path("out.choices"));
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            choices->push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
};

TEST(Select, OwnWritersCandidatesAreLeftOutOnAllTheirImages)
{
    // A, by writer 1, is right on all four images; B, a font, on three. Judged with A left
    // out on writer 1's images, A is right on two only and B wins.
    select_case c({{"uji:1:0", {0.1f, 0.1f, 0.1f, 0.1f}}, {"font:rowmans", {0.1f, 9, 0.1f, 0.1f}}});
    std::vector<std::string> choices;
    c.run("", &choices);
    ASSERT_EQ(choices.size(), 62u);
    EXPECT_EQ(choices[X], "x uji:1:0 100");
    const std::string out = c.run("--skip-own-writer", &choices);
    ASSERT_EQ(choices.size(), 62u);
    EXPECT_EQ(choices[X], "x font:rowmans 100");
    EXPECT_NE(out.find("choosing writers: 4 images, top1 75.0%"), std::string::npos) << out;
}

TEST(Select, SecondSampleServesTheImagesTheFirstMisses)
{
    // Writer 1 writes 'x' one way (P fits), writer 2 another (Q fits); R is poor on both.
    select_case c({{"font:rowmans", {0.1f, 0.1f, 9, 9}},
                   {"uji:3:1", {8, 8, 8, 8}},
                   {"uji:3:0", {9, 9, 0.1f, 0.1f}}});
    std::vector<std::string> choices;
    std::string out = c.run("--skip-own-writer", &choices);
    EXPECT_EQ(choices[X], "x font:rowmans 100");
    EXPECT_NE(out.find("top1 50.0%"), std::string::npos) << out;

    out = c.run("--skip-own-writer --prototypes 2", &choices);
    ASSERT_EQ(choices.size(), 124u);
    EXPECT_EQ(choices[X], "x font:rowmans 100");
    EXPECT_EQ(choices[MAX_CHAR + X], "x uji:3:0 100");
    EXPECT_EQ(choices[MAX_CHAR], "0 empty 0");   // '0' has no other candidate
    EXPECT_NE(out.find("choosing writers: 4 images, top1 100.0%"), std::string::npos) << out;

    // The written choice of two blocks, read back and measured again.
    out = c.run("--evaluate " + c.folder.path("out.choices"), &choices);
    EXPECT_NE(out.find("top1 100.0%"), std::string::npos) << out;
}

}  // namespace
