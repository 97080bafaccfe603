// The pen-trajectory library: handwriting as a pen draws it, from the file or the pointer to the
// recogniser's image and to a sample, and the text files that go with it. Part of the core
// library; it needs nothing but the C++ library and the recogniser's sizes (IMAGE_SIDE and
// IMAGE_BYTES in recognition/image_stream.h, SAMPLE_GRID and MAX_POINT in recognition/state.h,
// char_index in recognition/characters.h). One header for all, one file per step:
//
//   trajectory.h     strokes of (h, v) points, their length, bounds and placement
//   text_input.h     what the text parsers share: parse_error, parse_result, parse_file
//   uji.h            UJI Pen Characters writer files, the pad's trajectory file too
//   labels.h         labels files, one character a line
//   render.h         trajectories drawn into 120 x 120 one-bit images
//   resample.h       trajectories resampled into sample records on the 300 x 300 grid
//   sample_writer.h  sample records written as a sample file
//   variants.h       a drawing sheared, rotated or stretched (more shapes of one drawing)
//
// Trajectory coordinates are (h, v): h grows rightwards, v downwards, in the source's units.
// Images and samples use the recogniser's convention: x = row (downwards), y = column.
#pragma once

#include "pen/labels.h"
#include "pen/render.h"
#include "pen/resample.h"
#include "pen/sample_writer.h"
#include "pen/text_input.h"
#include "pen/trajectory.h"
#include "pen/uji.h"
#include "pen/variants.h"
