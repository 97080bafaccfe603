// The labels reader: one character a line, an empty line for an image without a label, every
// other line refused with its number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pen/labels.h"
#include "scratch.h"

namespace {

TEST(LabelsReader, OneLabelALineAndEmptyLinesForNone)
{
    const struct {
        std::string text;
        std::vector<char> labels;
    } cases[] = {{"", {}},
                 {"a\nZ\n7\n", {'a', 'Z', '7'}},
                 {"a\n\nb", {'a', '\0', 'b'}},             // last line without its break
                 {"a\r\n\r\nb\r\n", {'a', '\0', 'b'}},     // CRLF line ends
                 {"\n\n", {'\0', '\0'}}};
    for (const auto& c : cases) {
        const parse_result<std::vector<char>> got = parse_labels(c.text, "l");
        ASSERT_TRUE(got.ok()) << got.error->message;
        EXPECT_EQ(got.value, c.labels) << c.text;
    }
}

TEST(LabelsReader, AnyOtherLineIsRefusedWithItsNumber)
{
    const struct {
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"a\nab\n", 2,
         "bad labels file x.labels: line 2 is \"ab\", not one character of 0-9, A-Z, a-z"},
        {"a\nb\n-\n", 3,
         "bad labels file x.labels: line 3 is \"-\", not one character of 0-9, A-Z, a-z"},
        {" a\n", 1,
         "bad labels file x.labels: line 1 is \" a\", not one character of 0-9, A-Z, a-z"},
        {"a\n0123456789012345678901234\n", 2,
         "bad labels file x.labels: line 2 is \"01234567890123456789\", not one character of "
         "0-9, A-Z, a-z"},
        {std::string("a\n\0\n", 4), 2,
         "bad labels file x.labels: line 2 is \"\", not one character of 0-9, A-Z, a-z"}};
    for (const auto& c : cases) {
        const parse_result<std::vector<char>> got = parse_labels(c.text, "x.labels");
        ASSERT_FALSE(got.ok()) << c.text;
        EXPECT_EQ(got.error->file, "x.labels");
        EXPECT_EQ(got.error->line, c.line);
        EXPECT_EQ(got.error->message, c.message);
    }
}

TEST(LabelsReader, TheDemoLabelsReadAndAMissingFileIsAnError)
{
    const parse_result<std::vector<char>> demo =
        read_labels_file(std::string(GLYPHON_SOURCE_DIR) + "/input/numeng.labels");
    ASSERT_TRUE(demo.ok()) << demo.error->message;
    EXPECT_EQ(std::string(demo.value.begin(), demo.value.end()).substr(0, 7), "Glyphon");

    const scratch_folder scratch;
    const parse_result<std::vector<char>> missing = read_labels_file(scratch.path("none"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error->message, "cannot open file " + scratch.path("none"));
    EXPECT_TRUE(missing.error->missing);
    // A folder is there but cannot be read: never an empty list, never "missing".
    const parse_result<std::vector<char>> folder = read_labels_file(scratch.dir);
    ASSERT_FALSE(folder.ok());
    EXPECT_FALSE(folder.error->missing);
    EXPECT_EQ(folder.error->message, "cannot read " + scratch.dir + ": it is not a plain file");
}

// The one writer of labels files: a line per label, an empty one for none, read back as the
// same labels.
TEST(LabelsWriter, ALinePerLabelReadBackTheSame)
{
    const struct {
        std::vector<char> labels;
        std::string text;
    } cases[] = {{{}, ""}, {{'a'}, "a\n"}, {{'\0'}, "\n"}, {{'0', '\0', 'Z', 'z', '\0'}, "0\n\nZ\nz\n\n"}};
    for (const auto& c : cases) {
        EXPECT_EQ(labels_text(c.labels), c.text);
        const parse_result<std::vector<char>> back = parse_labels(c.text, "written");
        ASSERT_TRUE(back.ok()) << back.error->message;
        EXPECT_EQ(back.value, c.labels) << c.text;
    }
}

}  // namespace
