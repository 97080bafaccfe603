/*
 * Turns the writer's choice into what a reading takes: a sample set from samples_of_choice and a
 * way of deciding from setup_of_choice. Both take the same choice and drawings, so call them with
 * the same values or the blocks and their weighing disagree. For the mixed choice the drawings are
 * used twice, as extra blocks and as measurements that adapt the case rule. The functions keep no
 * state between calls; params_beside alone reads files here.
 */
#include "pad/choice.h"

#include <algorithm>
#include <iterator>
#include <variant>
#include <vector>

#include "pen/trajectory.h"
#include "platform/data_path.h"
#include "platform/files.h"
#include "recognition/characters.h"
#include "recognition/limits.h"

std::shared_ptr<const reading_samples> samples_of_choice(set_choice choice, const record_set& shipped,
                                                         const std::string& shipped_file,
                                                         const record_set& mine,
                                                         const teach_drawings& drawings)
{
    switch (choice) {
    case SHIPPED_SAMPLES:
        // The second argument is the block where the writer's own begin: the block count here, so
        // none are, and 0 for MY_SAMPLES, so all are.
        return shipped.blocks() == 0 ? nullptr : make_reading_samples(shipped, shipped.blocks(), shipped_file);
    case MY_SAMPLES:
        return mine.blocks() == 0 ? nullptr : make_reading_samples(mine, 0, "your samples alone");
    case MINE_AND_SHIPPED: {
        mixed_set both = mine_and_shipped(shipped, drawings);
        // The emptiness test must come before the move, which gives the records away; the counts
        // passed beside them are plain integers and stay valid.
        return both.records.blocks() == 0
                   ? nullptr
                   : make_reading_samples(std::move(both.records), both.own_from_block,
                                          "yours and " + shipped_file, both.rounds, both.rounds_read);
    }
    }
    return nullptr;
}

mixed_set mine_and_shipped(const record_set& shipped, const teach_drawings& drawings)
{
    mixed_set both;
    both.records = shipped;
    both.own_from_block = shipped.blocks();
    // The inner min keeps the room from going negative when the shipped blocks alone exceed
    // MAX_BLOCK. own_blocks divides the room by its blocks per round: room for 64 at 3 a round
    // reads 21 rounds, 63 blocks.
    own_rounds own = own_blocks(drawings, MAX_BLOCK - std::min(shipped.blocks(), MAX_BLOCK));
    both.rounds = own.rounds;
    both.rounds_read = own.rounds_read;
    both.records.records.insert(both.records.records.end(), std::make_move_iterator(own.set.records.begin()),
                                std::make_move_iterator(own.set.records.end()));
    return both;
}

double writer_size(const teach_drawings& drawings, size_measure measure)
{
    std::vector<double> sizes;
    for (const auto& of_character : drawings.drawing)
        for (const trajectory& drawing : of_character) {
            const ink_extent e = trajectory_extent(drawing);
            sizes.push_back(ink_size(measure, e.width, e.height));
        }
    if (sizes.size() < 5)
        return 0;
    // A partial sort is enough for one element. An even count takes the upper middle: of six
    // sizes, the fourth smallest.
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const double median = sizes[sizes.size() / 2];
    // Callers get a positive size or 0, so 0 can stand for unknown.
    return median > 0 ? median : 0;
}

case_rule_params own_case_rule(const decision_params& params, const teach_drawings& drawings)
{
    const size_measure measure = params.case_rule.measure;
    const double median = writer_size(drawings, measure);
    // The median divides each character's size below, so an unknown one (0) must leave here.
    if ((!params.own_size.given && !params.own_shape.given) || !(median > 0))
        return params.case_rule;
    // Sorts its argument in place and needs at least one value. An even count gives the mean of
    // the middle two: 2, 4, 10, 20 gives 7.
    const auto median_of = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        const size_t half = v.size() / 2;
        return v.size() % 2 == 1 ? v[half] : (v[half - 1] + v[half]) / 2;
    };
    std::vector<own_character_size> drawn;
    for (int c = 0; c < MAX_CHAR; ++c) {
        std::vector<double> sizes, aspects;
        std::vector<int> strokes;
        for (const trajectory& drawing : drawings.drawing[c]) {
            const ink_extent e = trajectory_extent(drawing);
            sizes.push_back(ink_size(measure, e.width, e.height));
            aspects.push_back(ink_aspect(e.width, e.height));
            strokes.push_back(drawn_strokes(drawing));
        }
        // The three lists grow together, so this one check covers them all.
        if (sizes.empty())
            continue;
        // The strokes the writer draws it with: the median count (the lower of two middle ones).
        std::sort(strokes.begin(), strokes.end());
        // Size is a ratio to the writer's own median: 30 against 20 gives 1.5. Strokes stay a
        // whole number: 1, 1, 2, 2 takes index 1, so 1.
        drawn.push_back({char_table[c], median_of(sizes) / median, median_of(aspects),
                         strokes[(strokes.size() - 1) / 2]});
    }
    return personal_case_rule(params.case_rule, params.own_size, drawn, params.own_shape);
}

