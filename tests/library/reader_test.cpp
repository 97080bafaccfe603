// The reader's checks and its stream reading: every block count against sets of 1, the limit and one more
// whole blocks (the reader and check_samples), a reading after the handle it was made from is
// gone, every setting out of its range refused with one line, too little ink refused as such,
// a sample file whose blocks end at an unsound record told, and a stream read in pieces (in any
// order) giving glyphon-batch's output byte for byte.
#include <glyphon/glyphon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch_run.h"
#include "pattern/pattern.h"
#include "pen/render.h"
#include "recognition/driver.h"
#include "recognition/sample_file.h"
#include "tests/support/scratch.h"

namespace {

const std::string source = GLYPHON_SOURCE_DIR;

const uint8_t* as_bits(const bytes& b)
{
    return reinterpret_cast<const uint8_t*>(b.data());
}

glyphon::samples loaded(const bytes& file, const std::string& name)
{
    glyphon::samples set;
    glyphon::result got = glyphon::samples::parse(file.data(), file.size(), name, set);
    EXPECT_TRUE(got) << got.message;
    return set;
}

bool one_line(const glyphon::result& got)
{
    return !got.message.empty() && got.message.find('\n') == std::string::npos;
}

// An image of a short stroke: few input points, so that no sample of the shipped sets passes
// the point-count filter and a reading of many blocks is quick.
bytes short_stroke()
{
    const std::vector<uint8_t> image =
        render_trajectory({{{0, 0}, {0, 20}}}, STREAM_PEN, 30.0);
    return bytes(image.begin(), image.end());
}

TEST(Reader, BlockCountsAgainstSetsOfOneTheLimitAndOneMoreWholeBlocks)
{
    const bytes one = read_file(source + "/data/numeng.pos");
    ASSERT_FALSE(one.empty());
    const bytes image = short_stroke();
    struct expect {
        int whole;
        int blocks;
        glyphon::status code;   // the reader's answer
        int matched;            // check_samples' blocks, 0 when it refuses
    };
    using glyphon::status;
    constexpr int L = glyphon::max_blocks;   // the most blocks a reading matches (MAX_BLOCK)
    static_assert(L == MAX_BLOCK);
    const expect table[] = {
        {1, -1, status::bad_setting, 0},      {1, 0, status::ok, 1},
        {1, 1, status::ok, 1},                {1, L, status::sample_set_fault, 0},
        {1, L + 1, status::bad_setting, 0},   {L, -1, status::bad_setting, 0},
        {L, 0, status::ok, L},                {L, 1, status::ok, 1},
        {L, L, status::ok, L},                {L, L + 1, status::bad_setting, 0},
        {L + 1, -1, status::bad_setting, 0},  {L + 1, 0, status::sample_set_fault, 0},
        {L + 1, 1, status::ok, 1},            {L + 1, L, status::ok, L},
        {L + 1, L + 1, status::bad_setting, 0},
    };
    for (const expect& e : table) {
        bytes file;
        for (int b = 0; b < e.whole; ++b)
            file += one;
        const glyphon::samples set = loaded(file, "blocks.pos");
        ASSERT_EQ(set.blocks(), e.whole);
        const std::string what = std::to_string(e.blocks) + " of " + std::to_string(e.whole);

        // check_samples, the core's check that every run makes.
        sample_set core;
        parse_sample_set(reinterpret_cast<const unsigned char*>(file.data()), file.size(), "blocks.pos", core);
        int32_t matched = 0;
        std::string error;
        EXPECT_EQ(check_samples(core, MAX_CHAR, e.blocks, &matched, error), e.matched > 0) << what;
        if (e.matched > 0)
            EXPECT_EQ(matched, e.matched) << what;
        else
            EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << what << ": " << error;

        // The reader: refused when made, with one line; or made, and it reads.
        std::unique_ptr<glyphon::reader> reader;
        const glyphon::result made =
            glyphon::reader::make(set, {.seed = 3, .threads = 4, .blocks = e.blocks}, reader);
        EXPECT_EQ(made.code, e.code) << what << ": " << made.message;
        if (!made) {
            EXPECT_TRUE(one_line(made)) << what;
            EXPECT_EQ(reader, nullptr);
            // The legacy constructor answers the same in every reading.
            glyphon::reader legacy(set, {.blocks = e.blocks});
            glyphon::reading r;
            EXPECT_EQ(legacy.read_image(as_bits(image), image.size(), r).code, e.code) << what;
            EXPECT_FALSE(r.read);
            continue;
        }
        glyphon::reading r;
        const glyphon::result got = reader->read_image(as_bits(image), image.size(), r);
        ASSERT_TRUE(got) << what << ": " << got.message;
        EXPECT_TRUE(r.read);
        EXPECT_EQ(r.blocks, e.matched) << what;
        for (int p = 0; p < 3; ++p)
            EXPECT_LT(r.block[p], e.matched) << what;
    }
}

TEST(Reader, ReadsAfterTheHandleItWasMadeFromIsMovedOrGone)
{
    const bytes stream = read_file(source + "/input/numeng.1");
    glyphon::reading before, after;
    std::unique_ptr<glyphon::reader> reader;
    std::unique_ptr<glyphon::reader> legacy;
    {
        auto set = std::make_unique<glyphon::samples>();
        ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng-multi.pos", *set));
        ASSERT_TRUE(glyphon::reader::make(*set, {.seed = 5}, reader));
        legacy = std::make_unique<glyphon::reader>(*set, glyphon::settings{.seed = 5});
        ASSERT_TRUE(reader->read_image(as_bits(stream), glyphon::image_bytes, before));
        glyphon::samples moved = std::move(*set);
        EXPECT_TRUE(set->empty());
        set.reset();
        moved = glyphon::samples();
    }
    ASSERT_TRUE(reader->read_image(as_bits(stream), glyphon::image_bytes, after));
    EXPECT_EQ(std::string(after.best, 3), std::string(before.best, 3));
    EXPECT_EQ(reader->set().blocks(), 4);
    ASSERT_TRUE(legacy->read_image(as_bits(stream), glyphon::image_bytes, after));
    EXPECT_EQ(std::string(after.best, 3), std::string(before.best, 3));

    // A reader is not made over an empty handle.
    std::unique_ptr<glyphon::reader> none;
    EXPECT_EQ(glyphon::reader::make(glyphon::samples(), {}, none).code, glyphon::status::bad_input);
}

TEST(Reader, SettingsOutOfTheirRangeRefusedWithOneLine)
{
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng-multi.pos", set));
    glyphon::settings accurate;
    ASSERT_TRUE(glyphon::accurate_settings(source + "/data/numeng-all.pos", accurate));
    ASSERT_FALSE(accurate.sizes.groups.empty());
    EXPECT_TRUE(glyphon::reader::check(set, accurate)) << glyphon::reader::check(set, accurate).message;

    struct bad_case {
        std::string names;   // what the line must name
        glyphon::settings with;
    };
    auto rule = [&accurate](auto change) {
        glyphon::settings s = accurate;
        change(s.sizes);
        return s;
    };
    const bad_case cases[] = {
        {"threads 0", {.threads = 0}},
        {"threads 257", {.threads = 257}},
        {"blocks -1", {.blocks = -1}},
        {"blocks " + std::to_string(glyphon::max_blocks + 1), {.blocks = glyphon::max_blocks + 1}},
        {"vote 0", {.vote = 0}},
        {"vote " + std::to_string(glyphon::max_blocks * 62 + 1), {.vote = glyphon::max_blocks * 62 + 1}},
        {"shortlist 2", {.shortlist = 2}},
        {"shortlist 63", {.shortlist = 63}},
        {"shortlist -1", {.shortlist = -1}},
        {"writer size -1", {.writer_size = -1}},
        {"own from block -1", {.own_from_block = -1}},
        {"own from block " + std::to_string(glyphon::max_blocks), {.own_from_block = glyphon::max_blocks}},
        {"own weight 0", {.own_weight = 0}},
        {"own weight 1001", {.own_weight = 1001}},
        {"writer size nan", {.writer_size = NAN}},
        {"writer size inf", {.writer_size = INFINITY}},
        {"upright -0.5", {.upright = -0.5}},
        {"upright 2.5", {.upright = glyphon::max_upright + 0.5}},
        {"upright nan", {.upright = NAN}},
        {"upright inf", {.upright = INFINITY}},
        {"margin", rule([](glyphon::case_rule& c) { c.margin = -1; })},
        {"margin", rule([](glyphon::case_rule& c) { c.margin = NAN; })},
        {"2 or more characters", rule([](glyphon::case_rule& c) { c.groups.push_back("x"); })},
        {"not all of", rule([](glyphon::case_rule& c) { c.groups.push_back("a!"); })},
        {"in two groups", rule([](glyphon::case_rule& c) { c.groups.push_back(c.groups[0]); })},
        {"no model", rule([](glyphon::case_rule& c) { c.models.clear(); })},
        {"sd", rule([](glyphon::case_rule& c) { c.models[0].sd = 0; })},
        {"sd", rule([](glyphon::case_rule& c) { c.models[0].mean = INFINITY; })},
        {"two models", rule([](glyphon::case_rule& c) { c.models.push_back(c.models[0]); })},
        {"own shape SDs", rule([](glyphon::case_rule& c) { c.shape = {true, 0.005, 0, 0, 0, 0}; })},
        {"own shape SDs", rule([](glyphon::case_rule& c) { c.shape = {true, 0.1, 0, 11, 0, 0}; })},
        {"own shape SDs", rule([](glyphon::case_rule& c) { c.shape = {true, 0.1, 0, 0.2, NAN, 0}; })},
        {"own shape margins", rule([](glyphon::case_rule& c) { c.shape = {true, 0.1, -1, 0, 0, 0}; })},
        {"own shape margins", rule([](glyphon::case_rule& c) { c.shape = {true, 0.1, 0, 0.2, 0, INFINITY}; })},
        {"own box of a character", rule([](glyphon::case_rule& c) { c.boxes = {{'!', 0, 0}}; })},
        {"two own boxes", rule([](glyphon::case_rule& c) { c.boxes = {{'O', 0, 0}, {'O', 0.1, 0}}; })},
        {"own box of 'O'", rule([](glyphon::case_rule& c) { c.boxes = {{'O', NAN, 0}}; })},
        {"stroke change", rule([](glyphon::case_rule& c) { c.shape = {true, 0, 0, 0.2, 0, 1, 0.6}; })},
        {"stroke change", rule([](glyphon::case_rule& c) { c.shape = {true, 0, 0, 0.2, 0, 1, NAN}; })},
        {"strokes", rule([](glyphon::case_rule& c) { c.boxes = {{'O', 0, 0, -1}}; })},
    };
    for (const bad_case& c : cases) {
        std::unique_ptr<glyphon::reader> reader;
        const glyphon::result got = glyphon::reader::make(set, c.with, reader);
        EXPECT_EQ(got.code, glyphon::status::bad_setting) << c.names;
        EXPECT_TRUE(one_line(got)) << c.names;
        EXPECT_NE(got.message.find(c.names), std::string::npos) << c.names << ": " << got.message;
        EXPECT_EQ(reader, nullptr);
    }
}

TEST(Reader, TooLittleInkIsRefusedAsSuch)
{
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng-multi.pos", set));
    std::unique_ptr<glyphon::reader> reader;
    ASSERT_TRUE(glyphon::reader::make(set, {.seed = 7}, reader));
    using strokes = std::vector<glyphon::stroke>;
    const strokes dots[] = {
        {{{5, 5}}},                          // a click
        {{{5, 5}, {5, 5}, {5, 5}}},          // a tap held still
        {{{5, 5}}, {{50, 50}}},              // two dots
        {},                                  // nothing
        {{}},
    };
    for (const strokes& s : dots) {
        glyphon::reading r;
        const glyphon::result got = reader->read_strokes(s, r);
        EXPECT_EQ(got.code, glyphon::status::no_ink) << s.size() << " strokes: " << got.message;
        EXPECT_TRUE(one_line(got));
        EXPECT_FALSE(r.read);
        EXPECT_EQ(r.best[0], 0);
        // The legacy form: a reading of nothing.
        std::string error;
        EXPECT_TRUE(reader->read_strokes(s, r, error));
        EXPECT_FALSE(r.read);
    }
    // A speck of ink in an image, and a blank image.
    std::vector<uint8_t> pixels(glyphon::image_side * glyphon::image_side, 0);
    glyphon::reading r;
    EXPECT_EQ(reader->read_pixels(pixels.data(), pixels.size(), r).code, glyphon::status::no_ink);
    for (int row = 60; row < 64; ++row)
        for (int c = 60; c < 64; ++c)
            pixels[row * glyphon::image_side + c] = 1;
    EXPECT_EQ(reader->read_pixels(pixels.data(), pixels.size(), r).code, glyphon::status::no_ink);
    EXPECT_FALSE(r.read);

    // With the writer's size, a stroke a twentieth of it is too small; one of its size reads.
    std::unique_ptr<glyphon::reader> sized;
    ASSERT_TRUE(glyphon::reader::make(set, {.seed = 7, .writer_size = 100}, sized));
    EXPECT_EQ(sized->read_strokes({{{0, 0}, {0, 5}}}, r).code, glyphon::status::no_ink);
    EXPECT_TRUE(sized->read_strokes({{{0, 0}, {0, 100}}, {{0, 100}, {50, 100}}}, r));
    EXPECT_TRUE(r.read);

    // Every drawing of the shipped sample files, drawn as the pads draw it (each point a dot of
    // the pen, the least ink), thins into enough points to be read.
    for (const char* file : {"/data/numeng-all.pos", "/data/numeng-multi.pos"}) {
        sample_set all;
        std::string error;
        ASSERT_TRUE(read_sample_set((source + file).c_str(), all, error));
        std::unique_ptr<recogniser> scan(new recogniser);
        set_image_size(*scan, IMAGE_SIDE, IMAGE_SIDE);
        unsigned least = 1u << 30;
        for (int n = 0; n < all.records(); ++n) {
            if (all.count[n] <= 0)
                continue;
            trajectory drawing;
            const int32_t* p = all.points.data() + 2 * static_cast<size_t>(all.first[n]);
            for (int32_t i = 0; i < all.count[n]; ++i)
                drawing.push_back({{static_cast<double>(p[2 * i + 1]), static_cast<double>(p[2 * i])}});
            const std::vector<uint8_t> image = render_trajectory(drawing, STREAM_PEN, STREAM_SIZE);
            thin_pattern(*scan, image.data());
            least = std::min(least, scan->input_count);
            free_input(*scan);
        }
        EXPECT_GE(least, 3 * glyphon::min_input_points) << file;
    }
}

TEST(Reader, SampleFileWhoseBlocksEndAtAnUnsoundRecordIsTold)
{
    const bytes all = read_file(source + "/data/numeng-all.pos");
    ASSERT_GT(all.size(), 700000u);
    const bytes cut = all.substr(0, 700000);
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::parse(cut.data(), cut.size(), "cut.pos", set));
    EXPECT_EQ(set.blocks(), 11);
    EXPECT_EQ(set.fault_record(), 11 * 62 + 23);
    const std::string warning = set.warning();
    EXPECT_NE(warning.find("cut.pos"), std::string::npos) << warning;
    EXPECT_NE(warning.find("block 11 record 23 ('N')"), std::string::npos) << warning;
    EXPECT_NE(warning.find("11 whole blocks"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos);
    glyphon::samples whole;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng-all.pos", whole));
    EXPECT_EQ(whole.fault_record(), -1);
    EXPECT_EQ(whole.warning(), "");
}

// glyphon-batch's output for the images of stream, read in chunks in a shuffled order and put
// back in stream order.
std::string read_in_pieces(glyphon::reader& reader, const bytes& stream, int chunks,
                           const glyphon::line_format& format, uint32_t shuffle)
{
    glyphon::stream_survey survey;
    EXPECT_TRUE(reader.survey(as_bits(stream), stream.size(), survey));
    const size_t images = survey.images();
    std::vector<size_t> starts;
    for (int c = 0; c <= chunks; ++c)
        starts.push_back(images * c / chunks);
    std::vector<int> order(chunks);
    for (int c = 0; c < chunks; ++c)
        order[c] = c;
    std::shuffle(order.begin(), order.end(), std::mt19937(shuffle));
    std::vector<std::string> text(chunks);
    for (int c : order) {
        std::vector<glyphon::reading> readings;
        glyphon::stream_position after;
        const size_t first = starts[c], last = starts[c + 1];
        const glyphon::result got =
            reader.read_chunk(as_bits(stream) + first * glyphon::image_bytes,
                              (last - first) * glyphon::image_bytes, survey.at(first), readings, &after);
        EXPECT_TRUE(got) << got.message;
        EXPECT_EQ(readings.size(), last - first);
        const glyphon::stream_position want = survey.at(last);
        EXPECT_EQ(after.image, want.image);
        EXPECT_EQ(after.number, want.number);
        EXPECT_EQ(after.draws, want.draws);
        text[c] = glyphon::batch_lines(readings, format);
    }
    std::string whole;
    for (const std::string& t : text)
        whole += t;
    return whole;
}

TEST(Reader, AStreamReadInPiecesIsGlyphonBatchsRun)
{
    // Eight images of the demo stream, a blank one among them (skipped: no lines, no "image K").
    scratch_folder scratch;
    const std::string images = scratch.path("eight.img");
    const bytes demo = read_file(source + "/input/numeng.1");
    const bytes stream = demo.substr(0, 3 * glyphon::image_bytes) + bytes(glyphon::image_bytes, '\0') +
                         demo.substr(3 * glyphon::image_bytes, 4 * glyphon::image_bytes);
    ASSERT_TRUE(write_file(images, stream));
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng-multi.pos", set));
    std::unique_ptr<glyphon::reader> reader;
    ASSERT_TRUE(glyphon::reader::make(set, {.seed = 11, .threads = 2, .blocks = 0, .energies = true,
                                            .vote = 5, .shortlist = 0}, reader));
    const std::string run = "--samples " + source + "/data/numeng-multi.pos --images " + images +
                            " --prototypes all --vote 5 --seed 11 --jobs 1";
    // (The line formats are the printing alone: the sanitizer builds take the energies.)
    std::vector<glyphon::line_format> formats{glyphon::line_format{.energies = true}};
    if (!small_test_inputs())
        formats.insert(formats.end(), {glyphon::line_format{}, glyphon::line_format{.plain = true}});
    for (const glyphon::line_format& format : formats) {
        const std::string option = format.energies ? " --energies" : format.plain ? " --plain" : "";
        const batch_result batch = run_batch(run + option);
        ASSERT_EQ(batch.status, 0) << batch.err;
        EXPECT_EQ(read_in_pieces(*reader, stream, 4, format, 1), batch.out) << option;
        EXPECT_EQ(read_in_pieces(*reader, stream, 7, format, 2), batch.out) << option;
    }

    // --labels: the closing lines from every image's reading (the labels file has more lines
    // than these images: told on standard error, and scored as far as the stream goes).
    const batch_result labelled = run_batch(run + " --labels " + source + "/input/numeng.labels");
    ASSERT_EQ(labelled.status, 0) << labelled.err;
    glyphon::stream_survey survey;
    ASSERT_TRUE(reader->survey(as_bits(stream), stream.size(), survey));
    std::vector<glyphon::reading> all;
    ASSERT_TRUE(reader->read_chunk(as_bits(stream), survey.images() * glyphon::image_bytes, {}, all));
    std::string labels;
    for (const std::string& line : split_lines(read_file(source + "/input/numeng.labels")))
        labels.push_back(line.empty() ? '\0' : line[0]);
    EXPECT_EQ(glyphon::batch_lines(all) +
                  glyphon::batch_accuracy_lines(all, labels, static_cast<int64_t>(survey.images())),
              labelled.out);
}

TEST(Reader, AStreamReadInPiecesIsGlyphonBatchsAccurateRun)
{
    // --accurate over a few images of the demo stream, in three pieces in reverse order.
    const bytes stream =
        read_file(source + "/input/numeng.1").substr(0, (small_test_inputs() ? 3 : 6) * glyphon::image_bytes);
    scratch_folder scratch;
    ASSERT_TRUE(write_file(scratch.path("six.img"), stream));
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng-all.pos", set));
    glyphon::settings with{.seed = 9, .energies = true};
    ASSERT_TRUE(glyphon::accurate_settings(set.path(), with));
    with.sizes = glyphon::case_rule();   // without --extents, no case rule
    std::unique_ptr<glyphon::reader> reader;
    ASSERT_TRUE(glyphon::reader::make(set, with, reader));
    const batch_result batch = run_batch("--accurate --samples " + source + "/data/numeng-all.pos --images " +
                                         scratch.path("six.img") + " --seed 9 --energies --jobs 2");
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(read_in_pieces(*reader, stream, 3, {.energies = true}, 3), batch.out);
}

TEST(Reader, AnUprightStreamReadInPiecesIsGlyphonBatchsUprightRunOnEveryPath)
{
    // Samples and images set upright: the reader in pieces (its survey thins upright too), and
    // glyphon-batch --upright through the reader and through the driver (--png), give the same
    // bytes, and not those of the run without it.
    const bytes stream = read_file(source + "/input/numeng.1").substr(0, 6 * glyphon::image_bytes);
    scratch_folder scratch;
    ASSERT_TRUE(write_file(scratch.path("six.img"), stream));
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng-multi.pos", set));
    std::unique_ptr<glyphon::reader> reader;
    ASSERT_TRUE(glyphon::reader::make(set, {.seed = 5, .energies = true, .vote = 5, .upright = 1}, reader));
    const std::string run = "--samples " + source + "/data/numeng-multi.pos --images " + scratch.path("six.img") +
                            " --prototypes all --vote 5 --seed 5 --energies";
    const batch_result upright = run_batch(run + " --upright --jobs 1");
    ASSERT_EQ(upright.status, 0) << upright.err;
    EXPECT_EQ(read_in_pieces(*reader, stream, 2, {.energies = true}, 3), upright.out);
    // The driver on one thread draws as it matches (no survey); on three its workers start
    // from the survey's positions.
    for (const char* jobs : {" --jobs 1", " --jobs 3"}) {
        const batch_result driven = run_batch(run + " --upright --png " + scratch.path("run.png") + jobs);
        ASSERT_EQ(driven.status, 0) << driven.err;
        EXPECT_EQ(driven.out, upright.out) << jobs;
    }
    const batch_result plain = run_batch(run + " --jobs 1");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out, upright.out);
}

