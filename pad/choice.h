// What a pad reads with: the writer's choice of samples (the shipped file, the writer's own
// samples alone, or the shipped blocks with the writer's drawings after them) turned into the
// set a reading takes and the way it decides. One place for both pads (the FLTK and the Windows
// window).
#pragma once

#include <memory>
#include <string>

#include "decision/vote.h"
#include "pad/pad.h"
#include "pad/reading.h"

enum set_choice { SHIPPED_SAMPLES, MY_SAMPLES, MINE_AND_SHIPPED };

// The samples of the choice (null: none to read with), made once for every reading with them
// until the choice or the writer's samples change. shipped_file: what the status line calls the
// shipped file ("numeng-all.pos"). The writer's drawings come after the shipped blocks (the
// shortlist's first stage is their first blocks), weighed as the parameters say in the vote.
std::shared_ptr<const reading_samples> samples_of_choice(set_choice choice, const record_set& shipped,
                                                         const std::string& shipped_file,
                                                         const record_set& mine,
                                                         const teach_drawings& drawings);

// How a reading of the choice decides: the shipped file's way (params, when it has them), with
// the writer's own blocks weighed as they say and the writer's median size for the case rule;
// the plain ranking with the writer's samples alone or without parameters. Every value a copy.
reading_setup setup_of_choice(set_choice choice, const decision_params* params,
                              const teach_drawings& drawings);

// The writer's median ink size as the case rule measures it, over the kept drawings (at least
// five of them); 0 when unknown.
double writer_size(const teach_drawings& drawings, size_measure measure);

// The blocks a reading of the samples may match.
int32_t readable_blocks(const reading_samples* samples);

// What the status line says of the samples: "numeng-all.pos, 24 blocks", "yours and
// numeng-all.pos, 24 + 1 blocks", "no samples".
std::string samples_description(set_choice choice, const reading_samples* samples);
