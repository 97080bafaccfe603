// Handwriting sources for the data tools: pen trajectories (UJI Pen Characters files and
// Hershey single-stroke fonts), drawn into one-bit images or resampled into sample records,
// image files of single characters, and the writers of image streams, sample files and
// contact sheets.
//
// Trajectory coordinates are (h, v): h grows rightwards, v downwards, in the source's units.
// Images and samples use the recogniser's convention: x = row (downwards), y = column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int IMAGE_SIDE = 120;                       // images are 120 x 120 pixels
inline constexpr int IMAGE_BYTES = (IMAGE_SIDE + 7) / 8 * IMAGE_SIDE;  // 1800
inline constexpr int GRID_SIDE = 300;                        // samples lie on 0 .. 299
inline constexpr int SAMPLE_POINT_LIMIT = 1800;              // most points of one record

// How trajectories become images: a round pen of STREAM_PEN pixels, the larger side of the
// trajectory STREAM_SIZE pixels (glyphon-stream's defaults, and glyphon-pad's drawing).
inline constexpr double STREAM_PEN = 7.0;
inline constexpr double STREAM_SIZE = 80.0;
// How trajectories become samples (glyphon-samples' defaults, and glyphon-pad's Teach): the
// larger side SAMPLE_SIZE grid units, consecutive points of a stroke at most SAMPLE_MAX_GAP
// apart, and SAMPLE_FACTOR times the character's median input point count as the point count.
inline constexpr double SAMPLE_SIZE = 260.0;
inline constexpr double SAMPLE_MAX_GAP = 12.0;
inline constexpr double SAMPLE_FACTOR = 2.24;

struct pen_point {
    double h;   // rightwards
    double v;   // downwards
};
using pen_stroke = std::vector<pen_point>;
using trajectory = std::vector<pen_stroke>;

// One character of a UJI Pen Characters writer file.
struct uji_sample {
    int writer;        // 1 .. 11, from the file name ("UJIpenchars-w07" is writer 7)
    int index;         // 0 for the first drawing of this character in the file, 1 for the second
    char label;        // the character
    trajectory strokes;
};

// Reads a writer file. The writer number comes from the last digits of the file name (0 when
// there are none). Repeated points are kept. Ends the process (fatalf) on a malformed file.
std::vector<uji_sample> read_uji_file(const std::string& path);
// Same from text already in memory; name is used for messages only.
std::vector<uji_sample> parse_uji(const std::string& text, int writer, const std::string& name);

// A Hershey font (.jhf): glyph k is the character of code 32 + k. Empty trajectory where the
// font has no glyph. Ends the process on a malformed file.
std::vector<trajectory> read_hershey_font(const std::string& path);
std::vector<trajectory> parse_hershey(const std::string& text, const std::string& name);

// Draws a trajectory into a 120 x 120 one-bit image (IMAGE_BYTES bytes, MSB leftmost, 1 = ink)
// with a round pen of diameter pen_width pixels: the trajectory's larger side becomes size
// pixels, centred on the image.
std::vector<uint8_t> render_trajectory(const trajectory& strokes, double pen_width, double size);

// A grey image: 0 = black, 255 = white, row-major.
struct grey_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// PNG (any colour type; transparency composed on white), PBM, PGM or PPM (P1 to P6).
// Returns false and sets error when the file cannot be read.
bool read_image_file(const std::string& path, grey_image& image, std::string& error);
// Dark ink on a light ground: pixels darker than threshold are ink; the ink's bounding box is
// scaled (larger side = size pixels, each target pixel inked when at least half of it covers
// ink) and centred on a 120 x 120 one-bit image. False when the image has no ink.
bool image_to_bitmap(const grey_image& image, int threshold, double size,
                     std::vector<uint8_t>& bitmap);

bool bitmap_pixel(const std::vector<uint8_t>& bitmap, int row, int column);
void set_bitmap_pixel(std::vector<uint8_t>& bitmap, int row, int column);

// One sample record: (row, column) grid points.
struct grid_point {
    int32_t x;
    int32_t y;
};
using sample_record = std::vector<grid_point>;

// Resamples a trajectory evenly along its strokes into count points on the 300 x 300 grid: the
// larger side becomes size grid units, centred. Every stroke gets at least one point; the others
// are shared out by stroke length, and each stroke's points are evenly spaced from its start to
// its end. count is at least the number of drawn strokes.
// stroke_sizes, when given, receives how many of the points each stroke got, in order.
sample_record resample_trajectory(const trajectory& strokes, int count, double size,
                                  std::vector<int>* stroke_sizes = nullptr);
// Largest distance between consecutive points of one stroke of a resampled record.
double largest_stroke_gap(const sample_record& record, const std::vector<int>& stroke_sizes);

// The sample of a drawing: resample_trajectory with count points (at least one per stroke),
// the count raised by a tenth at a time (at most to SAMPLE_POINT_LIMIT) until no two
// consecutive points of a stroke lie more than max_gap grid units apart. False (record holding
// the last try) when even SAMPLE_POINT_LIMIT points leave a larger gap.
bool sample_from_trajectory(const trajectory& strokes, int count, double size, double max_gap,
                            sample_record& record);

// Total pen-down length of a trajectory, in its own units.
double trajectory_length(const trajectory& strokes);

// Writers; each returns false when the file cannot be written.
bool write_sample_file(const std::string& path, const std::vector<sample_record>& records);
// Reads a whole sample file (for the sheet); false on a malformed or unreadable file.
bool read_sample_file(const std::string& path, std::vector<sample_record>& records);
bool write_stream(const std::string& path, const std::vector<std::vector<uint8_t>>& images);
bool read_stream(const std::string& path, std::vector<std::vector<uint8_t>>& images);
bool write_labels(const std::string& path, const std::vector<char>& labels);
bool read_labels_file(const std::string& path, std::vector<char>& labels);

// Contact sheets: an 8-bit grey PNG of cells laid out in columns, each cell a picture (cell
// pixels, 0 = ink) with an optional caption character drawn under it in a small built-in font.
struct sheet_cell {
    int side = 0;                  // the picture is side x side
    std::vector<uint8_t> pixels;   // side * side, 255 = ground, 0 = ink
    std::string caption;           // a few characters of 0-9A-Za-z, ':' or '-'
};
bool write_sheet(const std::string& path, const std::vector<sheet_cell>& cells, int columns);
sheet_cell bitmap_cell(const std::vector<uint8_t>& bitmap, const std::string& caption);
// A sample drawn on a 150 x 150 cell at half scale, one dot per point.
sheet_cell sample_cell(const sample_record& record, const std::string& caption);

// Index into "0-9A-Za-z" or -1.
int char_index(char label);
extern const char glyph_chars[];   // "0123456789ABC...xyz"