reading_setup setup_of_choice(set_choice choice, const decision_params* params,
                              const teach_drawings& drawings)
{
    reading_setup setup;
    if (choice == MY_SAMPLES || params == nullptr)
        return setup;
    setup.vote = params->vote;
    setup.shortlist = params->shortlist;
    setup.case_rule = choice == MINE_AND_SHIPPED ? own_case_rule(*params, drawings) : params->case_rule;
    // Measured as the case rule measures, since the two are compared; set for the shipped samples
    // too.
    setup.writer_size = writer_size(drawings, params->case_rule.measure);
    if (choice == MINE_AND_SHIPPED)
        setup.own_weight = params->own_weight;
    return setup;
}

int32_t readable_blocks(const reading_samples* samples)
{
    return samples == nullptr ? 0 : std::min(samples->blocks(), MAX_BLOCK);
}

std::string samples_description(set_choice choice, const reading_samples* samples, bool with_rounds)
{
    if (samples == nullptr)
        return "no samples";
    const int blocks = readable_blocks(samples);
    std::string text = samples->name + ", ";
    if (choice == MINE_AND_SHIPPED) {
        // With 127 readable blocks and the writer's from 64, this reads "64 + 63 blocks". The max
        // shows 0 when the shipped blocks alone pass the readable limit.
        text += std::to_string(samples->own_from_block) + " + " +
                std::to_string(std::max(blocks - samples->own_from_block, 0)) + " blocks";
        if (with_rounds && samples->own_rounds_read < samples->own_rounds)
            text += samples->own_rounds_read == 0
                        ? ": none of your " + std::to_string(samples->own_rounds) + " rounds fit"
                        : ": the newest " + std::to_string(samples->own_rounds_read) + " of your " +
                              std::to_string(samples->own_rounds) + " rounds, the most that fit";
    } else
        text += std::to_string(blocks) + (blocks == 1 ? " block" : " blocks");
    return text;
}

set_choice choice_at_start(const std::string& saved, int32_t mine_blocks, int32_t shipped_blocks)
{
    if (saved == CHOICE_NAMES[MY_SAMPLES] && mine_blocks > 0)
        return MY_SAMPLES;
    if (saved == CHOICE_NAMES[MINE_AND_SHIPPED] && mine_blocks > 0)
        return shipped_blocks > 0 ? MINE_AND_SHIPPED : MY_SAMPLES;
    // Also the answer for an unknown saved name, even with no shipped blocks; samples_of_choice
    // then returns null.
    return SHIPPED_SAMPLES;
}

set_choice choice_after_teaching(int32_t shipped_blocks)
{
    return shipped_blocks > 0 ? MINE_AND_SHIPPED : MY_SAMPLES;
}

std::optional<decision_params> params_beside(const std::string& sample_file, std::string& problem)
{
    // Cleared first, so that an empty problem with no result means the file is missing.
    problem.clear();
    const std::string name = params_path(sample_file);
    std::string bytes, error;
    // The bytes go unused: this read only tells a missing file, which is no problem, from one that
    // read_decision_params must accept or explain.
    if (read_whole_file(name, bytes, error) == file_read::missing)
        return std::nullopt;
    decision_params_result read = read_decision_params(name);
    if (const decision_params* params = std::get_if<decision_params>(&read))
        return *params;
    problem = std::get<decision_params_error>(read).message;
    return std::nullopt;
}
