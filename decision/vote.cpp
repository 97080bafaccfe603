// The vote, the case rule and the reader of their parameter file (see vote.h).
#include "decision/vote.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>

#include "recognition/characters.h"
#include "recognition/number_text.h"

namespace {

// Appends c to out unless it is there already or out holds three.
void add_distinct(std::vector<char>& out, char c)
{
    if (out.size() < 3 && std::find(out.begin(), out.end(), c) == out.end())
        out.push_back(c);
}

// Log of the normal density without its constant term, which cancels because callers only compare
// fits. The log(sd) term has to stay, since models compared with each other may have different
// SDs. Needs sd above 0.
double log_density(double x, double mean, double sd)
{
    const double z = (x - mean) / sd;
    return -0.5 * z * z - std::log(sd);
}

double log_density(double x, const case_size_model& m)
{
    return log_density(x, m.mean, m.sd);
}

// The pointer leads into params.own_boxes and holds only while that vector is unchanged; null
// means there is no box for c.
const own_box* box_of(const case_rule_params& params, char c)
{
    for (const own_box& b : params.own_boxes)
        if (b.character == c)
            return &b;
    return nullptr;
}

// answers with c first, the rest after it in their order, cut to three.
std::vector<char> brought_first(const std::vector<char>& answers, char c)
{
    // With answers o, O, 0 and c = 0 this gives 0, o, O. A c that was not among three answers
    // pushes the last one out.
    std::vector<char> out;
    add_distinct(out, c);
    for (char a : answers)
        add_distinct(out, a);
    return out;
}

// The answer given way to the second or third whose own box fits the ink better by more than the
// box margin (own_shape_params).
std::vector<char> apply_own_box(const std::vector<char>& answers, double x, double a,
                                const case_rule_params& params, int ink_strokes)
{
    const own_shape_params& shape = params.shape;
    // A box aspect SD of 0 turns the whole step off, whatever the other box settings are; with a
    // single answer there is nothing to give way to.
    if (!(shape.box_aspect_sd > 0) || answers.size() < 2)
        return answers;
    const bool by_strokes = shape.stroke_p > 0 && ink_strokes > 0;
    const auto fit = [&](const own_box& b) {
        double v = log_density(a, b.log_aspect, shape.box_aspect_sd);
        if (shape.box_size_sd > 0)
            v += log_density(x, b.log_size, shape.box_size_sd);
        // With stroke_p 0.1 an equal count adds log 0.9, about -0.11, and a different one log 0.1,
        // about -2.30, so the count can shift a comparison by about 2.2.
        if (by_strokes && b.strokes > 0)
            v += std::log(b.strokes == ink_strokes ? 1 - shape.stroke_p : shape.stroke_p);
        return v;
    };
    const own_box* first = box_of(params, answers[0]);
    if (first == nullptr)
        return answers;
    const own_box* best = nullptr;
    double best_fit = 0;
    for (size_t i = 1; i < answers.size() && i < 3; ++i) {
        const own_box* b = box_of(params, answers[i]);
        // On equal fits the earlier answer stays, so the second is preferred to the third.
        if (b != nullptr && (best == nullptr || fit(*b) > best_fit)) {
            best = b;
            best_fit = fit(*b);
        }
    }
    // The gain must exceed the margin; a gain equal to it leaves the answers as they are.
    if (best == nullptr || !(best_fit - fit(*first) > shape.box_margin))
        return answers;
    return brought_first(answers, best->character);
}

const case_size_model* model_of(const case_rule_params& params, char c)
{
    for (const case_size_model& m : params.models)
        if (m.character == c)
            return &m;
    return nullptr;
}

// The words are views into the text behind line, so they must not outlive it. Runs of blanks and
// tabs count as one separator, and blanks at the end add no empty word.
std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The whole word must be a number in the range of int: "12x", "+5" and an overflowing value are
// all refused.
bool to_int(std::string_view word, int& value)
{
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

bool to_double(std::string_view word, double& value)
{
    return read_finite_double(word, value);
}

}  // namespace

std::vector<char> vote_best_three(std::span<const vote_candidate> ranked, int k)
{
    // A negative k becomes 0 before the cast, which would otherwise turn it into a huge count.
    // Without voters the result is simply the first three distinct characters of ranked.
    const size_t voters = std::min(ranked.size(), static_cast<size_t>(std::max(k, 0)));
    // Characters in the order of their best candidate, with their votes in k-ths.
    std::vector<char> chars;
    std::vector<long long> votes;
    for (size_t p = 0; p < voters; ++p) {
        const auto at = std::find(chars.begin(), chars.end(), ranked[p].character);
        // With k 3 and the ranking a, b, b at weight 1, a gets 3 and b gets 2 + 1 = 3; the stable
        // sort below then keeps a ahead, as it was met first.
        const long long vote = static_cast<long long>(k - static_cast<int>(p)) * ranked[p].weight;
        if (at == chars.end()) {
            chars.push_back(ranked[p].character);
            votes.push_back(vote);
        } else {
            votes[at - chars.begin()] += vote;
        }
    }
    // Positions are sorted instead of the characters, so that chars and votes stay parallel.
    std::vector<size_t> order(chars.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return votes[a] > votes[b]; });
    std::vector<char> best;
    for (size_t i : order)
        add_distinct(best, chars[i]);
    // Adds nothing when three characters already have votes, since add_distinct stops at three.
    for (const vote_candidate& c : ranked)
        add_distinct(best, c.character);
    return best;
}

