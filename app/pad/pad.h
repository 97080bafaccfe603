// glyphon-pad: a writing pad that reads one handwritten character at a time and learns the
// writer's own samples.
//
// The flow: the window (pad.cpp) forwards the pointer and the commands to the pad's model
// (teach.h, teach.cpp), which holds the strokes of one character in pad pixels and the Teach
// round. Reading it (reading.cpp) draws the strokes into a 120 x 120 one-bit image as
// glyphon-stream draws pen trajectories, thins it and matches every sample of the current sample
// set through the recognition core, block by block. Teaching keeps every finished drawing as a pen
// trajectory in a UJI Pen Characters file, rewritten whole after each character, and turns the
// drawings into a personal sample file as glyphon-samples does, one block per round
// (drawings.cpp). Every file of the writer's folder is read whole or found missing and replaced
// whole or not at all, under the folder's lock (files.cpp).
//
// This header: the files, the settings, the sample sets, the reading and the drawings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decision/vote.h"
#include "pen/pen.h"
#include "recognition/characters.h"
#include "recognition/image_stream.h"

// ---- Files ----------------------------------------------------------------------------------

// Raised by fatal_exit while pad_catch_fatal is set: a reader of the core or of the data tools
// met a file it cannot read. Its one line has gone to standard output.
struct pad_file_error {};
extern bool pad_catch_fatal;

// How reading a whole file went. missing: nothing at all has that name (not even a symbolic
// link), which the pad takes as "no drawings yet"; unreadable: something is there that cannot be
// read (no permission, a dangling symbolic link, a folder, an input error), which the pad never
// writes over.
enum class file_read { whole, missing, unreadable };
// Reads the file at path into bytes; for unreadable, a one-line reason naming path in error.
file_read read_whole_file(const std::string& path, std::string& bytes, std::string& error);

// Replaces the file at path with bytes, whole or not at all: a temporary file created once
// (O_EXCL) in the file's folder, written and flushed to the disk through its own descriptor,
// renamed over the file, then the folder flushed. A symbolic link is followed: the file it points
// to is replaced and the link stays. The old file's mode (and owner, where allowed) is kept; a
// new file gets 0666 less the umask; a file there that this process cannot read is not written
// over. False with a one-line reason (for example "No space left on device") in error; then
// path is as it was and no temporary file is left.
bool replace_file(const std::string& path, const std::string& bytes, std::string& error);

// The lock of the writer's folder: an flock on FOLDER/LOCK_NAME, held until the object goes
// (or the process ends). Only the pad that holds it writes in the folder.
constexpr const char* LOCK_NAME = "lock";
class folder_lock {
public:
    folder_lock() = default;
    ~folder_lock();
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;
    // False with one line in error when another process holds it ("another glyphon-pad
    // (process N) is using FOLDER") or the lock file cannot be made.
    bool take(const std::string& folder, std::string& error);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;   // the open lock file, -1: not held
};

// ---- Settings ---------------------------------------------------------------------------------

// What the window remembers between starts, in the writer's folder (SETTINGS_NAME), a
// "key value" line each.
constexpr const char* SETTINGS_NAME = "settings.txt";
constexpr double MAX_PAUSE = 10;     // seconds
struct pad_settings {
    double pause = 1.0;              // seconds after pen up that end a character; 0: never
    std::string samples = "shipped"; // shipped, mine or mine-and-shipped
};
std::string settings_text(const pad_settings& settings);
// Takes the values of the text into settings; false (settings untouched) with the line at fault
// in error.
bool parse_settings(const std::string& text, pad_settings& settings, std::string& error);

// ---- Sample sets ------------------------------------------------------------------------------

// The pad's sample sets as records it can mix and write: whole blocks of 62 records in
// char_table order, block after block (read through the core's one reader of sample files).
struct record_set {
    std::vector<sample_record> records;   // 62 * blocks()
    int blocks() const { return static_cast<int>(records.size() / 62); }
};

