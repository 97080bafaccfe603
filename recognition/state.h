// The recognition state: every variable through which the steps of one run talk to each other,
// held by one recogniser object.
//
// The flow of one image: recognition/driver.cpp reads the image (recognition/image_stream.cpp),
// pattern/ thins it into input points, and for every character recognition/sample_file.cpp loads
// its sample, matching/ bends it onto the input points, energy/ measures the bending, and
// decision/ ranks the characters. The stages tell the recogniser's observer what they did
// (recognition/observer.h); in a run on a window that is display/, which draws each step as it
// happens. Every stage is a free function that takes the recogniser it works on and reads and
// writes the members below; two recognisers share nothing, so a program may hold several (one
// per thread, say).
//
// This header is the ground of the core: it includes only the ground (limits, random,
// characters, the stages' memories, the vector path), never a stage, the display or the run.
//
// Grids: samples live on a 300 x 300 grid (x = row, y = column); images are image_height rows of
// image_width columns (120 x 120 in the demo); "normalised" means centred on the point set's
// mean and divided by its extent, so coordinates lie strictly between -1 and 1.
//
// A recogniser is large (the matching's and the energy checks' work arrays and their memories
// per character, about 60 MB of address space) and lives on the heap: `new recogniser` hands
// out zeroed memory that the system maps page by page as the stages first touch it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recognition/characters.h"
#include "recognition/energy_memory.h"
#include "recognition/limits.h"
#include "recognition/matching_memory.h"
#include "recognition/random.h"
#include "recognition/vector_path.h"

struct sample_set;
struct case_rule_params;
struct run_observer;
class worker_crew;
struct shape_memory;
// The window a run draws on and a drawing context, as the platform layer defines them
// (platform/draw.h).
struct platform_window;
struct platform_dc;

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

// ---- Constant tables (char_table: recognition/characters.h; the panels' colours and
// headings: display/display.h) -----------------------------------------------------------------
extern const int direction[4][2];         // unit steps (row, column): left, right, up, down
extern const int energy_weight[9];        // rank weights: 3 for global, 1 for local and topology

// How run_recognition seeds the generator (recognition/random.h): from the clock (the window
// program) or from seed_value.
enum seed_mode_t { SEED_FROM_CLOCK, SEED_ONCE };

struct recogniser {
    recogniser();
    ~recogniser();
    recogniser(const recogniser&) = delete;
    recogniser& operator=(const recogniser&) = delete;
    // Zeroed memory, as static storage would be: the work arrays start at 0 and the memories
    // empty, and the pages are mapped only when first used.
    static void* operator new(size_t size);
    static void operator delete(void* memory);

    // ---- Run configuration (written by run_recognition at the start of a run) -----------------
    int32_t image_width;               // columns per image
    int32_t image_height;              // rows per image
    int32_t bytes_per_row;             // ceil(image_width / 8)
    platform_window* main_window;      // where the panels draw (display/); null: nothing drawn
    int32_t char_count;                // characters tried per image (3 .. MAX_CHAR)
    const sample_set* samples;         // the sample set of the run (recognition/sample_file.h)
    // What the energy checks learn of the set's grid positions, shared by the recognisers that
    // match it (recognition/shape_memory.h), or null: each keeps its own only.
    shape_memory* shapes = nullptr;
    seed_mode_t seed_mode = SEED_FROM_CLOCK;
    uint32_t seed_value;               // the seed of SEED_ONCE
    // The winner search's build (matching/): the widest this processor runs, or the one that
    // GLYPHON_VECTOR names, unless a program or test sets one; vector_path_asked says whether
    // one was named (then a training never swaps AVX-512 for AVX2 on short lists).
    vector_path_t vector_path;
    bool vector_path_asked;
    // Whether the run prints its own lines ("processing image No.%d \n", "matched : ") to
    // standard output. True in the window program; the batch program turns them off except
    // with --plain.
    bool print_run_lines = true;
    // Slant set upright before thinning (pattern/upright.h): 0, as in the described run, leaves
    // the image as it is; above 0 the most slant, in columns per row, that is set upright. The
    // program sets the samples upright with the same bound (upright_sample_set).
    double upright = 0;

