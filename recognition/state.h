// The recognition state: every variable through which the steps of one run talk to each other.
//
// The flow of one image: recognition/driver.cpp reads the image (recognition/image_stream.cpp),
// pattern/ thins it into input points, and for every character recognition/sample_file.cpp loads
// its sample, matching/ bends it onto the input points, energy/ measures the bending, and
// decision/ ranks the characters. display/ draws each step as it happens. All of them read and
// write the variables below directly; there is exactly one instance, in static storage.
//
// Grids: samples live on a 300 x 300 grid (x = row, y = column); images are image_height rows of
// image_width columns (120 x 120 in the demo); "normalised" means centred on the point set's
// mean and divided by its extent, so coordinates lie strictly between -1 and 1.
#pragma once

#include <cstdint>
#include <cstdio>

#include "recognition/random.h"

// ---- Capacity limits -------------------------------------------------------------------------
constexpr int MAX_POINT = 1800;          // points of one sample, and of the per-point work arrays
constexpr int MAX_CHAR = 62;             // characters of one run
constexpr int MAX_TERM = 4 * MAX_POINT;  // terms of one energy check (topology: 4 per point)
constexpr int SAMPLE_GRID = 300;         // samples lie on rows and columns 0 .. 299

// ---- Records ---------------------------------------------------------------------------------
struct SamplePoint {
    int32_t x;   // grid row, as read from the sample file; never changed
    int32_t y;   // grid column, as read
    float tx;    // trained normalised row: rest position after normalize_sample, then trained
    float ty;    // trained normalised column
};

struct InputPoint {
    float x;     // normalised row of an input point
    float y;     // normalised column
};

struct rgb_color {
    unsigned char red, green, blue;
};

struct screen_rect {
    int left, top, right, bottom;   // covers left <= h < right, top <= v < bottom
};

// The window that a run draws on. Each platform layer (platform/) defines what it is.
struct platform_window;
// A drawing context held by one drawing routine from acquire to release.
struct platform_dc;

// ---- Constant tables -------------------------------------------------------------------------
extern const char* const panel_title[4];  // the four headings drawn at the start of a run
extern const char char_table[];           // "0-9A-Za-z": label of record / row c
extern const rgb_color bg_color;          // behind headings, enlarged views and result labels
extern const rgb_color text_color;        // heading text
extern const rgb_color input_color;       // input image pixels
extern const rgb_color sample_color;      // sample pixels and result label text
extern const screen_rect client_rect;     // what "Demo" clears before a run: (0, 0, 800, 600)
extern const int direction[4][2];         // unit steps (row, column): left, right, up, down
extern const int energy_weight[9];        // rank weights: 3 for global, 1 for local and topology

// ---- Run configuration (written by run_recognition at the start of a run) ---------------------
extern int32_t image_width;               // columns per image
extern int32_t image_height;              // rows per image
extern int32_t bytes_per_row;             // ceil(image_width / 8)
extern platform_window* main_window;      // where every drawing routine draws
extern int32_t char_count;                // characters tried per image (3 .. MAX_CHAR)
extern const char* sample_path;           // sample file of the run, for messages

// ---- Current sample (rewritten for every character; recognition/sample_file.cpp) --------------
extern SamplePoint sample_point[MAX_POINT];
extern int32_t sample_count;              // may be negative after a record cut short (count -1)
extern int32_t sample_min_x, sample_max_x;  // grid rows; 10000 and 0 before the first point
extern int32_t sample_min_y, sample_max_y;  // grid columns
extern float sample_mean_x, sample_mean_y;  // running sums while reading, then the means
extern int32_t sample_extent_x, sample_extent_y;  // max - min + 1
extern int32_t search_x, search_y;        // half sizes of the winner search window
extern int32_t sample_char;               // record index being read (for messages)
extern int32_t sample_block;              // its block in a file of several (0 in the one-sample run)

// What the training and the energy checks keep of a sample's grid positions from image to
// image is kept apart for the candidates of the first KEPT_BLOCKS blocks of a sample file, in
// slot kept_slot() (further blocks share the slots). A stage rebuilds a slot whenever the grid
// positions differ from those it holds, so the slot changes the speed only, never a result.
constexpr int32_t KEPT_BLOCKS = 4;
inline int32_t kept_slot()
{
    const int32_t c = sample_char >= 0 && sample_char < MAX_CHAR ? sample_char : 0;
    const int32_t b = sample_block > 0 ? sample_block % KEPT_BLOCKS : 0;
    return b * MAX_CHAR + c;
}

