// Handwriting sources for the data tools, one header for all of them: the pen-trajectory library
// (pen/pen.h: UJI Pen Characters files, trajectories drawn into images and resampled into
// samples, labels files), and what only the tools need, since it needs libpng, FreeType or a
// font file: Hershey single-stroke fonts, image files of single characters, the writers and
// readers of image streams, sample files and labels files, and contact sheets.
//
// The sizes are the recogniser's: IMAGE_SIDE and IMAGE_BYTES (recognition/image_stream.h),
// SAMPLE_GRID and MAX_POINT (recognition/state.h); characters are looked up in char_table with
// char_index (recognition/characters.h).
//
//   hershey.h      Hershey fonts
//   pictures.h     image files into 120 x 120 one-bit images
//   data_files.h   sample files, image streams, labels files
//   sheets.h       contact sheets (PNG)
#pragma once

#include "pen/pen.h"
#include "recognition/characters.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"
#include "tools/handwriting/data_files.h"
#include "tools/handwriting/hershey.h"
#include "tools/handwriting/pictures.h"
#include "tools/handwriting/sheets.h"
