// Variants of a drawing: the same trajectory sheared, rotated or stretched along one axis about
// the middle of its box, so that a file of samples holds each drawing in a few more shapes
// (glyphon-samples --variants, the pad's own rounds). Deterministic: the same drawing and
// variant give the same points.
#pragma once

#include <string>
#include <vector>

#include "pen/resample.h"
#include "pen/text_input.h"
#include "pen/trajectory.h"

// One step of a variant, applied about the middle (hc, vc) of the drawing's box:
//   shear   h += amount * (v - vc)            (amount -1 .. 1; > 0 leans the top to the left)
//   rotate  by amount degrees, clockwise on the page (h right, v down)   (-45 .. 45)
//   aspect  h - hc scaled by amount: > 1 wider, < 1 narrower          (0.5 .. 2)
enum class variant_step_kind { shear, rotate, aspect };
struct variant_step {
    variant_step_kind kind;
    double amount;
};
// A variant: its steps in order ("shear:0.2+rotate:-5"), and the text it was parsed from.
struct drawing_variant {
    std::vector<variant_step> steps;
    std::string text;
};

// Parses "KIND:AMOUNT[+KIND:AMOUNT...]" (KIND shear, rotate or aspect; AMOUNT a decimal number
// in the kind's range). The error is one line naming the text and what is wrong.
parse_result<drawing_variant> parse_variant(const std::string& text);
// Parses a comma-separated list of variants ("shear:0.25,shear:-0.25"); empty text: none.
parse_result<std::vector<drawing_variant>> parse_variant_list(const std::string& text);

// The drawing with the variant's steps applied, each about the middle of the box at that step.
// Points outside PEN_COORDINATE_LIMIT cannot come of a drawing within it (the amounts are
// bounded), and an empty trajectory stays empty.
trajectory apply_variant(const trajectory& strokes, const drawing_variant& variant);

// The sample of a drawing's variant: sample_from_trajectory of apply_variant(strokes, variant)
// with the count of the drawing's own sample, so that a variant's record stands beside its
// original's (the pad's Teach: each round's block again per variant of SHIPPED_VARIANTS).
bool variant_sample(const trajectory& strokes, const drawing_variant& variant, int count,
                    sample_record& record, double size = SAMPLE_SIZE,
                    double max_gap = SAMPLE_MAX_GAP);

// The variants of the shipped file of many drawings (scripts/make-data.sh reads this line): all
// of its blocks again in each of them, a backward slant drawn wider and a forward slant drawn
// narrower, the lines tilted a little. The pad gives the writer's own rounds the same ones.
// (One line: the script reads it with sed.)
inline constexpr const char* SHIPPED_VARIANTS = "shear:0.2+rotate:-6+aspect:1.1,shear:-0.2+rotate:6+aspect:0.9";
