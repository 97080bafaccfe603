// The entry points of the pages' module (glyphon.js), as the pages' workers call them through
// ccall. They take the page's numbers as doubles (strokes, drawings, candidate numbers) with
// their count, and check every count, index and length against them before reading any: numbers
// that do not make what they should are refused with one line, never read past.
//
// The web build exports them (GLYPHON_WEB_EXPORT keeps them in the module); the native test of
// the entry points (tests/web) compiles the same file for the host.
#pragma once

#include <cstdint>

#define GLYPHON_WEB_EXPORT __attribute__((used))

struct rgb_color;

extern "C" {

// Tells the page that the demo's framebuffer shows a new picture: the image just recognised, or
// -1 for the cleared area. The web build calls Module.onFrame (frame_web.cpp).
void notify_frame(int image);

// The demo's framebuffer: OFFSCREEN_WIDTH x OFFSCREEN_HEIGHT packed RGB pixels.
const rgb_color* glyphon_framebuffer();

// "Demo": the run of the window program over the files on the framebuffer (seed below 0: from
// the clock). 0, or -1 after the failure's line on standard output.
int glyphon_demo(const char* samples, const char* images, double seed);

// The three best characters of every image of the last demo run, best first: JSON
// [[stream index, "abc"], ...] in the order the images were read.
const char* glyphon_demo_answers();

// A sample file checked as the pad checks one, and kept for the readings: JSON
// {"blocks": N, "vote": K, "shortlist": N, "first_blocks": F} or {"error": "..."}.
const char* glyphon_samples_check(const char* path);

// The energies of the candidates listed at ids (id_count numbers, ascending, each below
// blocks * 62, numbered b * 62 + c) of the reading of the strokes against the first `blocks`
// blocks of the sample file, each from the generator state that the reading in one piece has at
// it: 9 floats a candidate, in the list's order. Null when there is nothing to read or the
// numbers are refused; glyphon_last_error then says why.
const float* glyphon_pad_energies(const double* values, int length, const char* path, int blocks,
                                  double seed, const double* ids, int id_count);

// With a shortlist: the characters (char_table indices) that the first stage's energies (the
// candidates of the set's first blocks, 9 floats each, energy_count floats) put among the
// shortlist, best first, as JSON {"shortlist": [...]}, or {"error": "..."}.
const char* glyphon_pad_shortlist(const char* path, int blocks, const float* energies,
                                  int energy_count);

// The reading of glyphon-pad: the strokes against the first `blocks` blocks of the sample file
// from `seed`, decided as the set's parameters say; with energies (blocks * 62 * 9 floats,
// energy_count of them; 0 and null: matched here), the candidates are ranked from them. JSON:
// read, best, rank, votes, vote, block, image, input, bent, ms; or {"read": false, "error": "..."}.
const char* glyphon_pad_read(const double* values, int length, const char* path, int blocks,
                             double seed, const float* energies, int energy_count);

// Teach: the drawings written as glyphon-pad writes them, folder/strokes.uji and
// folder/samples.pos. JSON {"blocks": N} or {"error": "..."}.
const char* glyphon_pad_teach(const double* values, int length, const char* shipped_path,
                              const char* folder);

// The writer's drawings (as for glyphon_pad_teach) read together with the shipped set: the set at
// mixed_path (kept in the module, not written) is the shipped blocks, then the writer's own
// blocks, weighed in the vote as the shipped set's parameter file says. JSON {"blocks": N} or
// {"error": "..."}.
const char* glyphon_pad_mix(const double* values, int length, const char* shipped_path,
                            const char* mixed_path);

// The line of the last refusal or failure of glyphon_pad_energies.
const char* glyphon_last_error();

}  // extern "C"
