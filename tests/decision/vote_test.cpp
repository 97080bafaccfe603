// The decision steps after the ranking: the vote of the k best candidates, the case rule and
// the reader of the parameter file, over tables of cases and the shipped parameter file.
#include "decision/vote.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Builds the input of vote_best_three in rank order. A candidate past the end of weights gets
// weight 1, so the default empty list gives an unweighted vote and a short list weights only the
// leading places.
std::vector<vote_candidate> ranking(const std::string& chars, const std::vector<int>& weights = {})
{
    std::vector<vote_candidate> out;
    for (size_t i = 0; i < chars.size(); ++i)
        out.push_back({chars[i], i < weights.size() ? weights[i] : 1});
    return out;
}

// Turns answers into a string, so a failed comparison prints the characters in order and its
// length shows how many answers came back.
std::string text(const std::vector<char>& chars)
{
    return std::string(chars.begin(), chars.end());
}

struct vote_case {
    const char* what;
    std::string ranked;        // characters in rank order
    std::vector<int> weights;  // empty: all 1
    // How many leading candidates vote. 0 is a legal value and acts as 1, and a k larger than the
    // ranking is allowed too.
    int k;
    // The expected answers, best first. It is shorter than three when the ranking holds fewer
    // different characters.
    std::string best;
};

// Each row can be checked by hand: the candidate at place p, counted from 0, gives its character k
// - p points times its weight. Equal sums go to the character ranked first, and places left empty
// are filled from the rest of the ranking.
TEST(Vote, TableOfRankings)
{
    // In ABBB with k 4, A has 4 points and B has 3 + 2 + 1 = 6, so B leads. In ABBA both have 5
    // and A was ranked first. In AB with weights 1 and 4, A has 2 * 1 = 2 and B has 1 * 4 = 4. In
    // ABCDDDD with k 7, D has 4 + 3 + 2 + 1 = 10 against A's 7. In ABCDDD with k 6, D has 3 + 2 +
    // 1 = 6, equal to A, so A stays ahead and D comes before B with 5.
    const vote_case cases[] = {
        {"k = 1 is the ranking's first three", "ABBCAD", {}, 1, "ABC"},
        {"k = 0 is the ranking's first three", "ABBCAD", {}, 0, "ABC"},
        {"three close votes beat the first", "ABBB", {}, 4, "BA"},
        {"equal votes go to the character ranked first", "ABBA", {}, 4, "AB"},
        {"equal votes the other way round", "BAAB", {}, 4, "BA"},
        {"fewer than three voted: the ranking fills in", "AABCD", {}, 2, "ABC"},
        {"k beyond the candidates", "ABC", {}, 10, "ABC"},
        {"a heavier own drawing wins", "AB", {1, 4}, 2, "BA"},
        {"weights only count within k", "ABC", {1, 1, 100}, 2, "ABC"},
        {"one character only", "AAAA", {}, 3, "A"},
        {"many low places beat one high place", "ABCDDDD", {}, 7, "DAB"},
        {"equal sums: the first ranked of them", "ABCDDD", {}, 6, "ADB"},
    };
    for (const vote_case& c : cases)
        EXPECT_EQ(text(vote_best_three(ranking(c.ranked, c.weights), c.k)), c.best) << c.what;
}

// With equal weights the vote's first answer has the most (k - place) points: checked against
// the sums themselves over many rankings of few characters, where ties are frequent.
TEST(Vote, FirstAnswerHasMostVotes)
{
    // A fixed seed gives the same 500 rankings on every run, so a failure can be reproduced from
    // the ranking and k it prints.
    unsigned state = 12345;
    for (int trial = 0; trial < 500; ++trial) {
        std::string chars;
        for (int i = 0; i < 12; ++i) {
            // Unsigned arithmetic wraps without undefined behaviour. The letter is taken from the
            // bits above the low 16, because the low bits of such a generator repeat after short
            // periods.
            state = state * 1103515245u + 12345u;
            chars += static_cast<char>('a' + (state >> 16) % 4);
        }
        // k runs through 1 to 12 over and over. It never exceeds the 12 characters of a ranking,
        // so chars[p] below stays in range.
        const int k = 1 + trial % 12;
        const std::vector<char> best = vote_best_three(ranking(chars), k);
        std::map<char, int> sum;
        std::map<char, int> first;
        for (int p = 0; p < k; ++p) {
            sum[chars[p]] += k - p;
            // try_emplace leaves an existing entry alone, so first holds the best place of each
            // character, which is what settles a tie.
            first.try_emplace(chars[p], p);
        }
        for (const auto& [c, s] : sum) {
            // No voted character may have a larger sum than the answer. Where one has the same
            // sum, the check below also requires the answer to have been ranked no later than it.
            ASSERT_GE(sum[best[0]], s) << chars << " k " << k;
            if (s == sum[best[0]]) {
                ASSERT_LE(first[best[0]], first[c]) << chars << " k " << k;
            }
        }
    }
}

