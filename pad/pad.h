// The pad's model library (glyphon_pad_model): everything a writing pad knows and decides
// without a window, for the FLTK pad (app/pad), the Windows pad and the web module alike.
//
//   pad/pad.h       this header: the sample sets, the drawings and the personal samples
//   pad/reading.h   a reading request (its strokes, samples and parameters carried by value)
//                   and what the reading found
//   pad/teach.h     pad_model: the ink, the Teach round, the writer's folder and its files
//   pad/settings.h  the settings file
//   pad/folder.h    the folder's lock and default place (the platform's part)
//   pad/text_fit.h  texts wrapped or shortened to the width a window gives them
//
// Files are read whole and replaced whole or not at all through platform/files.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pad/folder.h"
#include "pad/settings.h"
#include "pen/pen.h"
#include "platform/files.h"
#include "recognition/characters.h"
#include "recognition/image_stream.h"

// ---- Sample sets ------------------------------------------------------------------------------

// The pad's sample sets as records it can mix and write: whole blocks of 62 records in
// char_table order, block after block (read through the core's one reader of sample files).
struct record_set {
    std::vector<sample_record> records;   // 62 * blocks()
    int blocks() const { return static_cast<int>(records.size() / 62); }
};

// Reads a sample file of one or more whole blocks (read_sample_set): the whole blocks the
// recogniser would match. False with a one-line reason in error when the file is missing,
// unreadable or holds no whole block. When the blocks end at an unsound record (a file cut
// short, a record with too many points), the whole blocks before it are taken and warning says
// so in one line; empty otherwise.
bool load_sample_set(const std::string& path, record_set& set, std::string& error,
                     std::string* warning = nullptr);
// Writes the set as a sample file (pen/sample_writer.h) through replace_file, whole or not at all.
bool replace_sample_file(const std::string& path, const record_set& set, std::string& error);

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
// first block where c has no drawing k. Read alone ("my samples alone"), it knows every character.
record_set personal_samples(const teach_drawings& drawings, const record_set& shipped);

// The writer's blocks to read together with the shipped ones, round by round: round k's block
// holds the personal samples' records of drawing k (an empty record, never matched and never
// voting, where a character has no drawing k, so that only the writer's own drawings count as
// theirs, however few characters were taught), and after it the same drawings again in each
// variant of SHIPPED_VARIANTS (pen/variants.h: variant_sample with the record's own point
// count), so that the writer's hand stands in the shapes the shipped file's drawings stand in.
// Made afresh from the drawings whenever they are read with; nothing of it is stored.
// At most `room` blocks: the newest rounds that fit, each whole, the oldest left out.
struct own_rounds {
    record_set set;            // rounds_read * blocks_per_round blocks, oldest round first
    int rounds = 0;            // the writer's rounds (the most drawings of a character)
    int rounds_read = 0;       // the newest of them in set
    int blocks_per_round = 1;  // the round's block and its variants'
};
own_rounds own_blocks(const teach_drawings& drawings, int32_t room);
// The variants each own round is read in again (SHIPPED_VARIANTS): 1 + their number blocks a round.
const std::vector<drawing_variant>& round_variants();