TEST(Reader, ChunksAndPositionsThatCannotBeReadAreRefused)
{
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng.pos", set));
    std::unique_ptr<glyphon::reader> reader;
    ASSERT_TRUE(glyphon::reader::make(set, {}, reader));
    const bytes stream = read_file(source + "/input/numeng.1");
    std::vector<glyphon::reading> out;
    EXPECT_EQ(reader->read_chunk(as_bits(stream), 1000, {}, out).code, glyphon::status::bad_input);
    EXPECT_EQ(reader->read_chunk(as_bits(stream), glyphon::image_bytes, {.image = -1}, out).code,
              glyphon::status::bad_input);
    EXPECT_EQ(reader->read_chunk(as_bits(stream), glyphon::image_bytes, {.image = 1, .number = 2}, out).code,
              glyphon::status::bad_input);
    const std::vector<double> sizes(2, 1.0);
    EXPECT_EQ(reader->read_chunk(as_bits(stream), glyphon::image_bytes, {}, out, nullptr, &sizes).code,
              glyphon::status::bad_input);
    glyphon::reading r;
    EXPECT_EQ(reader->read_image(as_bits(stream), 1799, r).code, glyphon::status::bad_input);
    EXPECT_EQ(reader->read_pixels(as_bits(stream), 1800, r).code, glyphon::status::bad_input);
}

}  // namespace