// The floor of 1 keeps the size positive for a flat stroke or a dot, so its log is finite. Ink of
// 40 x 10 measures 10 by height and 40 by side.
double ink_size(size_measure measure, double width, double height)
{
    return measure == size_measure::height ? std::max(height, 1.0)
                                           : std::max({width, height, 1.0});
}

double ink_aspect(double width, double height)
{
    return std::max(width, 1.0) / std::max(height, 1.0);
}

// Works in two steps: the group's size models may replace the first answer, then apply_own_box
// judges the list that results. Every return after the first check goes through then, so the own
// boxes are still consulted when the group step does not apply or changes nothing.
std::vector<char> apply_case_rule(const std::vector<char>& answers, double relative_size,
                                  const case_rule_params& params, double aspect_ratio, int ink_strokes)
{
    // Written as a negation so that a NaN size is turned away too; the log below needs a positive
    // value.
    if (answers.empty() || !(relative_size > 0))
        return answers;
    const double x = std::log(relative_size);
    // When this is false, a is a placeholder that no fit reads, and then returns its list
    // untouched.
    const bool shaped = params.shape.given && aspect_ratio > 0 && std::isfinite(aspect_ratio);
    const double a = shaped ? std::log(aspect_ratio) : 0;
    const auto then = [&](const std::vector<char>& got) {
        return shaped ? apply_own_box(got, x, a, params, ink_strokes) : got;
    };
    const char first = answers[0];
    // Takes the first group holding the answer; parse_decision_params lets a character into one
    // group at most, so the order of the groups does not matter for its rules.
    const auto group = std::find_if(params.groups.begin(), params.groups.end(),
                                    [&](const std::string& g) { return g.find(first) != g.npos; });
    if (group == params.groups.end() || model_of(params, first) == nullptr)
        return then(answers);
    // A member without a model could not be compared, so the size step is skipped for the whole
    // group. It also makes the dereference in fit_of valid.
    for (char c : *group)
        if (model_of(params, c) == nullptr)
            return then(answers);
    // The aspect takes part when the writer drew every member of the group.
    const bool by_aspect = shaped && params.shape.aspect_sd > 0 &&
                           std::all_of(group->begin(), group->end(),
                                       [&](char c) { return box_of(params, c) != nullptr; });
    // The aspect term is added for all members or for none, which keeps their fits comparable.
    const auto fit_of = [&](char c) {
        const double v = log_density(x, *model_of(params, c));
        return by_aspect ? v + log_density(a, box_of(params, c)->log_aspect, params.shape.aspect_sd)
                         : v;
    };
    const double own_fit = fit_of(first);
    char best = first;
    double best_fit = own_fit;
    for (char c : *group) {
        const double fit = fit_of(c);
        // A strict comparison starting from the first answer's own fit, so a tie never displaces
        // it.
        if (fit > best_fit) {
            best = c;
            best_fit = fit;
        }
    }
    const double margin = by_aspect ? params.shape.aspect_margin : params.margin;
    // Take means 0 and -0.4, both with SD 0.2, and relative size 0.7, whose log is -0.357. Without
    // the aspect the second model beats the first by about 1.57, so a margin of 1 changes the
    // answer and a margin of 2 keeps it.
    if (best == first || !(best_fit - own_fit > margin))
        return then(answers);
    return then(brought_first(answers, best));
}

