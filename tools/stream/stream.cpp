// glyphon-stream: makes an image stream (raw 120 x 120 one-bit images, 1800 bytes each) and its
// labels file from UJI Pen Characters trajectories and from image files of single characters,
// or draws a stream as a contact sheet.
//
// Trajectories are drawn with a round pen, their larger side scaled to --size pixels and centred.
// Image files (dark ink on a light ground) are thresholded, cropped to the ink, scaled into the
// same box and centred. Order of the stream: the UJI samples (writer by writer as listed, then
// the characters in --chars order or in file order, then the drawing index), then the image files
// in command-line order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "recognition/fatal.h"
#include "tools/common/parsed.h"
#include "tools/common/ranges.h"
#include "tools/handwriting/handwriting.h"

namespace {

// Turns the command line into lists of images, labels, writer numbers and ink extents, then writes
// whichever outputs were named. main fills the one options object through CLI11 and checks the
// characters before it reads any input. It then takes one of two paths: load an existing stream,
// or render pen drawings and convert image files into a new one. On the second path entry k of
// each list describes image k, and the output files are written from those lists. Both paths meet
// at the contact sheet, which is drawn last from the images and labels.
struct stream_options {
    std::vector<std::string> uji_files;   // writer files
    std::vector<int> writers;             // writers taken; empty: all
    std::string chars;                    // characters taken, in order; empty: all, file order
    std::vector<int> indexes;             // drawing indexes taken; empty: all
    std::vector<std::string> image_files;
    std::string image_char;               // character of every image file; empty: from its name
    double pen = STREAM_PEN;
    double size = STREAM_SIZE;
    int threshold = 128;
    std::string output;
    std::string labels;
    std::string writer_list;              // per image the writer number (0 for image files)
    std::string extents;                  // per image its ink extent before scaling
    std::string sheet;
    std::string show;                     // existing stream to draw
    int columns = 16;
};

stream_options options;

// An empty list accepts every value, so callers need no separate test for an omitted filter
// option.
bool contains(const std::vector<int>& list, int value)
{
    return list.empty() || std::find(list.begin(), list.end(), value) != list.end();
}

// The bounding box of the ink (pixels darker than threshold) of an image file, in pixels.
ink_extent image_ink_extent(const grey_image& image, int threshold)
{
    // The bounds start inverted, each beyond the opposite edge, so the first ink pixel sets all
    // four. If max_row is still -1 after the scan, no pixel was ink.
    int min_row = image.height, max_row = -1, min_column = image.width, max_column = -1;
    for (int row = 0; row < image.height; ++row)
        for (int column = 0; column < image.width; ++column)
            if (image.pixels[static_cast<size_t>(row) * image.width + column] < threshold) {
                min_row = std::min(min_row, row);
                max_row = std::max(max_row, row);
                min_column = std::min(min_column, column);
                max_column = std::max(max_column, column);
            }
    if (max_row < 0)
        return {};
    // Both bounds are inclusive, hence the + 1: ink in columns 10 to 14 is 5 wide, and a single
    // pixel measures 1 by 1.
    return {static_cast<double>(max_column - min_column + 1), static_cast<double>(max_row - min_row + 1)};
}

// Takes the first byte after the last slash: "scans/A_01.png" gives 'A', and a path that ends in a
// slash gives '\0'. The byte may be no valid character; the caller has to test it with char_index.
char label_from_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? '\0' : name[0];
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"glyphon-stream: make a 120 x 120 one-bit image stream from handwriting"};
    app.footer(
        "Makes the image stream that glyphon-batch reads (--images), and with --labels the\n"
        "labels file it scores against (--labels).\n"
        "UJI Pen Characters: one file per writer (UJIpenchars-wNN, writer NN); every drawing\n"
        "of the chosen writers, characters and drawing indexes (each writer drew every\n"
        "character twice, indexes 0 and 1) is drawn with a round pen of --pen pixels, its\n"
        "larger side --size pixels, centred. Image files: dark ink on a light ground, ink\n"
        "below --threshold, cropped to the ink and scaled into the same box.\n"
        "Order: the UJI drawings writer by writer as the files are given (within a writer the\n"
        "--chars order, else file order), then the image files as given.\n"
        "--writers and --index take numbers and ranges, separated by commas: 1-9,11.");
    // Ranges are collected as text because CLI11 only splits them at the commas: "7-9,11" arrives
    // as "7-9" and "11", and parse_ranges turns these into numbers after parsing.
    std::vector<std::string> writer_items, index_items;
    app.add_option("--uji", options.uji_files, "UJI Pen Characters writer files");
    app.add_option("--writers", writer_items, "writers to take, e.g. 7-11 (default all)")
        ->delimiter(',');
    app.add_option("--chars", options.chars, "characters to take, in stream order (default all)");
    app.add_option("--index", index_items, "drawing indexes to take, 0 and/or 1 (default both)")
        ->delimiter(',');
    app.add_option("--image", options.image_files, "image files of one character (PNG, PBM, PGM, PPM)");
    app.add_option("--char", options.image_char, "character of the image files "
                                                 "(default: first letter of each file name)");
    app.add_option("--pen", options.pen, "pen diameter in pixels")->capture_default_str()
        ->check(CLI::Range(1.0, 30.0));
    // The upper limit stays below the image side of 120: a box of 110 pixels, centred, leaves 5 on
    // either side.
    app.add_option("--size", options.size, "larger side of a character in pixels")
        ->capture_default_str()->check(CLI::Range(8.0, 110.0));
    // The ink test is strictly "below", so 1 counts only grey 0 as ink and 255 counts everything
    // except pure white.
    app.add_option("--threshold", options.threshold, "image files: grey below this is ink")
        ->capture_default_str()->check(CLI::Range(1, 255));
    app.add_option("-o,--output", options.output, "image stream to write");
    app.add_option("--labels", options.labels, "labels file to write (with --show: to read)");
    app.add_option("--writer-list", options.writer_list, "file of each image's writer number");
    app.add_option("--extents", options.extents,
                   "file of each image's ink extent before scaling, one line an image "
                   "(docs/formats-extents.md)");
    app.add_option("--sheet", options.sheet, "contact sheet of the stream (PNG)");
    app.add_option("--show", options.show, "draw this existing stream instead of making one");
    app.add_option("--columns", options.columns, "cells per row of the sheet")
        ->capture_default_str()->check(CLI::Range(1, 100));
    // This macro returns from main on --help or a bad argument, so the code below sees only
    // options that passed the range checks above.
    CLI11_PARSE(app, argc, argv);
    options.writers = parsed_or_exit(parse_ranges(writer_items));
    options.indexes = parsed_or_exit(parse_ranges(index_items));
    // size() counts bytes, so a single accented letter in UTF-8 is refused as well. An empty value
    // passes and means that the label comes from each file's name.
    if (options.image_char.size() > 1 || (!options.image_char.empty() &&
                                          char_index(options.image_char[0]) < 0))
        fatalf("--char must be one character of 0-9, A-Z, a-z\n");
    for (char c : options.chars)
        if (char_index(c) < 0)
            fatalf("--chars: '%c' is not one of 0-9, A-Z, a-z\n", c);

    // When a stream is made, these four lists must grow together; an image pushed without its
    // label, writer and extent would shift all later entries. With --show only images, and labels
    // if a file is named, are filled.
    std::vector<std::vector<uint8_t>> images;
    std::vector<char> labels;
    std::vector<int> writers;
    std::vector<ink_extent> extents;
    // In this mode --labels names an input, and none of the stream, labels, extents or writer
    // outputs is written.
    if (!options.show.empty()) {
        if (options.sheet.empty())
            fatalf("--show needs --sheet\n");
        if (!read_stream(options.show, images))
            fatalf("cannot read image stream %s (missing, or not a whole number of images)\n",
                   options.show.c_str());
        if (!options.labels.empty())
            labels = parsed_or_exit(read_labels_file(options.labels));
    } else {
        for (const std::string& path : options.uji_files) {
            const std::vector<uji_sample> samples = parsed_or_exit(read_uji_file(path));
            // The first sample's writer decides for the whole file, which relies on one writer per
            // file. The empty test must come first, since samples[0] needs an element.
            if (samples.empty() || !contains(options.writers, samples[0].writer))
                continue;
            // Returns before the first push, so a skipped drawing leaves no gap in any list. A
            // drawing without strokes is dropped even when its index was chosen.
            auto take = [&](const uji_sample& s) {
                if (!contains(options.indexes, s.index) || s.strokes.empty())
                    return;
                images.push_back(render_trajectory(s.strokes, options.pen, options.size));
                extents.push_back(trajectory_extent(s.strokes));
                labels.push_back(s.label);
                writers.push_back(s.writer);
            };
            if (options.chars.empty()) {
                for (const uji_sample& s : samples)
                    take(s);
            } else {
                // Characters form the outer loop so that the stream follows --chars: for a file
                // holding A0 B0 A1 B1, "BA" gives B0 B1 A0 A1. A character listed twice is taken
                // twice.
                for (char c : options.chars)
                    for (const uji_sample& s : samples)
                        if (s.label == c)
                            take(s);
            }
        }
        for (const std::string& path : options.image_files) {
            grey_image grey;
            std::string error;
            if (!read_image_file(path, grey, error))
                fatalf("cannot read image %s: %s\n", path.c_str(), error.c_str());
            std::vector<uint8_t> bitmap;
            if (!image_to_bitmap(grey, options.threshold, options.size, bitmap))
                fatalf("image %s has no ink darker than %d\n", path.c_str(), options.threshold);
            const char label = options.image_char.empty() ? label_from_name(path)
                                                          : options.image_char[0];
            images.push_back(bitmap);
            extents.push_back(image_ink_extent(grey, options.threshold));
            // An image whose name starts with no valid character stays in the stream, with '\0'
            // marking it as unlabelled.
            labels.push_back(char_index(label) >= 0 ? label : '\0');
            // The placeholder keeps the writer list in step with the images.
            writers.push_back(0);
        }
        // Filters that match nothing end here, before any output is opened, so files from an
        // earlier run are left as they were.
        if (images.empty())
            fatalf("no images: give --uji files (with matching --writers/--chars) or --image files\n");
        if (!options.output.empty() && !write_stream(options.output, images))
            fatalf("cannot write file %s\n", options.output.c_str());
        if (!options.labels.empty() && !write_labels(options.labels, labels))
            fatalf("cannot write file %s\n", options.labels.c_str());
        if (!options.extents.empty()) {
            std::string text;
            for (const ink_extent& e : extents) {
                char line[80];
                // 17 significant digits let a double be read back exactly. Each number takes at
                // most 24 characters, so the line fits well within 80 bytes.
                snprintf(line, sizeof line, "%.17g %.17g\n", e.width, e.height);
                text += line;
            }
            std::string error;
            if (!replace_file(options.extents, text, error))
                fatalf("%s\n", error.c_str());
        }
        if (!options.writer_list.empty()) {
            FILE* out = fopen(options.writer_list.c_str(), "w");
            if (out == nullptr)
                fatalf("cannot write file %s\n", options.writer_list.c_str());
            for (int w : writers)
                fprintf(out, "%d\n", w);
            // A write that failed on the way leaves the stream's error indicator set.
            const bool written = ferror(out) == 0;
            // fclose flushes what is still buffered, so a full disk may show up only here. ferror
            // has to be asked beforehand because the stream is gone afterwards, and fclose stands
            // first in the condition so that the file is closed even after a failed write.
            if (fclose(out) != 0 || !written)
                fatalf("cannot write file %s\n", options.writer_list.c_str());
        }
        fprintf(stderr, "%zu images\n", images.size());
    }
    if (!options.sheet.empty()) {
        std::vector<sheet_cell> cells;
        for (size_t k = 0; k < images.size(); ++k) {
            std::string caption = std::to_string(k);
            // labels can be shorter than images, and is empty for --show without --labels, so the
            // index is tested first. Image 12 is captioned "12:A" with a label and "12" without.
            if (k < labels.size() && labels[k] != '\0')
                caption += std::string(":") + labels[k];
            cells.push_back(bitmap_cell(images[k], caption));
        }
        if (!write_sheet(options.sheet, cells, options.columns))
            fatalf("cannot write file %s\n", options.sheet.c_str());
    }
    return 0;
}