namespace {

void expect_same_reading(const glyphon::reading& a, const glyphon::reading& b)
{
    EXPECT_EQ(std::string(a.best, 3), std::string(b.best, 3));
    for (int place = 0; place < 3; ++place) {
        EXPECT_EQ(a.rank_sum[place], b.rank_sum[place]);
        EXPECT_EQ(a.block[place], b.block[place]);
        EXPECT_EQ(a.votes[place], b.votes[place]);
    }
    EXPECT_EQ(a.voters, b.voters);
    EXPECT_EQ(a.by_size, b.by_size);
    ASSERT_EQ(a.input.size(), b.input.size());
    for (size_t i = 0; i < a.input.size(); ++i) {
        EXPECT_EQ(a.input[i].x, b.input[i].x);
        EXPECT_EQ(a.input[i].y, b.input[i].y);
    }
    ASSERT_EQ(a.bent.size(), b.bent.size());
    for (size_t i = 0; i < a.bent.size(); ++i) {
        EXPECT_EQ(a.bent[i].x, b.bent[i].x);
        EXPECT_EQ(a.bent[i].y, b.bent[i].y);
    }
}

}  // namespace

// A drawing read in shares (the energies of lists of candidates, the shortlist from the first
// stage's, the decision from them all) is the reading in one piece, votes and bent sample too;
// what a share cannot take is refused with one line.
TEST(Reader, ADrawingReadInSharesIsTheReadingInOnePiece)
{
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng-all.pos", set));
    glyphon::settings with{.seed = 3, .threads = 2, .shapes = true};
    ASSERT_TRUE(glyphon::accurate_settings(source + "/data/numeng-all.pos", with));
    ASSERT_GT(with.vote, 1);
    ASSERT_GT(with.shortlist, 0);
    std::unique_ptr<glyphon::reader> reader;
    ASSERT_TRUE(glyphon::reader::make(set, with, reader));
    const int chars = 62;
    const int blocks = reader->blocks();
    const int first = reader->shortlist_blocks() * chars;
    ASSERT_GT(blocks * chars, first);
    std::vector<std::vector<glyphon::stroke>> drawings = {
        {{{50, 10}, {20, 50}, {50, 90}, {80, 50}, {50, 10}}},              // an o or an O
        {{{10, 10}, {10, 90}}, {{10, 90}, {50, 90}}},                      // an L
        {{{20, 10}, {60, 10}, {40, 10}, {40, 90}}},                        // a T
    };
    if (small_test_inputs())   // the sanitizer builds: one drawing, both ways of the first stage
        drawings.resize(1);
    // Without the writer's own blocks, and with the last blocks taken as theirs (the first stage
    // ranks them too).
    for (const int own_from : {0, blocks - 3}) {
        for (const auto& strokes : drawings) {
            SCOPED_TRACE("own from block " + std::to_string(own_from));
            glyphon::settings own_with = with;
            own_with.own_from_block = own_from;
            std::unique_ptr<glyphon::reader> shares;
            ASSERT_TRUE(glyphon::reader::make(set, own_with, shares));
            auto in_first_stage = [&](int32_t n) { return n < first || (own_from > 0 && n / chars >= own_from); };
            glyphon::reading whole;
            ASSERT_TRUE(shares->read_strokes(strokes, whole));
            ASSERT_FALSE(whole.bent.empty());
            ASSERT_GT(whole.voters, 0);
            // The first stage in two shares, the shortlist from them, the further blocks' candidates
            // of the shortlisted characters in two more.
            std::vector<float> all(static_cast<size_t>(9 * blocks * chars), 10000.0f);
            auto share = [&](const std::vector<int32_t>& ids) {
                std::vector<float> part;
                ASSERT_TRUE(shares->strokes_energies(strokes, ids, part));
                ASSERT_EQ(part.size(), 9 * ids.size());
                for (size_t k = 0; k < ids.size(); ++k)
                    std::copy_n(part.data() + 9 * k, 9, all.data() + 9 * ids[k]);
            };
            std::vector<int32_t> a, b;
            for (int32_t n = 0; n < blocks * chars; ++n)
                if (in_first_stage(n))
                    (n < first / 3 ? a : b).push_back(n);
            share(b);
            share(a);
            std::vector<float> stage;
            for (int32_t n = 0; n < blocks * chars; ++n)
                if (in_first_stage(n))
                    stage.insert(stage.end(), all.begin() + 9 * n, all.begin() + 9 * n + 9);
            std::vector<int> shortlisted;
            ASSERT_TRUE(shares->shortlist_from_energies(stage.data(), stage.size(), shortlisted));
            ASSERT_EQ(shortlisted.size(), static_cast<size_t>(with.shortlist));
            std::vector<int32_t> further[2];
            for (int32_t n = first; n < blocks * chars; ++n)
                if (!in_first_stage(n) && std::find(shortlisted.begin(), shortlisted.end(), n % chars) != shortlisted.end())
                    further[n % 2].push_back(n);
            share(further[1]);
            share(further[0]);
            glyphon::reading given;
            ASSERT_TRUE(shares->read_strokes_given(strokes, all.data(), all.size(), given));
            expect_same_reading(whole, given);
        }
    }
    // Refused: candidates out of order or past the blocks, no candidates, energies of the wrong
    // count; a dot is no ink in a share too.
    std::vector<float> part;
    const std::vector<glyphon::stroke> l = drawings[0];
    EXPECT_EQ(reader->strokes_energies(l, {3, 2}, part).code, glyphon::status::bad_input);
    EXPECT_EQ(reader->strokes_energies(l, {blocks * chars}, part).code, glyphon::status::bad_input);
    EXPECT_EQ(reader->strokes_energies(l, {}, part).code, glyphon::status::bad_input);
    EXPECT_EQ(reader->strokes_energies({{{5, 5}}}, {0, 1}, part).code, glyphon::status::no_ink);
    std::vector<int> shortlisted;
    EXPECT_EQ(reader->shortlist_from_energies(part.data(), 9, shortlisted).code, glyphon::status::bad_input);
    glyphon::reading r;
    const std::vector<float> few(9, 1.0f);
    const glyphon::result wrong = reader->read_strokes_given(l, few.data(), few.size(), r);
    EXPECT_EQ(wrong.code, glyphon::status::bad_input);
    EXPECT_EQ(wrong.message.find('\n'), std::string::npos);
    // Without a shortlist there is no first stage to name one from.
    std::unique_ptr<glyphon::reader> plain;
    ASSERT_TRUE(glyphon::reader::make(set, {}, plain));
    const std::vector<float> first_stage(static_cast<size_t>(9 * first), 1.0f);
    EXPECT_EQ(plain->shortlist_from_energies(first_stage.data(), first_stage.size(), shortlisted).code,
              glyphon::status::bad_setting);
}

