// The pages' module's entry points (web/glyphon_web.cpp), compiled for the host, called with
// numbers that a page could send: every count, index and length that does not fit the numbers
// given is refused with one line, never read past (the sanitizer stage runs this under
// AddressSanitizer and UBSan with float-cast-overflow), and sound numbers still read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "pad/pad.h"
#include "web/glyphon_web.h"

void notify_frame(int) {}

namespace {

const std::string MULTI = std::string(GLYPHON_SOURCE_DIR) + "/data/numeng-multi.pos";
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// One stroke, an L in pad pixels.
const std::vector<double> L_STROKES = {1, 3, 10, 10, 10, 100, 80, 100};

struct bad_numbers {
    const char* what;
    std::vector<double> values;
};

// Numbers that are not strokes. Each is tried exactly as long as it is (a read past its end is
// a read past the allocation) and followed by numbers that would make sound strokes (a read
// past the length given would find them and read on).
const bad_numbers BAD_STROKES[] = {
    {"2 * points overflows an int", {1, 1.2e9, 5, 5}},
    {"points of 2^31", {1, 2147483648.0, 5, 5}},
    {"points of 2^63", {1, 9.3e18, 5, 5}},
    {"more points than numbers", {1, 3, 5, 5, 6, 6}},
    {"more strokes than numbers", {1000, 1, 5, 5}},
    {"strokes cut after the count", {2, 1, 5, 5}},
    {"a negative stroke count", {-1, 1, 5, 5}},
    {"a negative point count", {1, -3, 5, 5}},
    {"no points in a stroke", {1, 0, 5, 5}},
    {"a fractional count", {1.5, 1, 5, 5}},
    {"a NaN count", {NaN, 1, 5, 5}},
    {"an infinite count", {INF, 1, 5, 5}},
    {"a NaN point count", {1, NaN, 5, 5}},
    {"a NaN coordinate", {1, 2, NaN, 5, 6, 6}},
    {"an infinite coordinate", {1, 2, 5, INF, 6, 6}},
    {"a coordinate of 1e300", {1, 2, 1e300, 5, 6, 6}},
};

std::vector<double> padded(const std::vector<double>& values)
{
    std::vector<double> out = values;
    for (int k = 0; k < 64; ++k)
        out.push_back(k % 2 == 0 ? 3 : 40 + k);
    return out;
}

int length_of(const std::vector<double>& values)
{
    return static_cast<int>(values.size());
}

bool refused(const std::string& json, bool reading)
{
    return json.find("\"error\":\"") != std::string::npos &&
           (!reading || json.find("\"read\":false") != std::string::npos) &&
           json.find('\n') == std::string::npos;
}

TEST(WebEntryPoints, StrokesThatDoNotFitTheirNumbersAreRefused)
{
    for (const bad_numbers& bad : BAD_STROKES) {
        for (const std::vector<double>& given : {bad.values, padded(bad.values)}) {
            const std::vector<double> exact(given.begin(), given.end());
            SCOPED_TRACE(bad.what);
            const std::string read = glyphon_pad_read(exact.data(), length_of(bad.values), MULTI.c_str(),
                                                      4, 1, nullptr, 0);
            EXPECT_TRUE(refused(read, true)) << read;
            const double ids[] = {0, 1};
            EXPECT_EQ(glyphon_pad_energies(exact.data(), length_of(bad.values), MULTI.c_str(), 4, 1,
                                           ids, 2),
                      nullptr);
            EXPECT_STRNE(glyphon_last_error(), "");
        }
    }
}

TEST(WebEntryPoints, LengthsOutsideTheNumbersAreRefused)
{
    for (const int length : {-1, -2147483647 - 1}) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(refused(glyphon_pad_read(L_STROKES.data(), length, MULTI.c_str(), 4, 1, nullptr, 0),
                            true));
    }
    EXPECT_TRUE(refused(glyphon_pad_read(nullptr, 8, MULTI.c_str(), 4, 1, nullptr, 0), true));
}

TEST(WebEntryPoints, BlocksOutsideTheSetAreRefused)
{
    for (const int blocks : {-1, 0, 5, 64, 65}) {
        SCOPED_TRACE(blocks);
        const std::string read = glyphon_pad_read(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(),
                                                  blocks, 1, nullptr, 0);
        EXPECT_TRUE(refused(read, true)) << read;
        const double ids[] = {0};
        EXPECT_EQ(glyphon_pad_energies(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(), blocks, 1,
                                       ids, 1),
                  nullptr);
    }
}

TEST(WebEntryPoints, CandidatesOutsideTheReadingAreRefused)
{
    const std::vector<std::vector<double>> bad_ids = {
        {-1}, {248}, {1e300}, {NaN}, {0.5}, {3, 2}, {2, 2}, {}, {0, 1, 2147483648.0}};
    for (const std::vector<double>& ids : bad_ids) {
        SCOPED_TRACE(ids.size());
        const std::vector<double> exact(ids.begin(), ids.end());
        EXPECT_EQ(glyphon_pad_energies(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(), 4, 1,
                                       exact.data(), length_of(exact)),
                  nullptr);
        EXPECT_STRNE(glyphon_last_error(), "");
    }
    const double ids[] = {0, 1};
    EXPECT_EQ(glyphon_pad_energies(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(), 4, 1, ids, -1),
              nullptr);
}

