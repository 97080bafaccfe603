// The decision steps after the ranking of many samples per character: a vote of the k best
// ranked candidates, the case rule that picks the variant of a case pair (c/C, o/O/0, ...) from
// the ink's size relative to the writer's median, and the one reader of the parameter file that
// is stored beside a file of many drawings (data/numeng-all.params; docs/accuracy-notes.md
// gives the format). Pure functions over their arguments: no process-wide state.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One candidate of the ranking, in rank order: the character it is a sample of and the integer
// weight of its vote (1 for a shipped sample; more for the writer's own drawings).
struct vote_candidate {
    char character;
    int weight;
};

// The vote of the first k candidates of ranked (fewer when there are fewer): the candidate at
// place p (0 first) gives its character (k - p) x its weight, counted in whole k-ths so that
// equal votes are equal exactly. Returns the (at most) three characters with most votes, most
// first; equal votes go to the character whose best candidate ranks first; when fewer than three
// characters got a vote, the next characters of the ranking follow in its order.
std::vector<char> vote_best_three(std::span<const vote_candidate> ranked, int k);

// How the ink's size is measured: its extent's height, or its larger side.
enum class size_measure { height, side };

// The size of ink of extent width x height (any unit, before any scaling), as the rule measures it.
double ink_size(size_measure measure, double width, double height);

// The relative sizes of one character's drawings: the log of size / writer's median size is
// taken as normal with this mean and standard deviation.
struct case_size_model {
    char character;
    double mean;
    double sd;
};

// How the rule uses the boxes of the writer's own drawings (their ink's aspect and size): in a
// case group whose members the writer all drew, the log aspect's density (normal around the own
// drawing's, SD aspect_sd) is added to the size's and aspect_margin replaces the margin; then the
// answer gives way to the second or third, when the writer drew both and that one's box fits the
// ink better by more than box_margin: the log aspect's density (SD box_aspect_sd) plus, with
// box_size_sd > 0, the log relative size's around the own drawing's, and with stroke_p > 0 the
// strokes: log(1 - stroke_p) when the ink has as many strokes as the own drawing, log(stroke_p)
// when not (a count of 0 is unknown and leaves the term out). An SD of 0 leaves its step out.
struct own_shape_params {
    bool given = false;          // false: the writer's boxes are not used
    double aspect_sd = 0;        // 0 or 0.01 to 10
    double aspect_margin = 0;    // 0 or more
    double box_aspect_sd = 0;    // 0 or 0.01 to 10
    double box_size_sd = 0;      // 0 or 0.01 to 10
    double box_margin = 0;       // 0 or more
    double stroke_p = 0;         // 0 or 0.01 to 0.5: how often a writer's stroke count changes
};

// The box of the writer's drawing of a character: log(width / height) of its ink, the log of
// its relative size and its strokes (0 unknown).
struct own_box {
    char character;
    double log_aspect;
    double log_size;
    int strokes = 0;
};

struct case_rule_params {
    size_measure measure = size_measure::height;
    double margin = 0;                       // log-density gain needed to change the answer
    std::vector<std::string> groups;         // characters told apart by size, e.g. "oO0"
    std::vector<case_size_model> models;     // one for every character of every group
    own_shape_params shape;                  // a writer's own rule only (personal_case_rule)
    std::vector<own_box> own_boxes;          // the writer's drawings that shape uses
};

// The width / height of ink of that extent, each at least 1.
double ink_aspect(double width, double height);

// answers (best first) with its first answer replaced by the member of that answer's group whose
// model gives relative_size (ink size / the writer's median ink size, > 0) the highest density,
// when that density's log beats the answer's by more than the margin; the replaced answer keeps
// its place among the rest, cut to three. Unchanged when the first answer is in no group. With
// aspect_ratio (the ink's width / height, > 0; 0 unknown) and params.shape given, the writer's own
// boxes take part as own_shape_params says, with ink_strokes (the ink's strokes, 0 unknown).
std::vector<char> apply_case_rule(const std::vector<char>& answers, double relative_size,
                                  const case_rule_params& params, double aspect_ratio = 0,
                                  int ink_strokes = 0);

// How the case rule is made the writer's own when the writer's drawings are read with: the mean
// of each character the writer drew moves towards the log of that drawing's relative size, its
// SD is scaled, and the rule takes its own margin.
struct own_size_params {
    bool given = false;      // false: the writer's sizes leave the rule as it is
    double blend = 1;        // the weight of the rule's mean against the writer's (0 to 1)
    double sd_factor = 1;    // the SD of a character the writer drew, times this
    double margin = 0;       // the margin of the rule made the writer's own
};

// The relative size (ink size / the writer's median ink size) of the writer's drawing of a
// character; with several drawings of it, their median.
struct own_character_size {
    char character;
    double relative_size;
    double aspect_ratio = 0;   // width / height of the drawing's ink (their median); 0 unknown
    int strokes = 0;           // the drawing's strokes (their median); 0 unknown
};

// rule with the model of every character of drawn (whose relative size is > 0 and finite) made
// the writer's own: mean blend x mean + (1 - blend) x log(relative size), SD sd_factor x SD; the
// characters not drawn keep their models. The margin becomes own.margin when some model was
// changed. rule itself when own is not given or nothing of drawn has a model.
// With shape given, the rule also holds the boxes of drawn (relative size and aspect > 0 and
// finite) and shape, whatever own says.
case_rule_params personal_case_rule(const case_rule_params& rule, const own_size_params& own,
                                    std::span<const own_character_size> drawn,
                                    const own_shape_params& shape = {});

// The decision parameters stored beside a file of many drawings.
struct decision_params {
    int vote = 1;          // k of the vote; 1: the ranking's own first three
    int shortlist = 0;     // N best characters of the first stage matched again; 0: no shortlist
    int own_weight = 1;    // vote weight of the writer's own drawings
    case_rule_params case_rule;
    own_size_params own_size;   // the case rule with the writer's own drawings' sizes
    own_shape_params own_shape; // ... and their boxes
};

struct decision_params_error {
    std::string message;   // "FILE:LINE: reason", or "FILE: reason" for the file as a whole
};

using decision_params_result = std::variant<decision_params, decision_params_error>;

// The parameters of text, the contents of the file called name (named in the errors).
decision_params_result parse_decision_params(std::string_view text, const std::string& name);

// The parameters of the file at path (read whole, then parse_decision_params).
decision_params_result read_decision_params(const std::string& path);