// The rule most of the case tests share. Means and SDs are in the log of the relative size, so c
// and C, at -0.3 and 0.1, meet halfway at -0.1. The order of the models matters: one test erases C
// by its index and another compares the models with a list in this order.
case_rule_params two_groups()
{
    case_rule_params p;
    p.margin = 0.5;
    p.groups = {"cC", "oO0"};
    p.models = {{'c', -0.3, 0.1}, {'C', 0.1, 0.1}, {'o', -0.3, 0.1}, {'O', 0.1, 0.15},
                {'0', 0.2, 0.1}};
    return p;
}

// One row for apply_case_rule. The size is kept as a log to compare directly with the model means,
// and the test passes exp(log_size) because the rule takes the plain ratio.
struct case_case {
    const char* what;
    std::string answers;
    double log_size;   // log of the size over the writer's median
    std::string out;
};

// Only the first answer is put to the rule. If another member of its group fits the size better by
// more than the margin, that member moves to the front, the others keep their order behind it, and
// the list is cut to three.
TEST(CaseRule, TableOfSizes)
{
    // At 0.1 a c is 4 SDs from its mean and C is 0, so cea becomes Cce and a drops out. At -0.1
    // both are 2 SDs away, so neither beats the other by the margin and c stays. For a large o at
    // 0.3, O is 0.2 / 0.15 = 1.33 SDs away and 0 is 1 SD away with a smaller SD, so 0 wins. In ecC
    // the first answer e has no group, so the c behind it is not examined.
    const case_case cases[] = {
        {"a small c stays c", "cea", -0.3, "cea"},
        {"a large c becomes C, c keeps its place after it", "cea", 0.1, "Cce"},
        {"a small C becomes c", "Cea", -0.3, "cCe"},
        {"near the middle the margin keeps the answer", "cea", -0.1, "cea"},
        {"an answer in no group is kept", "ecC", 0.1, "ecC"},
        {"the variant already among the answers moves up", "ceC", 0.1, "Cce"},
        {"three of a group: a small O becomes o", "O0a", -0.3, "oO0"},
        {"three of a group: a large o becomes 0", "oab", 0.3, "0oa"},
        {"fewer than three answers", "c", 0.1, "Cc"},
    };
    const case_rule_params p = two_groups();
    // The exact output is compared, so a wrong order or a lost or doubled answer fails as well as
    // a wrong first character.
    for (const case_case& c : cases) {
        const std::vector<char> answers(c.answers.begin(), c.answers.end());
        EXPECT_EQ(text(apply_case_rule(answers, std::exp(c.log_size), p)), c.out) << c.what;
    }
}

// The rule needs a usable size and a model to compare with. Zero, a negative number and NaN have
// no usable log and count as an unknown size, so the answers come back as they were.
TEST(CaseRule, NoSizeOrNoModelKeepsTheAnswers)
{
    case_rule_params p = two_groups();
    const std::vector<char> answers = {'c', 'e', 'a'};
    EXPECT_EQ(text(apply_case_rule(answers, 0.0, p)), "cea");
    EXPECT_EQ(text(apply_case_rule(answers, -1.0, p)), "cea");
    EXPECT_EQ(text(apply_case_rule(answers, std::nan(""), p)), "cea");
    // At 0.1 this c would become C, as in the table above. Without a model of C there is nothing
    // to compare it with, so c stays. An empty answer list must come back empty.
    p.models.erase(p.models.begin() + 1);   // no model of C
    EXPECT_EQ(text(apply_case_rule(answers, std::exp(0.1), p)), "cea");
    EXPECT_TRUE(apply_case_rule({}, 1.0, p).empty());
}

