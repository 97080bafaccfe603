// The pad's model: the ink, the Teach round and the writer's folder (teach.h). Every file it
// writes goes through replace_file, and only while it holds the folder's lock and could read
// every file it would write over.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "pad/teach.h"
#include "pad/reading.h"
#include "recognition/state.h"

namespace {

// Needed where a literal comes first, as in "Kept " + one_char(ch): adding a bare char to a
// literal would move its pointer instead of joining texts.
std::string one_char(char c)
{
    return std::string(1, c);
}

}  // namespace

// ---- The writer's folder ------------------------------------------------------------------

// The first reason stands: it is the one the user must deal with first.
void pad_model::refuse_writes(const std::string& why)
{
    // The first refusal after open_folder finds writable_ still true and stores its reason; a
    // later one finds it false with a reason in place and changes nothing.
    if (writable_ || refusal_.empty())
        refusal_ = why;
    writable_ = false;
}

// A refusal does not end the opening: the drawings, samples and settings are still loaded, so the
// pad can read with them. The lock is tried before the files, so its reason is the one that stands
// when both fail.
pad_news pad_model::open_folder(const std::string& folder, pad_settings& settings)
{
    pad_news news;
    folder_ = folder;
    writable_ = true;
    refusal_.clear();
    std::error_code made;
    // The folder's name is UTF-8 on every system (a wide path on Windows).
    std::filesystem::create_directories(std::filesystem::path(std::u8string(folder.begin(), folder.end())), made);
    std::string error;
    if (!lock_.take(folder, error)) {
        news.problems.push_back(error + ": this pad reads with its files but writes nothing there.");
        refuse_writes(error + ", so this pad writes nothing there: close the other one first.");
    }
    // Every file the pad would write over must read first: one it cannot read is left alone,
    // and so is the whole folder.
    bool told = false;   // of the trajectory file
    // A missing file is no obstacle, as in a new folder; only one that is there and cannot be read
    // turns writing off.
    for (const char* name : {STROKES_NAME, SAMPLES_NAME, MEDIANS_NAME, MIXED_NAME, SETTINGS_NAME}) {
        std::string bytes;
        if (read_whole_file(path(name), bytes, error) != file_read::unreadable)
            continue;
        // load_drawings will fail on the same unreadable file below; told keeps that from being
        // reported twice.
        told = told || std::string(name) == STROKES_NAME;
        news.problems.push_back(error + "; it is left as it is, and the pad writes nothing in " +
                                folder + ".");
        refuse_writes(path(name) + " could not be read, so it is not written over: move it "
                                   "away and start the pad again.");
    }
    // Catches a file whose bytes can be read but not parsed. Writing must stop then, because
    // keep() replaces the whole file and would lose the drawings in it.
    if (!load_drawings(path(STROKES_NAME), drawings_, error)) {
        if (!told)
            news.problems.push_back(error + "; it is left as it is, and teaching is off.");
        refuse_writes(path(STROKES_NAME) + " could not be read, so it is not written over: "
                                           "move it away and start the pad again to teach.");
    }
    // The bytes are not used: this read only tells a missing file, which is no problem, from an
    // unsound one. Writing stays on after a failure, since write_personal_files makes this file
    // afresh from the drawings.
    std::string bytes;
    if (read_whole_file(path(SAMPLES_NAME), bytes, error) == file_read::whole &&
        !load_sample_set(path(SAMPLES_NAME), mine_, error))
        news.problems.push_back(error + "; teach a round to make it again.");
    // parse_settings changes nothing when it fails, so the values the caller passed in remain.
    if (read_whole_file(path(SETTINGS_NAME), bytes, error) == file_read::whole &&
        !parse_settings(bytes, settings, error))
        news.problems.push_back(path(SETTINGS_NAME) + ", " + error + "; the pad starts with "
                                "the usual settings.");
    if (!writable_)
        news.status = refusal_;
    return news;
}

pad_news pad_model::save_settings(const pad_settings& settings)
{
    pad_news news;
    std::string error;
    if (!writable_)
        news.status = "The setting holds until the pad closes: " + refusal_;
    else if (!replace_file(path(SETTINGS_NAME), settings_text(settings), error))
        news.problems.push_back(error + "; the setting holds until the pad closes.");
    return news;
}

