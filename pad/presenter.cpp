/*
 * Builds the pad's texts from a reading and a few arguments alone; no state is kept between calls,
 * so they may come in any order. Where an answer is shown, the read flag is tested first, because
 * a reading that failed carries a message while its three characters are still zero. A vote above
 * 1 then switches the heading, the note and the numbers under the characters from rank sums to
 * votes together, so that they always speak of the same measure.
 */
#include "pad/presenter.h"

#include <cstdio>

std::vector<std::string> reading_lines(const reading_result& last, const std::string& samples)
{
    // The message stands alone here: no "with" line follows a reading that failed.
    if (!last.read)
        return {"not read: " + last.message};
    std::vector<std::string> lines;
    char line[256];
    snprintf(line, sizeof line, "read %c %d %c %d %c %d block %d points %zu strokes %zu ms %.1f",
             last.best[0], last.rank_sum[0], last.best[1], last.rank_sum[1], last.best[2],
             last.rank_sum[2], last.best_block, last.input.size(), last.strokes, last.milliseconds);
    lines.emplace_back(line);
    // With a vote of 1 the votes line is left out, so a script sees two lines instead of three.
    if (last.vote > 1) {
        snprintf(line, sizeof line, "votes %c %lld %c %lld %c %lld of %d%s", last.best[0],
                 static_cast<long long>(last.votes[0]), last.best[1],
                 static_cast<long long>(last.votes[1]), last.best[2],
                 static_cast<long long>(last.votes[2]), last.vote, last.resized ? " resized" : "");
        lines.emplace_back(line);
    }
    lines.push_back("with " + samples);
    return lines;
}

std::string reading_status(const reading_result& last, const std::string& samples)
{
    if (!last.read)
        return last.message;
    // With best O, o, 0 and resized set, this gives "Read as O (its size: rather than o), then o
    // and 0, with ...".
    std::string line = std::string("Read as ") + last.best[0];
    if (last.resized)
        line += std::string(" (its size: rather than ") + last.best[1] + ")";
    return line + ", then " + last.best[1] + " and " + last.best[2] + ", with " + samples + ".";
}

std::string with_reading_samples(const std::string& status, const std::string& samples)
{
    // The empty test must come before back(), which is undefined on an empty string. "Saved."
    // gains a space before the addition; "Saved. " and "" do not.
    return status + (status.empty() || status.back() == ' ' ? "" : " ") + "Reading with " + samples +
           ".";
}

std::string no_samples_status(set_choice choice)
{
    return choice == SHIPPED_SAMPLES ? "No samples to read with: open a sample file."
                                     : "No samples of yours yet: teach some first.";
}

// With a vote, the votes (which ordered the three); without, the rank sums of their closest
// samples.
result_texts result_heading(const reading_result& last, int next_vote, int own_weight)
{
    // A reading on show is described by the vote it was made with, even if the setting has changed
    // since.
    const int vote = last.read ? last.vote : next_vote;
    if (vote <= 1)
        return {"Best three, closest first",
                "Score: how far the closest sample had to bend; the lower, the closer."};
    result_texts texts;
    // For a vote of 5 the note says that the closest sample gives 5 and the next 4.
    texts.heading = "Best three, by the votes of the " + std::to_string(vote) + " closest samples";
    texts.note = "The more votes, the better: the closest sample gives " + std::to_string(vote) +
                 ", the next " + std::to_string(vote - 1) + ", and so on" +
                 (own_weight > 1 ? "; yours count " + std::to_string(own_weight) + " times." : ".");
    if (last.read && last.resized)
        texts.note = std::string("Its size chose ") + last.best[0] + " over " + last.best[1] + ". " +
                     texts.note;
    return texts;
}

std::string rank_text(const reading_result& last, int k)
{
    if (!last.read)
        return "";
    // Must split on the same test as the heading, or votes would stand under a note about scores.
    // k is 0 to 2 and is not checked.
    if (last.vote > 1)
        return std::to_string(last.votes[k]) + (last.votes[k] == 1 ? " vote" : " votes");
    return "score " + std::to_string(last.rank_sum[k]);
}

std::string bent_sample_legend(const reading_result& last)
{
    return last.read ? std::string("blue: the sample of ") + last.best[0] +
                           (last.best_is_own ? " (yours)" : "") + ", bent onto them"
                     : "blue: the best sample, bent onto them";
}