// The rule made the writer's own: a character the writer drew takes the blend of its mean and
// the log of the drawing's relative size, its SD scaled; a character not drawn keeps its model.
TEST(CaseRule, PersonalFromTheWritersDrawings)
{
    const case_rule_params shipped = two_groups();   // margin 0.5
    // A quarter of each new mean comes from the shipped model and three quarters from the writer's
    // drawing. The SD is halved, and 1.5 takes the place of the shipped margin.
    const own_size_params own{.given = true, .blend = 0.25, .sd_factor = 0.5, .margin = 1.5};
    // c and O have usable sizes. The other three entries must not disturb the rule: e has no
    // shipped model to adjust, 0 means an unknown size, and NaN is no size at all.
    const own_character_size drawn[] = {{'c', std::exp(-0.1)}, {'O', std::exp(0.3)}, {'e', 2.0},
                                        {'0', 0.0}, {'o', std::nan("")}};
    const case_rule_params p = personal_case_rule(shipped, own, drawn);
    // The drawn e must not add a model. This check also makes it possible to walk the models by
    // index beside the expected values below.
    ASSERT_EQ(p.models.size(), shipped.models.size());
    EXPECT_EQ(p.groups, shipped.groups);
    EXPECT_EQ(p.measure, shipped.measure);
    EXPECT_EQ(p.margin, 1.5);
    struct want { char c; double mean, sd; };
    // For c the mean is -0.075 - 0.075 = -0.15 and the SD 0.1 * 0.5 = 0.05. For O they are 0.025 +
    // 0.225 = 0.25 and 0.15 * 0.5 = 0.075. The rows follow the order of the models in two_groups.
    const want wants[] = {
        {'c', 0.25 * -0.3 + 0.75 * -0.1, 0.05},   // drawn
        {'C', 0.1, 0.1},                          // not drawn: the shipped model
        {'o', -0.3, 0.1},                         // a relative size that is no size
        {'O', 0.25 * 0.1 + 0.75 * 0.3, 0.075},    // drawn
        {'0', 0.2, 0.1},                          // 0: unknown size
    };
    for (size_t i = 0; i < std::size(wants); ++i) {
        EXPECT_EQ(p.models[i].character, wants[i].c);
        // The blend goes through exp and a log, so the values can differ from the written sums in
        // the last digits and need a tolerance.
        EXPECT_NEAR(p.models[i].mean, wants[i].mean, 1e-12) << wants[i].c;
        EXPECT_NEAR(p.models[i].sd, wants[i].sd, 1e-12) << wants[i].c;
    }
    // A writer whose c is as large as the shipped C keeps a c of that size a c.
    EXPECT_EQ(text(apply_case_rule({'c', 'e'}, std::exp(0.1), shipped)), "Cce");
    // With blend 0 the model of c takes its mean wholly from the drawing, 0.1, the same as C. Ink
    // of that size then fits both equally, and a tie keeps the answer even with margin 0.
    const own_character_size large_c[] = {{'c', std::exp(0.1)}};
    const own_size_params all_own{.given = true, .blend = 0, .sd_factor = 1, .margin = 0};
    EXPECT_EQ(text(apply_case_rule({'c', 'e'}, std::exp(0.1), personal_case_rule(shipped, all_own, large_c))),
              "ce");
}

// Three ways to have nothing of the writer's to use: parameters that were not given, a drawing of
// a character without a model, and no drawings. Even the margin must stay the shipped one,
// although the last two cases pass an own margin of 3.
TEST(CaseRule, PersonalLeavesTheRuleWithoutOwnSizes)
{
    const case_rule_params shipped = two_groups();
    const own_character_size drawn[] = {{'c', 2.0}};
    const own_character_size untaught[] = {{'e', 2.0}};
    const own_size_params own{.given = true, .blend = 0.5, .sd_factor = 2, .margin = 3};
    for (const case_rule_params& p :
         {personal_case_rule(shipped, own_size_params{}, drawn), personal_case_rule(shipped, own, untaught),
          personal_case_rule(shipped, own, {})}) {
        EXPECT_EQ(p.margin, shipped.margin);
        for (size_t i = 0; i < p.models.size(); ++i) {
            EXPECT_EQ(p.models[i].mean, shipped.models[i].mean);
            EXPECT_EQ(p.models[i].sd, shipped.models[i].sd);
        }
    }
}