// Strokes are set upright by their points before they are drawn: a sheared drawing reads as the
// upright one (input points too), and a reading of strokes leaves the images' upright on.
TEST(Reader, UprightStrokesReadAsTheUprightDrawingAndImagesStayUpright)
{
    glyphon::samples set;
    ASSERT_TRUE(glyphon::samples::load(source + "/data/numeng.pos", set));
    std::unique_ptr<glyphon::reader> reader;
    ASSERT_TRUE(glyphon::reader::make(set, {.seed = 3, .shapes = true, .upright = 1}, reader));
    using strokes = std::vector<glyphon::stroke>;
    // Coordinates off the pixel grid's halves, so that a shear undone within a rounding of the
    // last bit draws the same pixels.
    const strokes h = {{{11.3, 3.7}, {11.3, 97.1}}, {{57.9, 3.7}, {57.9, 97.1}}, {{11.3, 50.4}, {57.9, 50.4}}};
    strokes leaning = h;
    for (glyphon::stroke& s : leaning)
        for (glyphon::point& p : s)
            p.x += 0.4 * (p.y - 50);
    glyphon::reading upright, sheared;
    ASSERT_TRUE(reader->read_strokes(h, upright));
    ASSERT_TRUE(reader->read_strokes(leaning, sheared));
    expect_same_reading(upright, sheared);

    const bytes image = read_file(source + "/input/numeng.1").substr(0, glyphon::image_bytes);
    glyphon::reading before, after;
    ASSERT_TRUE(reader->read_image(as_bits(image), image.size(), before));
    ASSERT_TRUE(reader->read_strokes(leaning, sheared));
    ASSERT_TRUE(reader->read_image(as_bits(image), image.size(), after));
    expect_same_reading(before, after);
    std::unique_ptr<glyphon::reader> plain;
    ASSERT_TRUE(glyphon::reader::make(set, {.seed = 3, .shapes = true}, plain));
    glyphon::reading not_upright;
    ASSERT_TRUE(plain->read_image(as_bits(image), image.size(), not_upright));
    const bool same_points =
        not_upright.input.size() == before.input.size() &&
        std::equal(before.input.begin(), before.input.end(), not_upright.input.begin(),
                   [](const glyphon::point& a, const glyphon::point& b) { return a.x == b.x && a.y == b.y; });
    EXPECT_FALSE(same_points) << "the image read upright has the plain reading's input points";
}

