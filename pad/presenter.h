// What the pad says of a reading and of its commands, in words, the same in every window: the
// lines on standard output (where scripts and the tests follow the pad), the status line, the
// heading and the note over the three best, the numbers under them and the legend of the bent
// sample. The windows draw these texts; they decide none of them.
#pragma once

#include <string>
#include <vector>

#include "pad/choice.h"
#include "pad/reading.h"

// The lines a reading prints, without their newlines: "not read: why", or "read ...", the
// votes with a vote, and "with" the samples that read.
std::vector<std::string> reading_lines(const reading_result& last, const std::string& samples);

// The status line after a reading: why it did not read, or what it read as, with which samples.
std::string reading_status(const reading_result& last, const std::string& samples);

// A status line with "Reading with" the samples added (a space between where it needs one).
std::string with_reading_samples(const std::string& status, const std::string& samples);

// The status line when the choice has no samples to read with.
std::string no_samples_status(set_choice choice);

// The heading and the note over the three best. next_vote: the vote the next reading takes
// (shown while nothing is read); own_weight: how many times the writer's samples count in the
// vote (1 when they are not read with the shipped ones).
struct result_texts {
    std::string heading;
    std::string note;
};
result_texts result_heading(const reading_result& last, int next_vote, int own_weight);

// The number under the k-th best: its votes with a vote, else its score; empty when not read.
std::string rank_text(const reading_result& last, int k);

// The legend of the bent sample in the matching view.
std::string bent_sample_legend(const reading_result& last);