    // ---- Current sample (rewritten for every character; recognition/sample_file.cpp) ----------
    SamplePoint sample_point[MAX_POINT];
    int32_t sample_count;              // may be negative: a record missing from a short file (-1)
    int32_t sample_min_x, sample_max_x;  // grid rows; 10000 and 0 before the first point
    int32_t sample_min_y, sample_max_y;  // grid columns
    float sample_mean_x, sample_mean_y;  // running sums while reading, then the means
    int32_t sample_extent_x, sample_extent_y;  // max - min + 1
    int32_t search_x, search_y;        // half sizes of the winner search window
    int32_t sample_char;               // record index being read (for messages)
    int32_t sample_block;              // its block in a file of several (0 in the one-sample run)

    // ---- Training (matching/) -----------------------------------------------------------------
    int32_t epoch;                     // 0 .. 49 during training, 50 after
    int32_t neighbor_size;             // 75 - 1.5 * epoch, truncated
    float learning_rate;               // 0.4 - 0.008 * epoch
    int32_t* shuffle_order;            // presentation order; input_count entries (driver)
    random_state generator;            // seeded by the driver, drawn by the shuffle of every epoch

    // ---- Current input (pattern/) -------------------------------------------------------------
    unsigned char* source_image;       // the image just read; bytes_per_row * image_height
    uint32_t input_count;              // input points of the current image; 0 = skip it
    InputPoint* input_data;            // the input points, in acceptance order (heap; see free_input)
    float input_mean_x, input_mean_y;  // mean row and column of all foreground pixels
    int32_t input_min_x, input_max_x;  // foreground bounding box rows (1000 and 0 before)
    int32_t input_min_y, input_max_y;  // columns
    int32_t input_extent_x, input_extent_y;  // max - min + 1

    // ---- Energy tables (energy/, decision/) ---------------------------------------------------
    float energy_term[MAX_TERM];       // terms of the energy check in progress
    float top_energy[MAX_TERM];        // its largest terms, descending
    float char_energy[MAX_CHAR][9];    // nine energies per character; 10000.0 = not scored
    int32_t energy_order[MAX_CHAR][9]; // [p][e]: character at place p of energy e
    int32_t total_rank[MAX_CHAR];      // weighted rank sum per character
    int32_t min_rank[MAX_CHAR];        // rank sums ascending
    int32_t min_char[MAX_CHAR];        // the character of each; [0..2] are the result

    // ---- Several samples per character (recognition/driver.cpp, decision/prototypes.cpp) -----
    // A sample file may hold blocks of MAX_CHAR records one after another; record c of every
    // block is a sample of char_table[c], and the first block alone is an ordinary sample file.
    // A run with block_count above 1 matches every image against records 0 .. char_count - 1
    // of each of the first block_count blocks (the candidates, numbered b * char_count + c) and
    // ranks them all together (rank_prototypes). With block_count 1 it is the one-sample run.
    int32_t prototype_count = 1;       // blocks asked for: 1 (start value), 0 = every whole block
    int32_t block_count = 1;           // blocks matched per image (written by the driver)
    float block_energy[MAX_BLOCK][MAX_CHAR][9];  // [b][c]: energies of candidate (b, c), unsorted
    random_state candidate_generator[MAX_BLOCK][MAX_CHAR];  // generator before its training
    int32_t candidate_rank[MAX_BLOCK * MAX_CHAR];  // weighted rank sum of every candidate
    int32_t min_block[MAX_CHAR];       // the block of the best candidate of min_char[k]
    // rank_prototypes' work: one energy of every candidate sorted ascending, the candidate at
    // each place, and the candidates by rank sum ascending.
    float place_column[MAX_BLOCK * MAX_CHAR];
    int32_t place_order[MAX_BLOCK * MAX_CHAR];
    int32_t by_rank[MAX_BLOCK * MAX_CHAR];

