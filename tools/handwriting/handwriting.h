// Handwriting sources for the data tools, one header for all of them: pen trajectories (UJI Pen
// Characters files and Hershey single-stroke fonts), drawn into one-bit images or resampled into
// sample records, image files of single characters, the writers and readers of image streams,
// sample files and labels files, and contact sheets.
//
// Trajectory coordinates are (h, v): h grows rightwards, v downwards, in the source's units.
// Images and samples use the recogniser's convention: x = row (downwards), y = column. The
// sizes are the recogniser's: IMAGE_SIDE and IMAGE_BYTES (recognition/image_stream.h),
// SAMPLE_GRID and MAX_POINT (recognition/state.h); characters are looked up in char_table with
// char_index (recognition/characters.h).
//
//   trajectory.h   strokes, their length, bounds and placement
//   uji.h          UJI Pen Characters writer files
//   hershey.h      Hershey fonts
//   pictures.h     trajectories and image files into 120 x 120 one-bit images
//   resample.h     trajectories into sample records on the 300 x 300 grid
//   data_files.h   sample files, image streams, labels files
//   sheets.h       contact sheets (PNG)
#pragma once

#include "recognition/characters.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"
#include "tools/handwriting/data_files.h"
#include "tools/handwriting/hershey.h"
#include "tools/handwriting/pictures.h"
#include "tools/handwriting/resample.h"
#include "tools/handwriting/sheets.h"
#include "tools/handwriting/trajectory.h"
#include "tools/handwriting/uji.h"