pad_news pad_model::write_mixed()
{
    pad_news news;
    record_set both = mine_;
    // The writer's blocks come first, then the shipped ones. Both are whole blocks of 62, so
    // char_table order holds throughout: 2 own and 3 shipped blocks make 310 records.
    both.records.insert(both.records.end(), shipped_.records.begin(), shipped_.records.end());
    std::string error;
    if (!writable_)
        news.problems.push_back("Cannot read with yours and the shipped samples: " + refusal_);
    else if (!replace_sample_file(path(MIXED_NAME), both, error))
        news.problems.push_back(error + ".");
    else
        news.samples_changed = true;
    return news;
}

// ---- The ink ----------------------------------------------------------------------------------

pad_news pad_model::pen_down(pen_point p)
{
    pad_news news;
    // Finished ink, either handed over for reading or a kept drawing on show, gives way to the new
    // character. Unfinished ink gains a stroke.
    if (finished_) {
        ink_.clear();
        finished_ = false;
        showing_kept_ = false;
    }
    // Tested after the clearing above, so a finished character with the most strokes does not
    // block the next one. On refusal pen_down_ stays false, and pen_move then ignores the rest of
    // that stroke.
    if (ink_.size() >= MAX_STROKES) {
        news.status = "That is " + std::to_string(MAX_STROKES) +
                      " strokes, the most of one character: end it or clear it.";
        return news;
    }
    // A stroke starts with its first point, so pen_move can rely on back() of it.
    ink_.push_back({p});
    pen_down_ = true;
    return news;
}

void pad_model::pen_move(pen_point p)
{
    if (!pen_down_)
        return;
    pen_stroke& stroke = ink_.back();
    // A pen that rests adds no points; a tap stays a stroke of one point.
    if (p.h != stroke.back().h || p.v != stroke.back().v)
        stroke.push_back(p);
}

void pad_model::pen_up(pen_point p)
{
    // Where the pen came up ends the stroke, should no motion have reported it.
    pen_move(p);
    // Cleared only after pen_move, which ignores points once the pen is up.
    pen_down_ = false;
}

pad_news pad_model::undo()
{
    pad_news news;
    // Taking the stroke away while the pen is down would leave pen_move adding to the wrong
    // stroke, or to none.
    if (pen_down_)
        return news;
    if (showing_kept_) {
        news.status = std::string("Undo takes back the strokes you write; the kept ") + asked() +
                      " stays as it is until you write a new one over it (Enter goes on).";
        return news;
    }
    if (ink_.empty())
        return news;
    ink_.pop_back();
    // The strokes left are open again: after a reading of three strokes, undo leaves two that can
    // be added to and finished anew.
    finished_ = false;
    news.clear_result = true;
    return news;
}

pad_news pad_model::clear()
{
    pad_news news;
    if (pen_down_)
        return news;
    if (showing_kept_)
        news.status = std::string("Write ") + asked() + " anew to replace the kept one; "
                      "PageDown keeps it.";
    // Only the area is emptied. A kept drawing stays in drawings_ until keep() puts another in its
    // place.
    ink_.clear();
    finished_ = false;
    showing_kept_ = false;
    news.clear_result = true;
    return news;
}

// Enter does one of two things: while teaching it keeps the new ink or goes on from a kept
// drawing; otherwise it asks the window for a reading through read_now.
pad_news pad_model::finish()
{
    pad_news news;
    if (pen_down_)
        return news;
    if (teaching_) {
        // Must be tested before the ink: a kept drawing on show fills ink_ as well and would
        // otherwise be stored again.
        if (showing_kept_)
            go_to(at_ + 1, news, "");
        else if (!ink_.empty())
            keep(news);
        return news;
    }
    // finished_ stops the same ink from being read twice.
    if (ink_.empty() || finished_)
        return news;
    finished_ = true;
    news.read_now = true;
    return news;
}

// ---- Teach ------------------------------------------------------------------------------------

pad_news pad_model::begin(const std::string& set, int rounds)
{
    pad_news news;
    // Both refusals come before any member changes, so a failed begin leaves teaching as it was.
    if (!writable_) {
        news.problems.push_back("Teaching is off: " + refusal_);
        return news;
    }
    if (parse_set(set).empty()) {
        news.problems.push_back("\"" + set + "\" is not a set of characters of 0-9, A-Z, a-z.");
        return news;
    }
    set_ = parse_set(set);
    // Counts the rounds after the first: 3 gives 2, while 0 or less still gives one round.
    rounds_left_ = std::max(rounds, 1) - 1;
    teaching_ = true;
    news.clear_result = true;
    start_round(news, "Teaching: your drawings are saved in " + path(STROKES_NAME) +
                          " as you go. ");
    return news;
}

