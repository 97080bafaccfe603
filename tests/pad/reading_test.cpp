// glyphon-pad's readings apart from the window: a request owns what it reads (its parameters
// may change on the window's thread meanwhile), a dot is refused as too little ink, a failure
// of the core is told with the core's own line, and a sample file cut short says where.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <variant>

#include "pad/choice.h"
#include "pad/pad.h"
#include "pad/reading.h"
#include "pen/sample_writer.h"
#include "pen/trajectory.h"
#include "pen/uji.h"
#include "recognition/characters.h"
#include "scratch.h"

namespace {

const std::string SOURCE = GLYPHON_SOURCE_DIR;

// The first drawing of character c in the pad's test strokes (UJI writers 10 and 11).
trajectory fixture_drawing(char c)
{
    const std::string path = SOURCE + "/tests/pad/data/pad-strokes";
    const parse_result<std::vector<uji_sample>> parsed = parse_uji(read_file(path), 0, path);
    if (parsed.ok())
        for (const uji_sample& s : parsed.value)
            if (s.label == c)
                return s.strokes;
    return {};
}

decision_params shipped_params()
{
    decision_params_result read = read_decision_params(SOURCE + "/data/numeng-all.params");
    const decision_params* params = std::get_if<decision_params>(&read);
    return params != nullptr ? *params : decision_params{};
}

std::shared_ptr<const reading_samples> multi_samples()
{
    record_set set;
    std::string error;
    EXPECT_TRUE(load_sample_set(SOURCE + "/data/numeng-multi.pos", set, error)) << error;
    return make_reading_samples(set, set.blocks(), "numeng-multi.pos");
}

// A request whose writer's median size makes the strokes relative_size of it.
reading_request request_with(const trajectory& strokes, std::shared_ptr<const reading_samples> samples,
                             const decision_params& params, double relative_size)
{
    const ink_extent e = trajectory_extent(strokes);
    reading_request request;
    request.strokes = strokes;
    request.samples = std::move(samples);
    request.setup.vote = params.vote;
    request.setup.shortlist = params.shortlist;
    request.setup.case_rule = params.case_rule;
    request.setup.writer_size = ink_size(params.case_rule.measure, e.width, e.height) / relative_size;
    return request;
}

std::string answer(const reading_result& r)
{
    return std::string(r.best, 3) + " " + std::to_string(r.rank_sum[0]) + " " +
           std::to_string(r.votes[0]) + " " + std::to_string(r.votes[1]);
}

TEST(PadReading, ARequestOwnsItsParametersWhileTheWindowChangesThem)
{
    const trajectory o = fixture_drawing('o');
    ASSERT_FALSE(o.empty());
    const auto samples = multi_samples();
    decision_params params = shipped_params();
    ASSERT_GT(params.vote, 1);
    // A size at which the case rule changes the answer, so that a reading that looked at the
    // window's parameters instead of its own would read otherwise.
    double size = 0;
    std::string with_rule;
    for (double s : {0.2, 0.4, 0.6, 1.5, 2.5, 4.0}) {
        reading_request plain = request_with(o, samples, params, s);
        plain.setup.case_rule.reset();
        const std::string a = answer(read_drawing(request_with(o, samples, params, s)));
        if (a.substr(0, 1) != answer(read_drawing(plain)).substr(0, 1)) {
            size = s;
            with_rule = a;
            break;
        }
    }
    ASSERT_GT(size, 0) << "no size at which the case rule changes the reading of the o";

    // Made, then the window's parameters replaced (as Ctrl+O does) before and while it reads.
    const reading_request request = request_with(o, samples, params, size);
    params = decision_params{};
    EXPECT_EQ(answer(read_drawing(request)), with_rule);
    std::atomic<bool> done{false};
    reading_result on_thread;
    std::thread reading([&] {
        on_thread = read_drawing(request);
        done = true;
    });
    for (int k = 0; !done; ++k)
        params = k % 2 == 0 ? shipped_params() : decision_params{};
    reading.join();
    EXPECT_EQ(answer(on_thread), with_rule);
}

// The pad reads through the library's reader and nothing else: for the same strokes and the
// request's settings, its answer is the reader's, bit for bit (a reading set up by hand again,
// with its own decision, vote count or bent sample, would differ somewhere here).
TEST(PadReading, APadsReadingIsTheReadersReadingBitForBit)
{
    record_set shipped;
    std::string error;
    ASSERT_TRUE(load_sample_set(SOURCE + "/data/numeng-multi.pos", shipped, error)) << error;
    const decision_params params = shipped_params();
    // The writer's own drawings after the shipped blocks, as "yours and" the shipped reads.
    teach_drawings drawings;
    for (char c : {'7', 'L', 'o', 'a'})
        drawings.drawing[char_index(c)].push_back(fixture_drawing(c));
    const mixed_set both = mine_and_shipped(shipped, drawings);
    const auto plain_set = make_reading_samples(shipped, shipped.blocks(), "numeng-multi.pos");
    const auto mixed_samples = make_reading_samples(both.records, both.own_from_block, "yours and numeng-multi.pos");
    struct case_of {
        const char* what;
        std::shared_ptr<const reading_samples> samples;
        bool decided;
        int own_weight;
        double relative_size;
    };
    const case_of cases[] = {
        {"the plain ranking", plain_set, false, 1, 0},
        {"the parameters' vote, shortlist and case rule", plain_set, true, 1, 0},
        {"with the writer's size, small", plain_set, true, 1, 0.4},
        {"yours and the shipped, weighed", mixed_samples, true, 7, 1.5},
    };
    for (const case_of& k : cases)
        for (char c : {'7', 'L', 'o', 'e'}) {
            SCOPED_TRACE(std::string(k.what) + ", " + c);
            const trajectory strokes = fixture_drawing(c);
            ASSERT_FALSE(strokes.empty());
            reading_request request = request_with(strokes, k.samples, params, k.relative_size > 0 ? k.relative_size : 1);
            if (k.relative_size == 0)
                request.setup.writer_size = 0;
            if (!k.decided)
                request.setup = reading_setup{};
            request.setup.own_weight = k.own_weight;
            request.threads = 3;
            request.seed = 5;
            const reading_result pad = read_drawing(request);
            ASSERT_TRUE(pad.read) << pad.message;

            std::unique_ptr<glyphon::reader> reader;
            ASSERT_TRUE(glyphon::reader::make(k.samples->checked, reader_settings(request), reader));
            glyphon::reading direct;
            ASSERT_TRUE(reader->read_strokes(reader_strokes(strokes), direct));
            EXPECT_EQ(std::string(pad.best, 3), std::string(direct.best, 3));
            for (int place = 0; place < 3; ++place) {
                EXPECT_EQ(pad.rank_sum[place], direct.rank_sum[place]);
                EXPECT_EQ(pad.votes[place], direct.votes[place]);
            }
            EXPECT_EQ(pad.best_block, direct.block[0]);
            EXPECT_EQ(pad.resized, direct.by_size);
            EXPECT_EQ(k.decided && params.vote > 1, direct.voters > 0);
            ASSERT_EQ(pad.input.size(), direct.input.size());
            for (size_t i = 0; i < pad.input.size(); ++i) {
                EXPECT_EQ(pad.input[i].h, direct.input[i].x);
                EXPECT_EQ(pad.input[i].v, direct.input[i].y);
            }
            ASSERT_EQ(pad.bent.size(), direct.bent.size());
            ASSERT_FALSE(pad.bent.empty());
            for (size_t i = 0; i < pad.bent.size(); ++i) {
                EXPECT_EQ(pad.bent[i].h, direct.bent[i].x);
                EXPECT_EQ(pad.bent[i].v, direct.bent[i].y);
            }
        }
}

// The reader's settings of a request: its own, checked, the writer's blocks told apart only
// when the set has some after the shipped ones.
TEST(PadReading, ARequestsSettingsAreTheReadersOwn)
{
    const auto samples = multi_samples();
    const decision_params params = shipped_params();
    reading_request request = request_with(fixture_drawing('7'), samples, params, 0.5);
    request.seed = 9;
    request.threads = 4;
    request.blocks = 2;
    request.setup.own_weight = 3;
    const glyphon::settings with = reader_settings(request);
    EXPECT_EQ(with.seed, 9u);
    EXPECT_EQ(with.threads, 4);
    EXPECT_EQ(with.blocks, 2);
    EXPECT_EQ(with.vote, params.vote);
    EXPECT_EQ(with.shortlist, params.shortlist);
    EXPECT_EQ(with.own_weight, 3);
    EXPECT_EQ(with.own_from_block, 0);   // the set is all shipped
    EXPECT_EQ(with.writer_size, request.setup.writer_size);
    EXPECT_TRUE(with.shapes);
    EXPECT_EQ(with.sizes.groups, params.case_rule.groups);
    EXPECT_EQ(with.sizes.models.size(), params.case_rule.models.size());
    EXPECT_TRUE(glyphon::reader::check(samples->checked, with));
}

TEST(PadReading, ADotIsTooLittleInkNeverAnAnswer)
{
    const auto samples = multi_samples();
    // The reader's lines, as sentences.
    const std::pair<trajectory, std::string> cases[] = {
        {{{{5, 5}}}, "Too little ink to read: a dot or a speck."},                     // a click
        {{{{200, 200}}, {{200, 200}}}, "Too little ink to read: a dot or a speck."},   // two taps
        {{}, "No ink to read."},                                                       // nothing
    };
    for (const auto& [strokes, line] : cases) {
        reading_request request;
        request.strokes = strokes;
        request.samples = samples;
        const reading_result r = read_drawing(request);
        EXPECT_FALSE(r.read);
        EXPECT_EQ(r.outcome, reading_outcome::no_ink);
        EXPECT_EQ(r.message, line);
        EXPECT_EQ(r.best[0], '\0');
    }
    // A real drawing still reads.
    reading_request request;
    request.strokes = fixture_drawing('7');
    request.samples = samples;
    EXPECT_TRUE(read_drawing(request).read);
}

TEST(PadReading, AFailureOfTheCoreIsToldInItsOwnWords)
{
    // More blocks asked than the set holds: the core refuses the set, and the pad says what the
    // core said, not that the ink was wrong.
    const auto samples = multi_samples();
    reading_request request;
    request.strokes = fixture_drawing('7');
    request.samples = samples;
    request.blocks = samples->blocks() + 1;
    const reading_result r = read_drawing(request);
    EXPECT_FALSE(r.read);
    EXPECT_EQ(r.outcome, reading_outcome::failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(r.message.find("ink"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
}

TEST(PadFiles, ASampleFileCutShortSaysWhereItsBlocksEnd)
{
    scratch_folder scratch;
    const std::string whole = SOURCE + "/data/numeng-multi.pos";
    const std::string cut = scratch.path("cut.pos");
    const bytes all = read_file(whole);
    // Cut inside the third block's first record.
    record_set set;
    std::string error, warning;
    ASSERT_TRUE(load_sample_set(whole, set, error, &warning)) << error;
    EXPECT_EQ(warning, "");
    const std::vector<sample_record> first_two(set.records.begin(), set.records.begin() + 2 * 62);
    const size_t two_blocks = sample_file_bytes(first_two).size();
    ASSERT_TRUE(write_file(cut, all.substr(0, two_blocks + 10)));
    ASSERT_TRUE(load_sample_set(cut, set, error, &warning)) << error;
    EXPECT_EQ(set.blocks(), 2);
    EXPECT_NE(warning.find("cut.pos"), std::string::npos) << warning;
    EXPECT_NE(warning.find("2 whole blocks"), std::string::npos) << warning;
}

}  // namespace