// The writer's own boxes: in a case group the aspect of the writer's own drawings joins the
// size (a writer's 0 is narrower than their O); among the first three the answer gives way to a
// taught alternative whose box fits the ink better by more than the margin.
struct shape_case {
    const char* what;
    std::string answers;
    double log_size;
    double aspect;     // the ink's width / height (0: unknown)
    std::string out;
};

// The same answers are judged by two rules made from the same drawings, one with the aspect joined
// to the size inside case groups and one that also compares boxes among the first three answers.
TEST(CaseRule, OwnShapeTable)
{
    case_rule_params shipped = two_groups();
    // O and 0 get the same model here, so size alone cannot separate them and a change between the
    // two can come only from the aspect.
    shipped.models = {{'c', -0.3, 0.1}, {'C', 0.1, 0.1}, {'o', -0.3, 0.1}, {'O', 0.1, 0.1},
                      {'0', 0.1, 0.1}};
    // The writer's 0 is narrow, the O round, both as tall; I narrow, 8 half as wide as tall.
    const own_character_size drawn[] = {{'0', std::exp(0.1), 0.5}, {'O', std::exp(0.1), 1.0},
                                        {'o', std::exp(-0.3), 1.0}, {'I', 1.0, 0.15},
                                        {'8', 1.0, 0.55}, {'c', std::exp(-0.3), 0.9}};
    // The box fields are left unset, which keeps the box step off: with this rule I8a stays as it
    // is even for ink as wide as the writer's 8.
    const own_shape_params in_groups{.given = true, .aspect_sd = 0.1, .aspect_margin = 0.5};
    own_shape_params with_box = in_groups;
    with_box.box_aspect_sd = 0.2;
    with_box.box_size_sd = 0.3;
    with_box.box_margin = 2;
    // The default own_size_params leaves means, SDs and margin as shipped, so differences in the
    // results come from the own shapes alone.
    const case_rule_params groups = personal_case_rule(shipped, own_size_params{}, drawn, in_groups);
    const case_rule_params boxes = personal_case_rule(shipped, own_size_params{}, drawn, with_box);
    // At log size 0.1 both O and 0 fit by size. Aspect 0.5 is the writer's 0 and 1.0 their O, so
    // each replaces the other when the ink has its shape. C was not drawn, so its group ignores
    // the aspect: at -0.3 the size alone turns C into c, although 4.0 is far from the 0.9 of the
    // writer's c.
    const shape_case cases[] = {
        {"a narrow O becomes the writer's 0", "Oab", 0.1, 0.5, "0Oa"},
        {"a round 0 becomes the writer's O", "0ab", 0.1, 1.0, "O0a"},
        {"a round O stays O", "Oab", 0.1, 1.0, "Oab"},
        {"no aspect: the size alone, a tie keeps O", "Oab", 0.1, 0.0, "Oab"},
        {"C untaught: the group keeps the size rule", "Cab", -0.3, 4.0, "cCa"},
        {"an answer in no group is kept without the box step", "I8a", 0.0, 0.55, "I8a"},
    };
    for (const shape_case& c : cases) {
        const std::vector<char> answers(c.answers.begin(), c.answers.end());
        EXPECT_EQ(text(apply_case_rule(answers, std::exp(c.log_size), groups, c.aspect)), c.out) << c.what;
    }
    const shape_case box_cases[] = {
        {"a wide I gives way to the writer's 8", "I8a", 0.0, 0.55, "8Ia"},
        {"the third place too", "Ia8", 0.0, 0.55, "8Ia"},
        {"a narrow I stays I", "I8a", 0.0, 0.15, "I8a"},
        {"within the margin the answer stays", "I8a", 0.0, 0.3, "I8a"},
        {"an untaught alternative is no box to fit", "IZa", 0.0, 2.0, "IZa"},
        {"an untaught answer keeps its place", "Z8a", 0.0, 0.55, "Z8a"},
        {"no aspect: no box step", "I8a", 0.0, 0.0, "I8a"},
    };
    for (const shape_case& c : box_cases) {
        const std::vector<char> answers(c.answers.begin(), c.answers.end());
        EXPECT_EQ(text(apply_case_rule(answers, std::exp(c.log_size), boxes, c.aspect)), c.out) << c.what;
    }
    // Without the own-shape line the boxes are not kept and the aspect changes nothing.
    const case_rule_params plain = personal_case_rule(shipped, own_size_params{}, drawn);
    // With these same arguments but an own-shape setting, O became 0 at aspect 0.5. Here no boxes
    // are kept and the shipped models tie on size, so O stays.
    EXPECT_TRUE(plain.own_boxes.empty());
    EXPECT_EQ(text(apply_case_rule({'O', 'a', 'b'}, std::exp(0.1), plain, 0.5)), "Oab");
    EXPECT_EQ(boxes.own_boxes.size(), std::size(drawn));
    EXPECT_EQ(boxes.margin, shipped.margin);
}