case_rule_params personal_case_rule(const case_rule_params& rule, const own_size_params& own,
                                    std::span<const own_character_size> drawn,
                                    const own_shape_params& shape)
{
    case_rule_params out = rule;
    // The boxes are filled before own is looked at, so a writer's shapes take part even when the
    // size models stay unchanged.
    if (shape.given) {
        out.shape = shape;
        // Boxes copied from rule are dropped, so the box_of test below finds only boxes taken from
        // drawn: of several usable entries for a character the first one counts.
        out.own_boxes.clear();
        for (const own_character_size& d : drawn)
            if (d.relative_size > 0 && std::isfinite(d.relative_size) && d.aspect_ratio > 0 &&
                std::isfinite(d.aspect_ratio) && box_of(out, d.character) == nullptr)
                out.own_boxes.push_back({d.character, std::log(d.aspect_ratio), std::log(d.relative_size),
                                         std::max(d.strokes, 0)});
    }
    if (!own.given)
        return out;
    bool changed = false;
    for (case_size_model& m : out.models) {
        const auto at = std::find_if(drawn.begin(), drawn.end(),
                                     [&](const own_character_size& d) { return d.character == m.character; });
        // A character that is not drawn, or whose size has no finite log, keeps its model and does
        // not count as a change.
        if (at == drawn.end() || !(at->relative_size > 0) || !std::isfinite(at->relative_size))
            continue;
        // With blend 0.75, mean 0 and relative size 0.5 the new mean is 0.25 x log 0.5, about
        // -0.17. A blend of 1 keeps the mean, but the SD is still scaled and the margin still
        // replaced.
        m.mean = own.blend * m.mean + (1 - own.blend) * std::log(at->relative_size);
        m.sd = own.sd_factor * m.sd;
        changed = true;
    }
    if (changed)
        out.margin = own.margin;
    return out;
}

