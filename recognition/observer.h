// What the stages of a run tell whoever watches it: the window's panels (display/display.h),
// or a program's own observer. The recogniser holds one (r.observer, null: nobody watches);
// each stage calls it as it finishes a step, on the thread of the run, so that an observer
// sees the steps in the order of the flow (recognition/state.h). An observer reads the
// recogniser as the step left it and changes nothing a stage reads.
#pragma once

#include <cstdint>

struct recogniser;

struct run_observer {
    // A run starts: after the pause, before its first image.
    virtual void run_started(recogniser& r) = 0;
    // An image of the stream has input points (pattern/): `image` is the image as read,
    // bytes_per_row * image_height bytes.
    virtual void input_thinned(recogniser& r, const unsigned char* image) = 0;
    // A candidate's record has been read into sample_point (sample_count points) before it
    // is matched.
    virtual void sample_read(recogniser& r) = 0;
    // The decision has put `label` at place 0, 1 or 2 of the result (called for the three
    // places in order).
    virtual void result_placed(recogniser& r, int32_t place, char label) = 0;

protected:
    ~run_observer() = default;
};