// Readers of one sample set share what the energy checks learn of its samples' grid positions,
// over their threads: a reading with that memory filled (by the same reader, or by another of
// the set, upright or not) has every candidate's energies of a reading of a set just loaded,
// and an upright reader of the set, whose samples are its own, reads as one of a set alone.
TEST(Reader, ReadersOfOneSetReadAsEachOfASetAlone)
{
    const std::string path = source + "/data/numeng-all.pos";
    glyphon::samples shared;
    ASSERT_TRUE(glyphon::samples::load(path, shared));
    glyphon::settings with{.seed = 5, .threads = 3, .energies = true, .shapes = true};
    ASSERT_TRUE(glyphon::accurate_settings(path, with));
    glyphon::settings upright_with = with;
    upright_with.upright = 1;
    std::vector<std::vector<glyphon::stroke>> drawings = {
        {{{20, 10}, {60, 10}, {40, 10}, {40, 90}}},              // a T
        {{{30, 20}, {70, 40}, {20, 80}}, {{60, 60}, {40, 90}}},  // a slanted scribble
    };
    if (small_test_inputs())
        drawings.resize(1);
    auto read_alone = [&](const glyphon::settings& s, const std::vector<glyphon::stroke>& strokes) {
        glyphon::samples own;
        EXPECT_TRUE(glyphon::samples::load(path, own));
        std::unique_ptr<glyphon::reader> reader;
        EXPECT_TRUE(glyphon::reader::make(own, s, reader));
        glyphon::reading out;
        EXPECT_TRUE(reader->read_strokes(strokes, out));
        return out;
    };
    auto expect_same_energies = [](const glyphon::reading& a, const glyphon::reading& b) {
        ASSERT_EQ(a.candidates.size(), b.candidates.size());
        for (size_t k = 0; k < a.candidates.size(); ++k) {
            EXPECT_EQ(a.candidates[k].character, b.candidates[k].character);
            EXPECT_EQ(a.candidates[k].block, b.candidates[k].block);
            for (int e = 0; e < 9; ++e)
                EXPECT_EQ(a.candidates[k].energy[e], b.candidates[k].energy[e]) << "candidate " << k << ", energy " << e;
        }
    };
    std::unique_ptr<glyphon::reader> plain, upright;
    ASSERT_TRUE(glyphon::reader::make(shared, with, plain));
    ASSERT_TRUE(glyphon::reader::make(shared, upright_with, upright));
    for (const auto& strokes : drawings) {
        const glyphon::reading alone = read_alone(with, strokes);
        const glyphon::reading upright_alone = read_alone(upright_with, strokes);
        ASSERT_GT(alone.candidates.size(), 62u * 4);
        for (int round = 0; round < 2; ++round) {   // the memory filled, then read from
            SCOPED_TRACE("round " + std::to_string(round));
            glyphon::reading got, got_upright;
            ASSERT_TRUE(upright->read_strokes(strokes, got_upright));
            ASSERT_TRUE(plain->read_strokes(strokes, got));
            expect_same_reading(alone, got);
            expect_same_energies(alone, got);
            expect_same_reading(upright_alone, got_upright);
            expect_same_energies(upright_alone, got_upright);
        }
    }
}
