// The shipped file of many drawings and the variants the pad gives its own rounds agree:
// scripts/numeng-all.choices is its 24 blocks of drawings, then all 24 blocks again for each
// variant of SHIPPED_VARIANTS in turn ("C SOURCE@VARIANT COUNT", the original's count), and
// data/numeng-all.pos holds that many records. A file rebuilt with other variants than the pad
// makes would read the writer's rounds in other shapes than the shipped drawings.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pen/variants.h"

namespace {

const std::string root = GLYPHON_SOURCE_DIR;

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

TEST(ShippedVariants, TheChoicesAreTheDrawingsThenEveryBlockInEachShippedVariant)
{
    const parse_result<std::vector<drawing_variant>> variants = parse_variant_list(SHIPPED_VARIANTS);
    ASSERT_TRUE(variants.ok()) << variants.error->message;
    ASSERT_FALSE(variants.value.empty());
    const std::vector<std::string> lines = lines_of(root + "/scripts/numeng-all.choices");
    constexpr size_t chars = 62, drawings = 24 * chars;
    ASSERT_EQ(lines.size(), drawings + variants.value.size() * drawings);
    for (size_t v = 0; v < variants.value.size(); ++v)
        for (size_t k = 0; k < drawings; ++k) {
            std::istringstream original(lines[k]), varied(lines[drawings + v * drawings + k]);
            std::string c1, s1, n1, c2, s2, n2;
            original >> c1 >> s1 >> n1;
            varied >> c2 >> s2 >> n2;
            ASSERT_EQ(c2, c1) << lines[drawings + v * drawings + k];
            ASSERT_EQ(s2, s1 + "@" + variants.value[v].text);
            ASSERT_EQ(n2, n1);
        }
    // Every record of the choices is in the sample file (a count word, then 8 bytes a point).
    std::ifstream pos(root + "/data/numeng-all.pos", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(pos)), std::istreambuf_iterator<char>());
    size_t records = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); ++records) {
        uint32_t count = 0;
        for (int b = 3; b >= 0; --b)
            count = count << 8 | static_cast<unsigned char>(bytes[at + b]);
        at += 4 + 8 * static_cast<size_t>(count);
        ASSERT_LE(at, bytes.size());
    }
    EXPECT_EQ(records, lines.size());
}

}  // namespace