pad_news pad_model::previous()
{
    pad_news news;
    // at_ is unsigned: stepping back from 0 would wrap to a huge position, which go_to takes for
    // the end of the round.
    if (teaching_ && !pen_down_ && at_ > 0)
        go_to(at_ - 1, news, "");
    return news;
}

pad_news pad_model::next()
{
    pad_news news;
    // Stepping past the last character ends the round. A skipped character gets no drawing, so
    // start_round can come back to it.
    if (teaching_ && !pen_down_)
        go_to(at_ + 1, news, "");
    return news;
}

pad_news pad_model::stop()
{
    pad_news news;
    if (!teaching_)
        return news;
    // The sample files are made again only if a drawing was kept since they were last written.
    // round_ is still that of the stopped round.
    if (unwritten_ && write_personal_files(news))
        news.printed.push_back("stopped round " + std::to_string(round_ + 1) + ": " +
                               path(SAMPLES_NAME) + " " + std::to_string(mine_.blocks()) +
                               " blocks");
    end_teaching(news, false);
    news.status = news.samples_changed
                      ? "Stopped: your drawings so far are in " + path(SAMPLES_NAME) + "."
                      : "Stopped teaching.";
    return news;
}

// The drawing of the current character in this round, if it has one already, or a clean area.
void pad_model::show_current(pad_news& news, const std::string& before)
{
    ink_.clear();
    pen_down_ = false;
    finished_ = false;
    showing_kept_ = false;
    const char ch = set_[at_];
    const auto& kept = drawings_.drawing[char_index(ch)];
    // Drawing k belongs to round k, so a character with two drawings has one to show in rounds 0
    // and 1 and none in round 2.
    if (round_ < kept.size()) {
        ink_ = kept[round_];
        // Marks the kept drawing as finished, so the next pen_down clears it and starts anew
        // instead of adding strokes to it.
        finished_ = true;
        showing_kept_ = true;
        news.status = before + one_char(ch) + " is kept (grey): Enter or PageDown goes on, "
                      "writing anew replaces it.";
    } else {
        news.status = before + "Write " + one_char(ch) + ", then Enter or Keep; PageDown skips it.";
    }
}

void pad_model::go_to(size_t position, pad_news& news, const std::string& before)
{
    // The one way a round ends; round_over then starts the next round or stops teaching, and sets
    // what is shown.
    if (position >= set_.size()) {
        round_over(news, before);
        return;
    }
    at_ = position;
    show_current(news, before);
}

// Keeps the ink as the current character's drawing of this round and writes every drawing.
void pad_model::keep(pad_news& news)
{
    const char ch = set_[at_];
    // The ink goes through the same drawing and thinning as a reading; with no input points left
    // there would be nothing to make a sample from.
    if (input_point_count(ink_) == 0) {
        news.status = "Too little ink to read: write " + one_char(ch) + " again.";
        return;
    }
    auto& of = drawings_.drawing[char_index(ch)];
    // A full copy, taken before the change, to go back to if the file cannot be written.
    const teach_drawings before = drawings_;
    // round_ is the fewest drawings in the set, so each of its characters has at least that many,
    // and push_back lands exactly at index round_.
    if (round_ < of.size())
        of[round_] = ink_;
    else
        of.push_back(ink_);
    std::string error;
    if (!writable_ || !replace_file(path(STROKES_NAME), drawings_text(drawings_), error)) {
        // The file and what the pad holds stay as they were; the ink stays to try again.
        drawings_ = before;
        news.problems.push_back((writable_ ? error : refusal_) +
                                " The drawing stays on the pad, and Enter tries again.");
        return;
    }
    // Must be set before go_to: after the last character that call reaches round_over, which makes
    // the sample files only when this is set.
    unwritten_ = true;
    char line[80];
    snprintf(line, sizeof line, "kept %c round %zu strokes %zu", ch, round_ + 1, ink_.size());
    news.printed.push_back(line);
    go_to(at_ + 1, news, "Kept " + one_char(ch) + ". ");
}