// Reads a sample file of one or more whole blocks (read_sample_set): the whole blocks the
// recogniser would match. False with a one-line reason in error when the file is missing,
// unreadable or holds no whole block.
bool load_sample_set(const std::string& path, record_set& set, std::string& error);
// Writes the set as a sample file (pen/sample_writer.h) through replace_file, whole or not at all.
bool replace_sample_file(const std::string& path, const record_set& set, std::string& error);

// ---- Reading ---------------------------------------------------------------------------------

// What the last reading found.
struct reading_result {
    bool read = false;                   // false: nothing written, or too little ink to thin
    char best[3] = {0, 0, 0};            // the three best characters, best first
    int32_t rank_sum[3] = {0, 0, 0};     // their weighted rank sums over all candidates
    int best_block = 0;                  // block of the best character's sample
    std::vector<uint8_t> image;          // the 120 x 120 image read (IMAGE_BYTES)
    std::vector<pen_point> input;        // the thinned input points, image (column, row)
    std::vector<pen_point> bent;         // the best sample's trained positions, image (column, row)
    size_t strokes = 0;                  // strokes of the drawing read
    double milliseconds = 0;             // wall time of the reading, the bent sample included
};

// Reads the drawing against the first `blocks` blocks of the set (as load_sample_set gave it;
// the pad's own copy, whatever happens to the file meanwhile): draws it into an image, seeds the
// generator with seed, and has the core thin, match and rank it, its candidates spread over
// `threads` recognisers (the same result for any number); then trains the best candidate again
// to show it bent. One reading at a time (the reading's recogniser is the pad's one); safe on a
// thread other than the window's.
// How a reading decides among many samples per character (recognition/state.h): a vote of the
// `vote` best candidates, a shortlist of `shortlist` characters, the writer's own blocks (from
// own_from_block on) weighed own_weight in the vote, and the case rule when the drawing's size
// relative to the writer's median (relative_size) is known.
struct reading_setup {
    int vote = 1;
    int shortlist = 0;
    int32_t own_from_block = 64;
    int own_weight = 1;
    const case_rule_params* case_rule = nullptr;
    double relative_size = 0;
};

reading_result read_drawing(const trajectory& strokes, const record_set& set, int32_t blocks,
                            uint32_t seed, int threads = 1, const reading_setup& setup = {});

// Input points of the drawing's image: what the recogniser would see of it (0 = too little or
// too much ink). Uses a recogniser of its own, so that a reading may run meanwhile.
uint32_t input_point_count(const trajectory& strokes);
// ---- Teaching --------------------------------------------------------------------------------

// The writer's drawings: drawing[c][k] is the k-th drawing of character c (char_table order),
// the k-th round in which c was taught.
struct teach_drawings {
    std::vector<trajectory> drawing[62];
};

// Reads a trajectory file as the pad writes it (and as glyphon-stream reads it). A missing file
// (nothing at that name) reads as no drawings; false with a one-line reason when something is
// there that cannot be read or parsed.
bool load_drawings(const std::string& path, teach_drawings& drawings, std::string& error);
// The UJI Pen Characters text of the drawings: all first drawings in char_table order, then all
// second drawings, and so on, so that uji:W:K names drawing k of each character.
std::string drawings_text(const teach_drawings& drawings);

// Per character with drawings, the median input point count of its drawings ("C median" lines,
// as glyphon-samples --medians reads them).
std::string medians_text(const teach_drawings& drawings);

// The personal sample set: as many blocks as the most taught character has drawings; record c of
// block k is drawing k of c resampled as glyphon-samples does (SAMPLE_FACTOR times the median
// input count of c's drawings, SAMPLE_SIZE, SAMPLE_MAX_GAP), or record c of the shipped set's
// first block where c has no drawing k.
record_set personal_samples(const teach_drawings& drawings, const record_set& shipped);
