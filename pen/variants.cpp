// Variants of a drawing: shear, rotation and aspect about the middle of its box.
#include "pen/variants.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "recognition/number_text.h"

namespace {

// Parses variant text into steps with bounded amounts and applies those steps to a copy of a
// drawing. parse_variant_list cuts its text at commas and hands each piece to parse_variant, which
// cuts at plus signs and checks every step against STEP_NAMES. apply_variant then runs the steps
// in their written order, each on the points the previous one left, and variant_sample passes the
// outcome on to be sampled. Nothing is kept between calls.
struct step_name {
    char name[8];   // in the table itself: read-only data, no pointers to relocate
    variant_step_kind kind;
    double low, high;   // the amounts allowed, both included
};
// A name has at most seven characters, because its terminating null must fit in the array too. A
// further kind needs a row here and a case in apply_variant's switch.
constexpr step_name STEP_NAMES[] = {
    {"shear", variant_step_kind::shear, -1.0, 1.0},
    {"rotate", variant_step_kind::rotate, -45.0, 45.0},
    {"aspect", variant_step_kind::aspect, 0.5, 2.0},
};

// Builds a fresh result, so steps already parsed before the failure are not handed back.
parse_result<drawing_variant> refused(const std::string& text, const std::string& why)
{
    parse_result<drawing_variant> result;
    result.error = parse_error{"", 0, -1, false,
                               "bad variant \"" + excerpt(text, 60) + "\": " + why};
    return result;
}

}  // namespace

parse_result<drawing_variant> parse_variant(const std::string& text)
{
    parse_result<drawing_variant> result;
    result.value.text = text;
    if (text.empty())
        return refused(text, "empty (give KIND:AMOUNT, KIND shear, rotate or aspect)");
    size_t start = 0;
    // The test is <= so that an empty last piece is still examined: "shear:0.2+" has size 10,
    // start becomes 10, and the empty step is refused. Without the plus, start becomes 10 against
    // size 9 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('+', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string step = text.substr(start, end - start);
        const size_t colon = step.find(':');
        const step_name* found = nullptr;
        for (const step_name& s : STEP_NAMES)
            if (colon != std::string::npos && step.compare(0, colon, s.name) == 0 &&
                colon == std::char_traits<char>::length(s.name))
                found = &s;
        if (found == nullptr)
            return refused(text, "\"" + excerpt(step, 40) +
                                     "\" is not KIND:AMOUNT with KIND shear, rotate or aspect");
        const std::string number = step.substr(colon + 1);
        double amount = 0;
        if (!read_finite_double(number, amount))
            return refused(text, "\"" + excerpt(number, 40) + "\" is not a number");
        // Both limits pass: rotate:45 is accepted, while rotate:50 gives "rotate 50 is outside -45
        // .. 45".
        if (amount < found->low || amount > found->high) {
            char range[64];
            std::snprintf(range, sizeof range, " is outside %g .. %g", found->low, found->high);
            return refused(text, std::string(found->name) + " " + excerpt(number, 40) + range);
        }
        result.value.steps.push_back({found->kind, amount});
        start = end + 1;
    }
    return result;
}

parse_result<std::vector<drawing_variant>> parse_variant_list(const std::string& text)
{
    parse_result<std::vector<drawing_variant>> result;
    // Only a wholly empty text means no variants; an empty item between two commas reaches
    // parse_variant and is refused.
    if (text.empty())
        return result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        parse_result<drawing_variant> one = parse_variant(text.substr(start, end - start));
        // The first bad item ends the parse. Variants before it remain in value, so a caller has
        // to check ok() before using them.
        if (!one.ok()) {
            result.error = std::move(one.error);
            return result;
        }
        result.value.push_back(std::move(one.value));
        start = end + 1;
    }
    return result;
}

trajectory apply_variant(const trajectory& strokes, const drawing_variant& variant)
{
    trajectory out = strokes;
    for (const variant_step& step : variant.steps) {
        // Measured anew for each step, since the step before may have moved the box's middle; the
        // order of steps therefore matters.
        const trajectory_bounds b = trajectory_box(out);
        // A minimum above the maximum means there are no points, hence no middle to work about.
        if (b.min_h > b.max_h)
            return out;
        const double hc = (b.min_h + b.max_h) / 2, vc = (b.min_v + b.max_v) / 2;
        const double angle = step.amount * std::numbers::pi / 180.0;
        const double c = std::cos(angle), s = std::sin(angle);
        for (pen_stroke& stroke : out)
            for (pen_point& p : stroke) {
                // Both offsets are taken before either coordinate is written, because rotate needs
                // the old h when it computes v. With 30 degrees, an offset of (10, 0) becomes
                // about (8.66, 5): the right side goes down.
                const double dh = p.h - hc, dv = p.v - vc;
                switch (step.kind) {
                case variant_step_kind::shear:
                    // With amount 0.2, a point 50 below the middle moves 10 to the right and one
                    // 50 above moves 10 to the left.
                    p.h = hc + dh + step.amount * dv;
                    break;
                case variant_step_kind::rotate:
                    p.h = hc + dh * c - dv * s;
                    p.v = vc + dh * s + dv * c;
                    break;
                case variant_step_kind::aspect:
                    p.h = hc + dh * step.amount;
                    break;
                }
            }
    }
    return out;
}

bool variant_sample(const trajectory& strokes, const drawing_variant& variant, int count,
                    sample_record& record, double size, double max_gap)
{
    return sample_from_trajectory(apply_variant(strokes, variant), count, size, max_gap, record);
}