// ---- Training (matching/) ---------------------------------------------------------------------
extern int32_t epoch;                     // 0 .. 49 during training, 50 after
extern int32_t neighbor_size;             // 75 - 1.5 * epoch, truncated
extern float learning_rate;               // 0.4 - 0.008 * epoch
extern int32_t* shuffle_order;            // presentation order; input_count entries (driver)
// The run's generator, `generator` (random_state), is declared next to its inline draw in
// recognition/random.h: seeded by the driver, drawn by the shuffle of every epoch.

// ---- Current input (pattern/) -----------------------------------------------------------------
extern unsigned char* source_image;       // the image just read; bytes_per_row * image_height
extern uint32_t input_count;              // input points of the current image; 0 = skip it
extern InputPoint* input_data;            // the input points, in acceptance order
extern float input_mean_x, input_mean_y;  // mean row and column of all foreground pixels
extern int32_t input_min_x, input_max_x;  // foreground bounding box rows (1000 and 0 before)
extern int32_t input_min_y, input_max_y;  // columns
extern int32_t input_extent_x, input_extent_y;  // max - min + 1

// ---- Energy tables (energy/, decision/) -------------------------------------------------------
extern float energy_term[MAX_TERM];       // terms of the energy check in progress
extern float top_energy[MAX_TERM];        // its largest terms, descending
extern float char_energy[MAX_CHAR][9];    // nine energies per character; 10000.0 = not scored
extern int32_t energy_order[MAX_CHAR][9]; // [p][e]: character at place p of energy e
extern int32_t total_rank[MAX_CHAR];      // weighted rank sum per character
extern int32_t min_rank[MAX_CHAR];        // rank sums ascending
extern int32_t min_char[MAX_CHAR];        // the character of each; [0..2] are the result

// ---- Several samples per character (recognition/driver.cpp, decision/prototypes.cpp) ---------
// A sample file may hold blocks of MAX_CHAR records one after another; record c of every block
// is a sample of char_table[c], and the first block alone is an ordinary sample file. A run
// with block_count above 1 matches every image against records 0 .. char_count - 1 of each of
// the first block_count blocks (the candidates, numbered b * char_count + c) and ranks them
// all together (rank_prototypes). With block_count 1 the run is the one-sample run.
constexpr int MAX_BLOCK = 64;             // blocks one run may match
extern int32_t prototype_count;           // blocks asked for: 1 (start value), 0 = every whole block
extern int32_t block_count;               // blocks matched per image (written by the driver)
extern long record_offset[MAX_BLOCK][MAX_CHAR];  // byte offset of record c of block b in the file
extern float block_energy[MAX_BLOCK][MAX_CHAR][9];  // [b][c]: energies of candidate (b, c), unsorted
extern random_state candidate_generator[MAX_BLOCK][MAX_CHAR];  // generator before its training
extern int32_t candidate_rank[MAX_BLOCK * MAX_CHAR];  // weighted rank sum of every candidate
extern int32_t min_block[MAX_CHAR];       // the block of the best candidate of min_char[k]

// ---- Run progress (recognition/driver.cpp) ----------------------------------------------------
extern int32_t image_number;              // processed images of this run, from 0
extern int64_t stream_index;              // 0-based stream position of the image just read

// ---- Display (display/) -----------------------------------------------------------------------
extern platform_dc* paint_dc;             // held by one drawing routine at a time
extern uint32_t sample_slot;              // sample thumbnails drawn; modulo 62 gives the slot
extern int32_t input_slot;                // column 0 .. 16 of the next input thumbnail
extern int32_t result_slot;               // column 0 .. 16 of the next result labels

// ---- Observers of a run (null in the window program) ------------------------------------------
// Called by the driver for every processed image: after_match_hook when every character has its
// energies and before the ranking sorts them, after_rank_hook once min_char holds the result.
// The batch program reports and scores through them; the window program leaves them null.
extern void (*after_match_hook)();
extern void (*after_rank_hook)();

// How run_recognition seeds the generator (recognition/random.h): from the clock (the window
// program) or from seed_value.
enum seed_mode_t { SEED_FROM_CLOCK, SEED_ONCE };
extern seed_mode_t seed_mode;
extern uint32_t seed_value;

// ---- A run split between processes (null in the window program) -------------------------------
// The batch program thins the stream ahead of the run and has worker processes match its images;
// the run in the parent then replays every step but thinning and training, with the same output.
// pattern_hook is called instead of thinning each image the driver reads: it sets the input state
// as thin_pattern would (input_data newly allocated), and the driver draws the image.
// energies_hook is called for every processed image before its characters: the image's energies
// (char_count rows of nine floats, computed elsewhere), or null to match the image here.
extern void (*pattern_hook)();
extern const float* (*energies_hook)();

// Whether the run prints its own lines ("processing image No.%d \n", "matched : ") to standard
// output. True in the window program; the batch program turns them off except with --plain.
extern bool print_run_lines;