// The writer's 5 of two strokes and S of one, both boxes alike; a q of two strokes taught, 9 not.
TEST(CaseRule, OwnStrokesTable)
{
    // The fields are character, relative size, aspect and stroke count. Since 5 and S share size
    // and aspect, only the stroke count can separate them, and neither is in a case group, so the
    // size rule stays out of it.
    const own_character_size drawn[] = {{'5', 1.0, 0.6, 2}, {'S', 1.0, 0.6, 1}, {'q', 1.0, 0.6, 2},
                                        {'a', 1.0, 0.6, 1}};
    // The two rules differ only in stroke_p, which is unset here, so the last row of the table can
    // show that the stroke count then has no effect.
    const own_shape_params boxes_only{.given = true, .box_aspect_sd = 0.2, .box_margin = 1};
    own_shape_params with_strokes = boxes_only;
    with_strokes.stroke_p = 0.1;   // log(0.9 / 0.1) = 2.2, over the margin
    const case_rule_params plain = personal_case_rule(two_groups(), own_size_params{}, drawn, boxes_only);
    const case_rule_params stroked = personal_case_rule(two_groups(), own_size_params{}, drawn, with_strokes);
    struct stroke_case {
        const char* what;
        const case_rule_params* rule;
        std::string answers;
        int ink_strokes;
        std::string out;
    };
    // Ink of two strokes agrees with the 5 and not with the S, an advantage of 2.2 against a
    // margin of 1, so 5 moves to the front. A count of 0 means unknown and leaves the two boxes
    // tied. The q stays although its two strokes disagree with the ink's one, because neither 9
    // nor Z has a drawing to compare.
    const stroke_case cases[] = {
        {"an S of two strokes gives way to the writer's 5", &stroked, "S5a", 2, "5Sa"},
        {"from the third place too", &stroked, "Sa5", 2, "5Sa"},
        {"an S of one stroke stays S", &stroked, "S5a", 1, "S5a"},
        {"the strokes unknown: the boxes alone", &stroked, "S5a", 0, "S5a"},
        {"an untaught 9 is no box to fit", &stroked, "q9Z", 1, "q9Z"},
        {"an untaught answer keeps its place", &stroked, "95a", 2, "95a"},
        {"without own-strokes the strokes count for nothing", &plain, "S5a", 2, "S5a"},
    };
    for (const stroke_case& c : cases) {
        const std::vector<char> answers(c.answers.begin(), c.answers.end());
        // Relative size 1 and aspect 0.6 match the drawn boxes exactly, so neither size nor aspect
        // adds a preference of its own.
        EXPECT_EQ(text(apply_case_rule(answers, 1.0, *c.rule, 0.6, c.ink_strokes)), c.out) << c.what;
    }
    ASSERT_EQ(stroked.own_boxes.size(), std::size(drawn));
    // own_boxes keeps the order of the drawings and carries their stroke counts along.
    EXPECT_EQ(stroked.own_boxes[0].strokes, 2);
    EXPECT_EQ(stroked.own_boxes[1].strokes, 1);
}

