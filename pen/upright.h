// A pen drawing set upright by its slant: the shear along h that makes the ink's mixed central
// moment zero, the moments taken along the strokes (each segment weighs its length, as the ink
// drawn along it does), so that a drawing is set upright before it is drawn into an image.
//
// With the ink's centroid (hc, vc): s = integral((h - hc)(v - vc)) / integral((v - vc)^2), h
// gained per unit of v downwards, bounded to -most .. most; the drawing becomes
// h' = h - s (v - vc). Double arithmetic in a fixed order (segments in stroke order).
#pragma once

#include "pen/trajectory.h"

// The slant of the drawing's ink; 0 when the strokes have no length or no spread downwards.
double trajectory_slant(const trajectory& strokes, double most);

// The drawing sheared upright by trajectory_slant (a drawing of slant 0 is returned as it is).
trajectory upright_trajectory(const trajectory& strokes, double most);