TEST(WebEntryPoints, EnergiesOfAnotherCountAreRefused)
{
    std::vector<float> energies(9 * 62 * 4, 1.0f);
    for (const int count : {-1, 0, 9 * 62 * 4 - 1, 9 * 62 * 4 + 1, 9 * 62}) {
        SCOPED_TRACE(count);
        const std::string read = glyphon_pad_read(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(),
                                                  4, 1, energies.data(), count);
        EXPECT_TRUE(refused(read, true)) << read;
    }
    EXPECT_TRUE(refused(glyphon_pad_read(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(), 4, 1,
                                         nullptr, 9 * 62 * 4),
                        true));
}

TEST(WebEntryPoints, SoundNumbersRead)
{
    const std::string read =
        glyphon_pad_read(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(), 4, 1, nullptr, 0);
    EXPECT_NE(read.find("\"read\":true,\"best\":\"L"), std::string::npos) << read;
    // The same reading shared out: the energies of every candidate, then ranked from them.
    std::vector<double> ids;
    for (int n = 0; n < 4 * 62; ++n)
        ids.push_back(n);
    const float* energies = glyphon_pad_energies(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(),
                                                 4, 1, ids.data(), length_of(ids));
    ASSERT_NE(energies, nullptr) << glyphon_last_error();
    const std::vector<float> kept(energies, energies + 9 * 62 * 4);
    std::string shared = glyphon_pad_read(L_STROKES.data(), length_of(L_STROKES), MULTI.c_str(), 4, 1,
                                          kept.data(), length_of(ids) * 9);
    // The time differs; the rest is the same.
    auto without_ms = [](std::string json) {
        const size_t at = json.find(",\"ms\":");
        return json.erase(at, json.find(',', at + 1) - at);
    };
    EXPECT_EQ(without_ms(shared), without_ms(read));
}

TEST(WebEntryPoints, ADotIsTooLittleInkAsTheReaderSays)
{
    // A tap (one point) and a stroke of no length thin into one input point: below the reader's
    // min_input_points, refused with its line, never read as "0 1 2".
    for (const std::vector<double>& dot : {std::vector<double>{1, 1, 200, 200},
                                           std::vector<double>{1, 2, 200, 200, 200, 200}}) {
        const std::string read =
            glyphon_pad_read(dot.data(), length_of(dot), MULTI.c_str(), 4, 1, nullptr, 0);
        EXPECT_EQ(read, "{\"read\":false,\"no_ink\":\"too little ink to read: a dot or a speck\"}");
        const double ids[] = {0, 1};
        EXPECT_EQ(glyphon_pad_energies(dot.data(), length_of(dot), MULTI.c_str(), 4, 1, ids, 2), nullptr);
        EXPECT_STREQ(glyphon_last_error(), "too little ink to read: a dot or a speck");
    }
}

struct bad_drawings {
    const char* what;
    std::vector<double> values;
};

const bad_drawings BAD_DRAWINGS[] = {
    {"a round of -1", {1, 'L', -1, 1, 1, 5, 5}},
    {"a round of NaN", {1, 'L', NaN, 1, 1, 5, 5}},
    {"a round of 1e300", {1, 'L', 1e300, 1, 1, 5, 5}},
    {"a fractional round", {1, 'L', 0.5, 1, 1, 5, 5}},
    {"a character code of -1", {1, -1, 0, 1, 1, 5, 5}},
    {"a character code of 1e10", {1, 1e10, 0, 1, 1, 5, 5}},
    {"a character outside the set", {1, '#', 0, 1, 1, 5, 5}},
    {"more drawings than numbers", {1e9, 'L', 0, 1, 1, 5, 5}},
    {"a negative drawing count", {-1, 'L', 0, 1, 1, 5, 5}},
    {"a drawing without strokes", {1, 'L', 0, 0, 5, 5, 5}},
    {"a drawing cut short", {2, 'L', 0, 1, 1, 5, 5}},
    {"2 * points overflows in a drawing", {1, 'L', 0, 1, 1.2e9, 5, 5}},
};

TEST(WebEntryPoints, DrawingsThatDoNotFitTheirNumbersAreRefused)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("web-entry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const bad_drawings& bad : BAD_DRAWINGS) {
        for (const std::vector<double>& given : {bad.values, padded(bad.values)}) {
            SCOPED_TRACE(bad.what);
            const std::vector<double> exact(given.begin(), given.end());
            const std::string taught = glyphon_pad_teach(exact.data(), length_of(bad.values), MULTI.c_str(),
                                                         folder.c_str());
            EXPECT_TRUE(refused(taught, false)) << taught;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "samples.pos"));
    // Sound drawings: rounds 0 and 7 of an L (the second round missing) make two blocks.
    const std::vector<double> sound = {2, 'L', 7, 1, 3, 10, 10, 10, 100, 80, 100,
                                       'L', 0, 1, 3, 12, 10, 12, 100, 82, 100};
    const std::string taught = glyphon_pad_teach(sound.data(), length_of(sound), MULTI.c_str(),
                                                 folder.c_str());
    EXPECT_EQ(taught, "{\"blocks\":2}");
    EXPECT_TRUE(std::filesystem::exists(folder / "samples.pos"));
    // Read with the shipped ones: the 4 shipped blocks, then both rounds, each with its variants.
    const int per_round = 1 + static_cast<int>(round_variants().size());
    const std::string mixed = glyphon_pad_mix(sound.data(), length_of(sound), MULTI.c_str(), "/mixed.pos");
    EXPECT_EQ(mixed, "{\"blocks\":" + std::to_string(4 + 2 * per_round) + ",\"rounds\":2,\"rounds_read\":2}");
    std::filesystem::remove_all(folder);
}

}  // namespace