// The width comes before the height in the arguments. The height measure takes 20 of 30 by 20, and
// the side measure takes the longer side, 30. The result is at least 1, because the case rule
// reads 0 as an unknown size.
TEST(CaseRule, InkSize)
{
    EXPECT_EQ(ink_size(size_measure::height, 30, 20), 20);
    EXPECT_EQ(ink_size(size_measure::side, 30, 20), 30);
    EXPECT_EQ(ink_size(size_measure::height, 30, 0), 1);   // a flat stroke still has a size
}

// Besides each setting, this text covers what the parser must tolerate: a comment line, a blank
// line, a Windows line ending, leading spaces and several spaces between fields.
const char* const full_file =
    "# made by hand\n"
    "vote 16\r\n"
    "shortlist 8\n"
    "\n"
    "own-weight 4\n"
    "size-measure side\n"
    "size-margin 0.25\n"
    "case c C\n"
    "case o O 0\n"
    "size c -0.3 0.1\n"
    "size C 0.1 0.1\n"
    "  size o -0.3   0.1\n"
    "size O 0.1 0.15\n"
    "size 0 0.2 0.1\n"
    "own-size 0.25 0.75 1\n"
    "own-shape 0.1 0.5 0.2 0 3\n"
    "own-strokes 0.2\n";

TEST(Params, FullFile)
{
    const decision_params_result r = parse_decision_params(full_file, "x.params");
    // The message after << is evaluated only when the assertion fails. That matters, because
    // std::get for the error would throw when the result holds the parameters.
    ASSERT_TRUE(std::holds_alternative<decision_params>(r))
        << std::get<decision_params_error>(r).message;
    const decision_params& p = std::get<decision_params>(r);
    EXPECT_EQ(p.vote, 16);
    EXPECT_EQ(p.shortlist, 8);
    EXPECT_EQ(p.own_weight, 4);
    EXPECT_EQ(p.case_rule.measure, size_measure::side);
    // The values are compared exactly: a number read from the text must be the same double as the
    // literal written here.
    EXPECT_EQ(p.case_rule.margin, 0.25);
    EXPECT_EQ(p.case_rule.groups, (std::vector<std::string>{"cC", "oO0"}));
    ASSERT_EQ(p.case_rule.models.size(), 5u);
    // Models stay in the order of their size lines, so index 3 is the fourth of them, O.
    EXPECT_EQ(p.case_rule.models[3].character, 'O');
    EXPECT_EQ(p.case_rule.models[3].mean, 0.1);
    EXPECT_EQ(p.case_rule.models[3].sd, 0.15);
    EXPECT_TRUE(p.own_size.given);
    EXPECT_EQ(p.own_size.blend, 0.25);
    EXPECT_EQ(p.own_size.sd_factor, 0.75);
    EXPECT_EQ(p.own_size.margin, 1.0);
    EXPECT_TRUE(p.own_shape.given);
    EXPECT_EQ(p.own_shape.aspect_sd, 0.1);
    EXPECT_EQ(p.own_shape.aspect_margin, 0.5);
    EXPECT_EQ(p.own_shape.box_aspect_sd, 0.2);
    // 0 is accepted for an SD in the own-shape line, although the smallest SD other than 0 is
    // 0.01.
    EXPECT_EQ(p.own_shape.box_size_sd, 0.0);
    EXPECT_EQ(p.own_shape.box_margin, 3.0);
    EXPECT_EQ(p.own_shape.stroke_p, 0.2);
    // The parsed rule decides as the one built by hand.
    EXPECT_EQ(text(apply_case_rule({'c', 'e'}, std::exp(0.1), p.case_rule)), "Cce");
}

// The vote line is the only one a file must have. The others fall back to values that change
// nothing: no shortlist, own drawings weighted 1, no case groups and no own settings.
TEST(Params, VoteAloneIsEnough)
{
    const decision_params_result r = parse_decision_params("vote 12\n", "v.params");
    ASSERT_TRUE(std::holds_alternative<decision_params>(r));
    const decision_params& p = std::get<decision_params>(r);
    EXPECT_EQ(p.vote, 12);
    EXPECT_EQ(p.shortlist, 0);
    EXPECT_EQ(p.own_weight, 1);
    EXPECT_TRUE(p.case_rule.groups.empty());
    EXPECT_FALSE(p.own_size.given);
    EXPECT_FALSE(p.own_shape.given);
    EXPECT_EQ(p.own_shape.stroke_p, 0.0);
}

