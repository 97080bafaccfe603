// The survey of an image stream: what each image's reading in a run takes of the generator,
// told without matching, so that any image of the stream can be read from the generator state
// that the images before it leave (the library's stream reading, glyphon-batch --jobs).
//
// An image's reading draws 50 * input_count times for every candidate whose point count the
// point-count filter lets through (candidate_draws), whatever the decision (the shortlist's
// reading ends where a reading of every candidate ends); an image without input points is
// skipped and draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recognition/sample_file.h"

// Per whole image of the stream bytes (a partial image at the end is none, as for the run):
// its input points and the draws of its reading against characters 0 .. characters - 1 of
// blocks 0 .. blocks - 1 of set (blocks as check_samples gives them). Images of width x height,
// thinned as a run with that upright (recogniser::upright) thins them.
void survey_stream(const sample_set& set, int32_t characters, int32_t blocks, int32_t width,
                   int32_t height, const unsigned char* bytes, size_t size,
                   std::vector<uint32_t>& points, std::vector<uint64_t>& draws, double upright = 0);
