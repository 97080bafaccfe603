// What the pad knows and decides, without a window: the ink of the character being written,
// the Teach round (which character, Previous/Next/Stop, keep, undo, when the round ends), the
// writer's folder (its lock, the files read at the start and the files every step writes) and
// the personal sample set made from the drawings. The window (pad.cpp) shows it and forwards the
// pointer and the commands; every command answers with a pad_news of what to show.
#pragma once

#include <string>
#include <vector>

#include "pad/pad.h"
#include "platform/files.h"

// Strokes of one character. A sample has at least one point per stroke and at most MAX_POINT
// points; no character needs more than a few dozen strokes.
constexpr size_t MAX_STROKES = 100;

// The files of the writer's folder.
constexpr const char* STROKES_NAME = "strokes.uji";          // every kept drawing
constexpr const char* SAMPLES_NAME = "samples.pos";          // the personal sample set
constexpr const char* MEDIANS_NAME = "medians.txt";          // its input point medians
constexpr const char* MIXED_NAME = "mine-and-shipped.pos";   // personal blocks, then shipped

// What a command did, for the window to show.
struct pad_news {
    std::string status;                 // a line for the status bar; empty: leave it as it is
    std::vector<std::string> problems;  // each a message box: a file that cannot be used
    std::vector<std::string> printed;   // lines for standard output ("kept ...", "round ...")
    bool read_now = false;              // a character is finished outside Teach: read it
    bool clear_result = false;          // the reading shown is of ink that is gone
    bool samples_changed = false;       // the personal sample set was written anew
    bool teaching_ended = false;        // the last round ended, or Stop
    bool whole_round = false;           // with teaching_ended: the last round was finished
};

class pad_model {
public:
    // ---- The writer's folder ----
    // Makes the folder if need be, takes its lock and reads the drawings, the personal samples
    // and the settings. Every file of the folder that is there but cannot be read, or a lock
    // that another pad holds, is a problem; then nothing is written in the folder (writable()
    // false, refusal() says why) but what could be read is used.
    pad_news open_folder(const std::string& folder, pad_settings& settings);
    bool writable() const { return writable_; }
    const std::string& refusal() const { return refusal_; }
    // The file of that name in the folder, written with the system's separator (join_path).
    std::string path(const char* name) const { return join_path(folder_, name); }
    // The shipped samples: their first block stands in for the characters not taught.
    void set_shipped(const record_set& shipped) { shipped_ = shipped; }
    // Writes the settings file; the news tells when it could not.
    pad_news save_settings(const pad_settings& settings);
    // Writes MIXED_NAME: the personal blocks, then the shipped ones.
    pad_news write_mixed();

    // ---- The ink ----
    // The pointer went down at p (pad pixels): a new stroke, or a new character when the ink
    // shown is finished (read, or a kept drawing).
    pad_news pen_down(pen_point p);
    void pen_move(pen_point p);
    void pen_up(pen_point p);
    pad_news undo();     // the last stroke taken back
    pad_news clear();    // all the ink
    // Enter, the Read/Keep button, or the pause: outside Teach the character is to be read;
    // in Teach the drawing is kept (a kept drawing shown: the round goes on).
    pad_news finish();
    // Whether a pause after pen up ends the character: outside Teach only. In Teach a slow
    // stroke must not split a character, so only Keep or Enter keeps one.
    bool pause_ends_character() const { return !teaching_; }

    // ---- Teach ----
    // Starts rounds of the characters of set (as parse_set reads it; asked in char_table
    // order); it goes on at the first character with the fewest drawings.
    pad_news begin(const std::string& set, int rounds);
    pad_news previous();   // PageUp
    pad_news next();       // PageDown: skips the character (after the last: the round ends)
    // Ends teaching; the drawings kept since the personal samples were last made become
    // samples all the same.
    pad_news stop();

    // ---- What is shown ----
    const trajectory& ink() const { return ink_; }
    bool pen_is_down() const { return pen_down_; }
    bool showing_kept() const { return showing_kept_; }   // the ink is a kept drawing (grey)
    bool teaching() const { return teaching_; }
    char asked() const { return teaching_ ? set_[at_] : '\0'; }
    size_t position() const { return at_; }       // of the character asked in the set
    size_t set_size() const { return set_.size(); }
    size_t round() const { return round_; }       // drawing index being taught (round - 1)
    const teach_drawings& drawings() const { return drawings_; }
    const record_set& mine() const { return mine_; }

private:
    void refuse_writes(const std::string& why);
    void show_current(pad_news& news, const std::string& before);
    void go_to(size_t position, pad_news& news, const std::string& before);
    void keep(pad_news& news);
    void round_over(pad_news& news, const std::string& before);
    void start_round(pad_news& news, const std::string& before);
    bool write_personal_files(pad_news& news);
    void end_teaching(pad_news& news, bool whole_round);

    std::string folder_;             // the writer's folder
    folder_lock lock_;               // held while the pad runs
    bool writable_ = false;          // false: nothing is written in the folder
    std::string refusal_;            // why not, one line
    record_set shipped_;             // the shipped samples
    teach_drawings drawings_;        // every kept drawing of the writer
    record_set mine_;                // the personal sample set, as last written
    bool unwritten_ = false;         // drawings kept since mine_ was made

    trajectory ink_;                 // the character being written, pad pixels
    bool pen_down_ = false;          // a stroke is being drawn
    bool finished_ = false;          // ink_ is finished: the next pen down starts anew
    bool showing_kept_ = false;      // ink_ shows a kept drawing, not new ink

    bool teaching_ = false;
    std::string set_;                // characters of the rounds, char_table order
    size_t at_ = 0;                  // position in set_
    size_t round_ = 0;               // drawing index being taught
    int rounds_left_ = 0;            // rounds still to come after this one
};

// "ABC" from "A-C", "0-9a-z" and the like; "all" is every character. Empty when a piece is
// not a character or a range in 0-9, A-Z, a-z.
std::string parse_set(const std::string& text);