struct bad_case {
    std::string text;
    std::string message;
};

// Whole messages are compared, so their wording is part of what the parser promises. A fault in
// one line names that line, counted from 1, while a fault of the file as a whole names only the
// file.
TEST(Params, ErrorsNameFileAndLine)
{
    // The usage texts are shared by several rows, because a wrong field count, a value out of
    // range and a NaN or infinity all get the same message.
    const std::string own_size_usage =
        "own-size takes a blend from 0 to 1, an SD factor from 0.1 to 10 and a margin of 0 or more";
    const std::string own_shape_usage =
        "own-shape takes an aspect SD, a margin, a box aspect SD, a box size SD (each 0 or 0.01 to 10) "
        "and a box margin (margins 0 or more)";
    const std::string own_strokes_usage = "own-strokes takes how often a writer's stroke count changes, 0.01 to 0.5";
    const bad_case cases[] = {
        {"vote 16\nvotes 3\n", "b.params:2: unknown setting 'votes'"},
        {"vote sixteen\n", "b.params:1: vote takes one whole number"},
        {"vote 16 4\n", "b.params:1: vote takes one whole number"},
        {"vote 0\n", "b.params:1: vote must be 1 to 3968"},
        {"vote 16\n# again\nvote 8\n", "b.params:3: vote given twice"},
        {"vote 16\nshortlist 2\n", "b.params:2: shortlist must be 0 or 3 to 62"},
        {"vote 16\nown-weight 0\n", "b.params:2: own-weight must be 1 to 1000"},
        {"vote 16\nsize-measure width\n", "b.params:2: size-measure takes height or side"},
        {"vote 16\nsize-margin -1\n", "b.params:2: size-margin takes one number, 0 or more"},
        {"vote 16\nsize-margin inf\n", "b.params:2: size-margin takes one number, 0 or more"},
        {"vote 16\ncase c\n", "b.params:2: case takes two or more characters"},
        {"vote 16\ncase c %\n", "b.params:2: '%' is not one of 0-9, A-Z, a-z"},
        {"vote 16\ncase c C\ncase C c\n", "b.params:3: 'C' is in two case groups"},
        {"vote 16\ncase c c\n", "b.params:2: 'c' given twice"},
        {"vote 16\nsize c 0.1\n", "b.params:2: size takes a character, a mean and a standard deviation"},
        {"vote 16\nsize c 0.1 0\n", "b.params:2: the standard deviation must be more than 0"},
        {"vote 16\nsize c 0 1\nsize c 0 1\n", "b.params:3: size of 'c' given twice"},
        {"vote 16\ncase s S\nsize s 0 1\n", "b.params: no size line for 'S' of case group sS"},
        {"vote 16\nown-size 0.5 1\n", "b.params:2: " + own_size_usage},
        {"vote 16\nown-size 1.5 1 0\n", "b.params:2: " + own_size_usage},
        {"vote 16\nown-size 0.5 0 0\n", "b.params:2: " + own_size_usage},
        {"vote 16\nown-size 0.5 11 0\n", "b.params:2: " + own_size_usage},
        {"vote 16\nown-size 0.5 1 -0.5\n", "b.params:2: " + own_size_usage},
        {"vote 16\nown-size 0.5 1 nan\n", "b.params:2: " + own_size_usage},
        {"vote 16\nown-size 0.5 1 0\nown-size 0.5 1 0\n", "b.params:3: own-size given twice"},
        {"vote 16\nown-shape 0.1 0.5 0.2 0\n", "b.params:2: " + own_shape_usage},
        {"vote 16\nown-shape 0.005 0.5 0.2 0 1\n", "b.params:2: " + own_shape_usage},
        {"vote 16\nown-shape 0.1 0.5 11 0 1\n", "b.params:2: " + own_shape_usage},
        {"vote 16\nown-shape 0.1 0.5 0.2 -0.1 1\n", "b.params:2: " + own_shape_usage},
        {"vote 16\nown-shape 0.1 -1 0.2 0 1\n", "b.params:2: " + own_shape_usage},
        {"vote 16\nown-shape 0.1 0.5 0.2 0 inf\n", "b.params:2: " + own_shape_usage},
        {"vote 16\nown-shape 0.1 0.5 0.2 0 1\nown-shape 0 0 0 0 0\n", "b.params:3: own-shape given twice"},
        {"vote 16\nown-shape 0 0 0.2 0 1\nown-strokes 0.6\n", "b.params:3: " + own_strokes_usage},
        {"vote 16\nown-shape 0 0 0.2 0 1\nown-strokes 0\n", "b.params:3: " + own_strokes_usage},
        {"vote 16\nown-shape 0 0 0.2 0 1\nown-strokes\n", "b.params:3: " + own_strokes_usage},
        {"vote 16\nown-shape 0 0 0.2 0 1\nown-strokes nan\n", "b.params:3: " + own_strokes_usage},
        {"vote 16\nown-shape 0 0 0.2 0 1\nown-strokes 0.1\nown-strokes 0.1\n", "b.params:4: own-strokes given twice"},
        {"vote 16\nown-strokes 0.1\n", "b.params: own-strokes needs an own-shape line"},
        {"shortlist 8\n", "b.params: no vote line"},
        {"", "b.params: no vote line"},
    };
    for (const bad_case& c : cases) {
        const decision_params_result r = parse_decision_params(c.text, "b.params");
        // This has to stop the test rather than go on, since std::get on the next line would throw
        // if the text had been accepted.
        ASSERT_TRUE(std::holds_alternative<decision_params_error>(r)) << c.text;
        EXPECT_EQ(std::get<decision_params_error>(r).message, c.message) << c.text;
    }
}

