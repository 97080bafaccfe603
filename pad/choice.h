// What a pad reads with: the writer's choice of samples (the shipped file, the writer's own
// samples alone, or the shipped blocks with the writer's drawings after them) turned into the
// set a reading takes and the way it decides. One place for both pads (the FLTK and the Windows
// window).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "decision/vote.h"
#include "pad/pad.h"
#include "pad/reading.h"
#include "pad/settings.h"

enum set_choice { SHIPPED_SAMPLES, MY_SAMPLES, MINE_AND_SHIPPED };

// The samples of the choice (null: none to read with), made once for every reading with them
// until the choice or the writer's samples change. shipped_file: what the status line calls the
// shipped file ("numeng-all.pos"). The writer's drawings come after the shipped blocks (the
// shortlist's first stage is their first blocks), weighed as the parameters say in the vote.
std::shared_ptr<const reading_samples> samples_of_choice(set_choice choice, const record_set& shipped,
                                                         const std::string& shipped_file,
                                                         const record_set& mine,
                                                         const teach_drawings& drawings);

// What "yours and the shipped ones" reads with: the shipped blocks, then the writer's rounds,
// each with its variants (own_blocks), as many of the newest rounds as fit beside the shipped
// blocks in the MAX_BLOCK blocks a reading matches. The one place every pad (both windows and
// the web module) makes it.
struct mixed_set {
    record_set records;           // the shipped blocks, then the writer's
    int32_t own_from_block = 0;   // the first of the writer's blocks: the shipped blocks
    int rounds = 0;               // the writer's rounds
    int rounds_read = 0;          // the newest of them in records
};
mixed_set mine_and_shipped(const record_set& shipped, const teach_drawings& drawings);

// How a reading of the choice decides: the shipped file's way (params, when it has them), with
// the writer's own blocks weighed as they say and the writer's median size for the case rule;
// the plain ranking with the writer's samples alone or without parameters. Every value a copy.
reading_setup setup_of_choice(set_choice choice, const decision_params* params,
                              const teach_drawings& drawings);

// The writer's median ink size as the case rule measures it, over the kept drawings (at least
// five of them); 0 when unknown.
double writer_size(const teach_drawings& drawings, size_measure measure);

// The case rule of a reading with the writer's drawings: params' rule made the writer's own
// (personal_case_rule, params' own-size line) by the size of each character's kept drawings
// (their median) relative to the writer's median, and with params' own-shape line by their
// boxes (the median aspect of each character's kept drawings); characters never taught keep
// their model. params' rule itself without an own-size or own-shape line or a known median.
case_rule_params own_case_rule(const decision_params& params, const teach_drawings& drawings);

// The blocks a reading of the samples may match.
int32_t readable_blocks(const reading_samples* samples);

// What the status line says of the samples: "numeng-all.pos, 64 blocks", "yours and
// numeng-all.pos, 64 + 3 blocks", "no samples"; when not all the writer's rounds fit, which of
// them read ("..., 64 + 63 blocks: the newest 21 of your 25 rounds, the most that fit"), unless
// with_rounds is false (a box of one line that shows the blocks alone).
std::string samples_description(set_choice choice, const reading_samples* samples, bool with_rounds = true);

// The choices by their names in the settings (pad/settings.h), in the order of set_choice.
inline constexpr const char* CHOICE_NAMES[3] = {SHIPPED_CHOICE, MINE_CHOICE, BOTH_CHOICE};

// The choice a pad starts with: the one the settings saved, where the writer has samples to read
// with it (with no shipped samples, the writer's alone); else the shipped samples.
set_choice choice_at_start(const std::string& saved, int32_t mine_blocks, int32_t shipped_blocks);

// The choice once teaching has made samples: the writer's drawings read with the shipped samples,
// however few characters were taught (the shipped ones know the others), or alone when there are
// no shipped samples.
set_choice choice_after_teaching(int32_t shipped_blocks);

// The decision parameters beside a sample file (its .params file, found as every program finds
// it). None when there is no such file, or when it cannot be used: then problem says why in
// one line, to be told to the writer.
std::optional<decision_params> params_beside(const std::string& sample_file, std::string& problem);
