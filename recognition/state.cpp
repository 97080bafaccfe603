// Storage and start values of the recognition state (declared, with comments, in state.h).
#include "recognition/state.h"

const char* const panel_title[4] = {
    "Input Handprint Characters ...",
    "Input Character",
    "Supported Character",
    "Supported Characters",
};
const char char_table[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const rgb_color bg_color = {0, 103, 153};
const rgb_color text_color = {255, 255, 200};
const rgb_color input_color = {255, 255, 128};
const rgb_color sample_color = {128, 255, 255};
const screen_rect client_rect = {0, 0, 800, 600};
const int direction[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
const int energy_weight[9] = {3, 3, 3, 1, 1, 1, 1, 1, 1};

int32_t image_width;
int32_t image_height;
int32_t bytes_per_row;
platform_window* main_window;
int32_t char_count;
const char* sample_path;

SamplePoint sample_point[MAX_POINT];
int32_t sample_count;
int32_t sample_min_x, sample_max_x;
int32_t sample_min_y, sample_max_y;
float sample_mean_x, sample_mean_y;
int32_t sample_extent_x, sample_extent_y;
int32_t search_x, search_y;
int32_t sample_char;
int32_t sample_block;

int32_t epoch;
int32_t neighbor_size;
float learning_rate;
int32_t* shuffle_order;
random_state generator;

unsigned char* source_image;
uint32_t input_count;
InputPoint* input_data;
float input_mean_x, input_mean_y;
int32_t input_min_x, input_max_x;
int32_t input_min_y, input_max_y;
int32_t input_extent_x, input_extent_y;

float energy_term[MAX_TERM];
float top_energy[MAX_TERM];
float char_energy[MAX_CHAR][9];
int32_t energy_order[MAX_CHAR][9];
int32_t total_rank[MAX_CHAR];
int32_t min_rank[MAX_CHAR];
int32_t min_char[MAX_CHAR];

int32_t prototype_count = 1;
int32_t block_count = 1;
long record_offset[MAX_BLOCK][MAX_CHAR];
float block_energy[MAX_BLOCK][MAX_CHAR][9];
random_state candidate_generator[MAX_BLOCK][MAX_CHAR];
int32_t candidate_rank[MAX_BLOCK * MAX_CHAR];
int32_t min_block[MAX_CHAR];

int32_t image_number;
int64_t stream_index;

platform_dc* paint_dc;
uint32_t sample_slot;
int32_t input_slot;
int32_t result_slot;

void (*after_match_hook)();
void (*after_rank_hook)();
seed_mode_t seed_mode = SEED_FROM_CLOCK;
uint32_t seed_value;
bool print_run_lines = true;
void (*pattern_hook)();
const float* (*energies_hook)();