TEST(Params, ReadsFilesAndNamesThemInErrors)
{
    // The process id keeps test processes running at the same time from writing into each other's
    // folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("glyphon-params-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string good = (folder / "good.params").string();
    const std::string bad = (folder / "bad.params").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before read_decision_params opens it.
    std::ofstream(good) << full_file;
    std::ofstream(bad) << "vote 16\nsize-measure\n";
    const decision_params_result r = read_decision_params(good);
    ASSERT_TRUE(std::holds_alternative<decision_params>(r));
    EXPECT_EQ(std::get<decision_params>(r).vote, 16);
    const decision_params_result b = read_decision_params(bad);
    ASSERT_TRUE(std::holds_alternative<decision_params_error>(b));
    // Errors carry the path just as it was passed in, both for a bad line and for a file that
    // cannot be opened.
    EXPECT_EQ(std::get<decision_params_error>(b).message, bad + ":2: size-measure takes height or side");
    const std::string missing = (folder / "missing.params").string();
    const decision_params_result m = read_decision_params(missing);
    ASSERT_TRUE(std::holds_alternative<decision_params_error>(m));
    EXPECT_EQ(std::get<decision_params_error>(m).message, missing + ": cannot open");
    std::filesystem::remove_all(folder);
}

// The shipped parameters beside data/numeng-all.pos parse, and every case group has its models.
TEST(Params, ShippedFile)
{
    // A successful parse already proves that every member of a case group has its size line,
    // because the parser refuses a file where one is missing.
    const decision_params_result r =
        read_decision_params(std::string(GLYPHON_SOURCE_DIR) + "/data/numeng-all.params");
    ASSERT_TRUE(std::holds_alternative<decision_params>(r))
        << std::get<decision_params_error>(r).message;
    const decision_params& p = std::get<decision_params>(r);
    // A vote of 1 would be just the ranking and a shortlist of 0 would be none, so these bounds
    // check that the shipped file really turns both steps on.
    EXPECT_GE(p.vote, 2);
    EXPECT_GE(p.shortlist, 3);
    EXPECT_FALSE(p.case_rule.groups.empty());
    for (const std::string& g : p.case_rule.groups)
        EXPECT_GE(g.size(), 2u);
}

}  // namespace
