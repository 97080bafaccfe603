// Placeholder until the panels are drawn.
#include "display/display.h"

void draw_headings() {}
void draw_input_thumbnail(const unsigned char*) {}
void draw_input_large(const unsigned char*) {}
void draw_sample_thumbnail() {}
void draw_sample_large() {}
void draw_result(int32_t, char) {}