// Reads one setting per line and returns at the first error. Lines may come in any order, so rules
// that link two settings are checked after the loop.
decision_params_result parse_decision_params(std::string_view text, const std::string& name)
{
    decision_params params;
    bool seen_vote = false, seen_shortlist = false, seen_own = false, seen_measure = false,
         seen_margin = false, seen_own_size = false, seen_own_shape = false,
         seen_own_strokes = false;
    // Kept apart from params.own_shape because an own-shape line replaces that whole struct; an
    // own-strokes line standing before it would otherwise be lost.
    double stroke_p = 0;
    int line_number = 0;
    size_t at = 0;
    // A last line without a newline is still read, and a newline at the very end opens no further
    // line.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == text.npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        // Removes the carriage return of a CRLF line end, which words_of would leave attached to
        // the last word.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto fail = [&](const std::string& reason) {
            return decision_params_error{name + ":" + std::to_string(line_number) + ": " + reason};
        };
        const std::vector<std::string_view> w = words_of(line);
        // Skipped lines are already counted, so error positions match the file. A # is a comment
        // mark only at the start of the first word; later in a line it is an ordinary word and
        // fails the setting's checks.
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string key(w[0]);
        // True on the first call for a flag, which it also sets; seen_vote, seen_own_shape and
        // seen_own_strokes are read again after the loop.
        const auto once = [&](bool& seen) {
            const bool again = seen;
            seen = true;
            return !again;
        };
        if (key == "vote" || key == "shortlist" || key == "own-weight") {
            int value = 0;
            if (w.size() != 2 || !to_int(w[1], value))
                return fail(key + " takes one whole number");
            if (key == "vote") {
                if (!once(seen_vote))
                    return fail("vote given twice");
                if (value < 1 || value > 64 * 62)
                    return fail("vote must be 1 to 3968");
                params.vote = value;
            } else if (key == "shortlist") {
                if (!once(seen_shortlist))
                    return fail("shortlist given twice");
                if (value != 0 && (value < 3 || value > 62))
                    return fail("shortlist must be 0 or 3 to 62");
                params.shortlist = value;
            } else {
                if (!once(seen_own))
                    return fail("own-weight given twice");
                if (value < 1 || value > 1000)
                    return fail("own-weight must be 1 to 1000");
                params.own_weight = value;
            }
        } else if (key == "size-measure") {
            if (!once(seen_measure))
                return fail("size-measure given twice");
            if (w.size() != 2 || (w[1] != "height" && w[1] != "side"))
                return fail("size-measure takes height or side");
            params.case_rule.measure = w[1] == "height" ? size_measure::height : size_measure::side;
        } else if (key == "size-margin") {
            if (!once(seen_margin))
                return fail("size-margin given twice");
            double value = 0;
            if (w.size() != 2 || !to_double(w[1], value) || value < 0)
                return fail("size-margin takes one number, 0 or more");
            params.case_rule.margin = value;
        } else if (key == "own-size") {
            if (!once(seen_own_size))
                return fail("own-size given twice");
            own_size_params own{.given = true};
            // The word count is tested first, because the later terms index w; the ranges come
            // last, when the values have been read.
            if (w.size() != 4 || !to_double(w[1], own.blend) || !to_double(w[2], own.sd_factor) ||
                !to_double(w[3], own.margin) || own.blend < 0 || own.blend > 1 ||
                own.sd_factor < 0.1 || own.sd_factor > 10 || own.margin < 0)
                return fail("own-size takes a blend from 0 to 1, an SD factor from 0.1 to 10 and a "
                            "margin of 0 or more");
            params.own_size = own;
        } else if (key == "own-shape") {
            if (!once(seen_own_shape))
                return fail("own-shape given twice");
            own_shape_params shape{.given = true};
            // Exactly 0 is let through as the off switch, while a tiny SD such as 0.005 is
            // refused.
            const auto sd_ok = [](double sd) { return sd == 0 || (sd >= 0.01 && sd <= 10); };
            if (w.size() != 6 || !to_double(w[1], shape.aspect_sd) ||
                !to_double(w[2], shape.aspect_margin) || !to_double(w[3], shape.box_aspect_sd) ||
                !to_double(w[4], shape.box_size_sd) || !to_double(w[5], shape.box_margin) ||
                !sd_ok(shape.aspect_sd) || !sd_ok(shape.box_aspect_sd) || !sd_ok(shape.box_size_sd) ||
                shape.aspect_margin < 0 || shape.box_margin < 0)
                return fail("own-shape takes an aspect SD, a margin, a box aspect SD, a box size SD "
                            "(each 0 or 0.01 to 10) and a box margin (margins 0 or more)");
            params.own_shape = shape;
        } else if (key == "own-strokes") {
            if (!once(seen_own_strokes))
                return fail("own-strokes given twice");
            // At 0.5 both stroke terms are equal and the count decides nothing; the upper bound
            // thus keeps an equal count from scoring below a different one.
            if (w.size() != 2 || !to_double(w[1], stroke_p) || !(stroke_p >= 0.01 && stroke_p <= 0.5))
                return fail("own-strokes takes how often a writer's stroke count changes, 0.01 to 0.5");
        } else if (key == "case") {
            // The count includes the keyword itself, so three words mean two characters.
            if (w.size() < 3)
                return fail("case takes two or more characters");
            std::string group;
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i].size() != 1 || char_index(w[i][0]) < 0)
                    return fail("'" + std::string(w[i]) + "' is not one of 0-9, A-Z, a-z");
                for (const std::string& g : params.case_rule.groups)
                    if (g.find(w[i][0]) != g.npos)
                        return fail(std::string("'") + w[i][0] + "' is in two case groups");
                // The line's own group is not in params.case_rule.groups yet, so a repeat within
                // the line needs this separate test.
                if (group.find(w[i][0]) != group.npos)
                    return fail(std::string("'") + w[i][0] + "' given twice");
                group += w[i][0];
            }
            params.case_rule.groups.push_back(group);
        } else if (key == "size") {
            double mean = 0, sd = 0;
            if (w.size() != 4 || w[1].size() != 1 || char_index(w[1][0]) < 0 ||
                !to_double(w[2], mean) || !to_double(w[3], sd))
                return fail("size takes a character, a mean and a standard deviation");
            // log_density divides by the SD and takes its log, so zero and negative values stop
            // here.
            if (!(sd > 0))
                return fail("the standard deviation must be more than 0");
            if (model_of(params.case_rule, w[1][0]) != nullptr)
                return fail(std::string("size of '") + w[1][0] + "' given twice");
            params.case_rule.models.push_back({w[1][0], mean, sd});
        } else {
            return fail("unknown setting '" + key + "'");
        }
    }
    if (!seen_vote)
        return decision_params_error{name + ": no vote line"};
    if (seen_own_strokes && !seen_own_shape)
        return decision_params_error{name + ": own-strokes needs an own-shape line"};
    params.own_shape.stroke_p = stroke_p;
    // Only now are all size lines known. A size line for a character in no group is accepted.
    for (const std::string& g : params.case_rule.groups)
        for (char c : g)
            if (model_of(params.case_rule, c) == nullptr)
                return decision_params_error{name + ": no size line for '" + c +
                                             "' of case group " + g};
    return params;
}

decision_params_result read_decision_params(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return decision_params_error{path + ": cannot open"};
    std::ostringstream text;
    // An empty file sets the fail state on text, not on in; the empty string then reaches the
    // parser, which reports the absent vote line.
    text << in.rdbuf();
    if (in.bad())
        return decision_params_error{path + ": cannot read"};
    return parse_decision_params(text.str(), path);
}
