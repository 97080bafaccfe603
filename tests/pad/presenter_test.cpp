// What the pad says of a reading, in both windows: the lines on standard output (the scripts and
// the end-to-end tests follow them), the status line, the heading, the note and the numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pad/presenter.h"

namespace {

// Builds a successful reading whose three candidates are the first three characters of best, so
// best must hold at least three. The expected lines in the cases below spell out the numbers set
// here, so a change to one must be made in both places.
reading_result read_as(const char* best, bool with_vote, bool resized)
{
    reading_result r;
    r.outcome = reading_outcome::read;
    r.read = true;
    for (int k = 0; k < 3; ++k) {
        r.best[k] = best[k];
        // Gives 10, 21 and 32: distinct and rising, so a number printed at the wrong rank shows
        // up.
        r.rank_sum[k] = 10 * (k + 1) + k;
    }
    // Without a vote these fields keep their defaults, and the expected output has no "votes" line
    // and shows scores instead of vote counts.
    if (with_vote) {
        r.vote = 16;
        r.votes[0] = 40;
        r.votes[1] = 12;
        // A single vote, which the last check of the readings test needs for the singular "1
        // vote".
        r.votes[2] = 1;
    }
    r.resized = resized;
    r.best_block = 7;
    // Tied to resized, so one case covers both the size wording and the "(yours)" in the legend.
    r.best_is_own = resized;
    r.input.resize(31);
    r.strokes = 2;
    // Two decimals on purpose: the expected line shows 12.3, so the rounding to one decimal is
    // checked too.
    r.milliseconds = 12.34;
    return r;
}

// Sets only the outcome and the message; the message must come back unchanged as the status, and
// after "not read: " as the single output line.
reading_result not_read(reading_outcome outcome, const char* message)
{
    reading_result r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// One row of the table below. Rows are filled by position, so a member added or moved here shifts
// the values in each row.
struct reading_case {
    const char* name;
    reading_result result;
    // Counts only when nothing was read: the row with a result vote of 16 and a next vote of 1
    // still expects "the 16 closest samples", while the no-ink row takes its 5 from here. A next
    // vote of 1 gives the score wording, as in the failure row.
    int next_vote;
    // A weight of 3 adds "yours count 3 times" to a voting note; 1 adds nothing.
    int own_weight;
    std::vector<std::string> lines;
    std::string status, heading, note, second_number, legend;
};

TEST(PadPresenter, ReadingsInWords)
{
    const std::string samples = "numeng-all.pos and yours";
    const std::string closest = "Best three, closest first";
    const std::string score = "Score: how far the closest sample had to bend; the lower, the closer.";
    const reading_case cases[] = {
        {"without a vote", read_as("7T1", false, false), 16, 3,
         {"read 7 10 T 21 1 32 block 7 points 31 strokes 2 ms 12.3", "with " + samples},
         "Read as 7, then T and 1, with " + samples + ".", closest, score, "score 21",
         "blue: the sample of 7, bent onto them"},
        {"with a vote, the case rule choosing", read_as("oO0", true, true), 1, 3,
         {"read o 10 O 21 0 32 block 7 points 31 strokes 2 ms 12.3",
          "votes o 40 O 12 0 1 of 16 resized", "with " + samples},
         "Read as o (its size: rather than O), then O and 0, with " + samples + ".",
         "Best three, by the votes of the 16 closest samples",
         "Its size chose o over O. The more votes, the better: the closest sample gives 16, the "
         "next 15, and so on; yours count 3 times.",
         "12 votes", "blue: the sample of o (yours), bent onto them"},
        {"with a vote, the writer's not weighed", read_as("abc", true, false), 1, 1,
         {"read a 10 b 21 c 32 block 7 points 31 strokes 2 ms 12.3", "votes a 40 b 12 c 1 of 16",
          "with " + samples},
         "Read as a, then b and c, with " + samples + ".",
         "Best three, by the votes of the 16 closest samples",
         "The more votes, the better: the closest sample gives 16, the next 15, and so on.",
         "12 votes", "blue: the sample of a, bent onto them"},
        // Nothing read: the heading speaks of the vote the next reading takes.
        {"no ink", not_read(reading_outcome::no_ink, "Nothing to read: write a character first."), 5,
         1, {"not read: Nothing to read: write a character first."},
         "Nothing to read: write a character first.",
         "Best three, by the votes of the 5 closest samples",
         "The more votes, the better: the closest sample gives 5, the next 4, and so on.", "",
         "blue: the best sample, bent onto them"},
        {"a failure", not_read(reading_outcome::failed, "cannot read: the image is empty"), 1, 1,
         {"not read: cannot read: the image is empty"}, "cannot read: the image is empty", closest,
         score, "", "blue: the best sample, bent onto them"},
    };
    for (const reading_case& c : cases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reading_lines(c.result, samples), c.lines);
        EXPECT_EQ(reading_status(c.result, samples), c.status);
        const result_texts texts = result_heading(c.result, c.next_vote, c.own_weight);
        EXPECT_EQ(texts.heading, c.heading);
        EXPECT_EQ(texts.note, c.note);
        // Ranks count from 0, so 1 asks for the second candidate: "score 21" without a vote, "12
        // votes" with one, empty when nothing was read.
        EXPECT_EQ(rank_text(c.result, 1), c.second_number);
        EXPECT_EQ(bent_sample_legend(c.result), c.legend);
    }
    EXPECT_EQ(rank_text(read_as("abc", true, false), 2), "1 vote");
}

TEST(PadPresenter, StatusLines)
{
    // The joining space is added only where needed: none after an empty message, and no second one
    // after "Kept: ".
    EXPECT_EQ(with_reading_samples("", "yours"), "Reading with yours.");
    EXPECT_EQ(with_reading_samples("Kept 3 drawings.", "yours"), "Kept 3 drawings. Reading with yours.");
    EXPECT_EQ(with_reading_samples("Kept: ", "yours"), "Kept: Reading with yours.");
    EXPECT_EQ(no_samples_status(SHIPPED_SAMPLES), "No samples to read with: open a sample file.");
    EXPECT_EQ(no_samples_status(MY_SAMPLES), "No samples of yours yet: teach some first.");
    EXPECT_EQ(no_samples_status(MINE_AND_SHIPPED), "No samples of yours yet: teach some first.");
}

}  // namespace