    // ---- The decision over many candidates (recognition/driver.cpp, decision/) --------------
    // With vote above 1 the k = vote best ranked candidates vote for the three best characters
    // (decision/vote.h); 1 keeps the ranking's own first three. With shortlist N above 0 and
    // more than shortlist_blocks blocks, an image is matched in two stages: the candidates of
    // the first shortlist_blocks blocks, ranked together, give the N best characters, and of
    // the further blocks only those characters' candidates are matched; the decision then ranks
    // every candidate of the N characters (first blocks included) and votes among them. Every
    // candidate is matched from the generator state that a match of all candidates in order
    // reaches at it, so its energies are those of the full run whether or not the shortlist
    // leaves others out.
    int32_t vote = 1;
    int32_t shortlist = 0;
    int32_t shortlist_blocks = 4;
    // The case rule: when the image's ink size relative to the writer's median is known
    // (relative_size > 0, set per image by the program, e.g. in after_match) and case_rule is
    // not null, the first answer may become the other member of its case group.
    const case_rule_params* case_rule = nullptr;
    double relative_size = 0;
    double aspect_ratio = 0;   // the ink's width / height (0 unknown), for a writer's own rule
    int stroke_count = 0;      // the ink's strokes (0 unknown), for a writer's own rule
    // The writer's own drawings among the blocks: those from block own_from_block on (MAX_BLOCK:
    // none), whose votes weigh own_weight each (the pad reads the shipped drawings and then the
    // writer's rounds).
    int32_t own_from_block = MAX_BLOCK;
    int32_t own_weight = 1;
    // Written by the driver per image: whether candidate n (b * char_count + c) was matched
    // (false: left out by the shortlist; its block_energy rows then hold 10000.0), and the
    // first stage's order of the characters (shortlist_order[0 .. char_count - 1]), whose first
    // `shortlist` entries are the characters matched in the further blocks, with the rank sums
    // and blocks of their best first-stage candidates.
    bool candidate_matched[MAX_BLOCK * MAX_CHAR];
    int32_t shortlist_order[MAX_CHAR];
    int32_t shortlist_rank[MAX_CHAR];
    int32_t shortlist_block[MAX_CHAR];

    // ---- Run progress (recognition/driver.cpp) ------------------------------------------------
    int32_t image_number;              // processed images of this run, from 0
    int64_t stream_index;              // 0-based stream position of the image just read

    // ---- Display (display/) -------------------------------------------------------------------
    // Who is told what the stages did (recognition/observer.h), or null: nobody. A run on a
    // window (main_window) without one of its own gets the panels (display/display.h). The
    // panels keep their work below.
    run_observer* observer = nullptr;
    platform_dc* paint_dc;             // held by one drawing routine at a time
    uint32_t sample_slot;              // sample thumbnails drawn; modulo 62 gives the slot
    int32_t input_slot;                // column 0 .. 16 of the next input thumbnail
    int32_t result_slot;               // column 0 .. 16 of the next result labels
    // Which blocks of the current sample's reduced view have been drawn (draw_sample_blocks).
    unsigned char sample_blocks[SAMPLE_GRID / 2][SAMPLE_GRID / 2];

    // ---- Observers of a run (empty in the window program) -------------------------------------
    // Called by the driver for every processed image: after_match when every candidate has its
    // energies (with the shortlist: every matched one) and before the ranking sorts them, after_rank once min_char holds the result. The
    // batch program reports and scores through them.
    std::function<void(recogniser&)> after_match;
    std::function<void(recogniser&)> after_rank;
    // Called for every processed image before its candidates: their energies computed
    // elsewhere (block_count * char_count rows of nine floats), or null to match the image
    // here. The batch program's threads match the images ahead of the run in stream order.
    std::function<const float*(recogniser&)> given_energies;

    // ---- Errors -------------------------------------------------------------------------------
    // The one line (with its line break) of the failure that ended the last stage that
    // returned false; the program prints it and ends with status -1.
    std::string error;

    // ---- Helpers -----------------------------------------------------------------------------
    // Recognisers that match one image's candidates alongside this one (recognise_image with
    // threads), made when first needed and kept for their memories.
    std::vector<std::unique_ptr<recogniser>> helpers;
    // The threads that run the helpers (recognition/worker_crew.h), kept with them; ended
    // before the helpers are.
    std::unique_ptr<worker_crew> crew;

    // ---- Memories of the stages (recognition/matching_memory.h, energy_memory.h) ---------------
    matching_memory matching;
    energy_memory energy;
};

// Records a failure: formats the one line into r.error and returns false, for a stage's
// `return fail(r, ...)`.
bool fail(recogniser& r, const char* format, ...) __attribute__((format(printf, 2, 3)));

// What the training and the energy checks keep of a sample's grid positions from image to
// image is kept apart for the candidates of the first KEPT_BLOCKS blocks of a sample file, in
// slot kept_slot() (further blocks pass through PASSING_SLOT, the training's neighbourhoods
// through its scratch lists). A stage rebuilds a slot whenever the grid
// positions differ from those it holds, so the slot changes the speed only, never a result.
inline int32_t kept_slot(const recogniser& r)
{
    const int32_t c = r.sample_char >= 0 && r.sample_char < MAX_CHAR ? r.sample_char : 0;
    if (r.sample_block >= KEPT_BLOCKS)
        return PASSING_SLOT;
    const int32_t b = r.sample_block > 0 ? r.sample_block : 0;
    return b * MAX_CHAR + c;
}