// The end of a round: the personal samples written when drawings were kept, then the next
// round, or the end.
void pad_model::round_over(pad_news& news, const std::string& before)
{
    std::string said = before;
    if (unwritten_) {
        const size_t round = round_;
        // After a failure unwritten_ stays set, so the end of a later round or stop() tries again.
        if (write_personal_files(news)) {
            news.printed.push_back("round " + std::to_string(round + 1) + " written: " +
                                   path(SAMPLES_NAME) + " " + std::to_string(mine_.blocks()) +
                                   " blocks");
            said += "Round " + std::to_string(round + 1) + " kept: " + path(SAMPLES_NAME) +
                    " has " + std::to_string(mine_.blocks()) + " block(s). ";
        }
    }
    // Asked for two rounds, begin leaves 1 here: the first end of a round lowers it to 0 and
    // starts another, the second ends teaching.
    if (rounds_left_ <= 0) {
        end_teaching(news, true);
        news.status = said.empty() ? "The round is over." : said;
        return;
    }
    --rounds_left_;
    start_round(news, said);
}

// A round goes on where it stopped: at the first character of the set with the fewest drawings.
void pad_model::start_round(pad_news& news, const std::string& before)
{
    // For the set "abc" with 2, 1 and 1 drawings, fewest is 1: the round is index 1 and starts at
    // b, since a already has its second drawing. A round with skipped characters is therefore
    // taken up again under the same number.
    size_t fewest = SIZE_MAX;
    for (char ch : set_)
        fewest = std::min(fewest, drawings_.drawing[char_index(ch)].size());
    round_ = fewest;
    at_ = 0;
    // Ends without a bounds check because fewest was found among these same characters; set_ must
    // not be empty, which begin ensures.
    while (drawings_.drawing[char_index(set_[at_])].size() != fewest)
        ++at_;
    show_current(news, before);
}

// Makes the personal sample file and its medians from every drawing; false after adding the
// problem to the news.
bool pad_model::write_personal_files(pad_news& news)
{
    // Every block is made again, not just the newest: a new drawing can shift its character's
    // median point count, on which the resampling of the earlier drawings depends too.
    const record_set made = personal_samples(drawings_, shipped_);
    std::string error;
    if (!writable_ || !replace_sample_file(path(SAMPLES_NAME), made, error) ||
        !replace_file(path(MEDIANS_NAME), medians_text(drawings_), error)) {
        news.problems.push_back((writable_ ? error : refusal_) + "; your drawings are kept in " +
                                path(STROKES_NAME) + ".");
        return false;
    }
    // Reached only when both files are written, so mine_ and unwritten_ keep their old values
    // after a failure.
    mine_ = made;
    unwritten_ = false;
    news.samples_changed = true;
    return true;
}

// Clears the ink so that the last character taught is not taken for one to read. The drawings
// stay, and the caller sets the status afterwards.
void pad_model::end_teaching(pad_news& news, bool whole_round)
{
    teaching_ = false;
    ink_.clear();
    pen_down_ = false;
    finished_ = false;
    showing_kept_ = false;
    news.teaching_ended = true;
    news.whole_round = whole_round;
}

// Gives the characters once each in char_table order, whatever the order or repeats in the text:
// "cab-c" becomes "abc". An empty result means the text was refused or empty. "all" is taken as a
// word, not as the letters a and l.
std::string parse_set(const std::string& text)
{
    if (text == "all")
        return char_table;
    bool in_set[62] = {};
    for (size_t k = 0; k < text.size(); ++k) {
        const int from = char_index(text[k]);
        if (from < 0)
            return "";
        int to = from;
        // A dash makes a range only with a character on both sides. In "a-" it is looked up as a
        // character of its own and refuses the text.
        if (k + 2 < text.size() && text[k + 1] == '-') {
            to = char_index(text[k + 2]);
            // Refuses a backward range such as "c-a", and also an unknown end character, whose
            // index is negative.
            if (to < from)
                return "";
            // Together with the loop's own step this moves past the dash and the end character.
            k += 2;
        }
        for (int c = from; c <= to; ++c)
            in_set[c] = true;
    }
    std::string set;
    for (int c = 0; c < 62; ++c)
        if (in_set[c])
            set += char_table[c];
    return set;
}
