// A pen drawing set upright by its slant (pen/upright.h), the moments taken along its strokes.
#include "pen/upright.h"

#include <gtest/gtest.h>

#include "recognition/limits.h"

namespace {

// An H of strokes: two uprights and a bar, v downwards; the ink's centroid at v = 50.
trajectory h_drawing()
{
    // The extra point at v = 40 makes the plain mean of the seven points 340 / 7, about 48.6,
    // while weighting each segment by its length gives exactly 50, so a slant taken from the
    // points alone would not come out as zero here.
    return {{{10, 0}, {10, 100}}, {{60, 0}, {60, 40}, {60, 100}}, {{10, 50}, {60, 50}}};
}

// Shears about v = 50, the centroid's row, so that shearing back about the centroid restores the
// original h without a sideways shift. With s = 0.5 the first upright goes from h = 10, 10 to -15,
// 35, and the bar stays put. The drawing is taken by value, so the caller's copy is untouched.
trajectory sheared(trajectory t, double s)
{
    for (pen_stroke& stroke : t)
        for (pen_point& p : stroke)
            p.h += s * (p.v - 50);
    return t;
}

}  // namespace

TEST(UprightStrokes, AShearedDrawingIsShearedBack)
{
    const trajectory upright = h_drawing();
    const double cases[] = {0.05, -0.2, 0.5, -0.9};
    for (double s : cases) {
        SCOPED_TRACE(s);
        const trajectory leaning = sheared(upright, s);
        EXPECT_NEAR(trajectory_slant(leaning, UPRIGHT_SLANT), s, 1e-12);
        const trajectory back = upright_trajectory(leaning, UPRIGHT_SLANT);
        ASSERT_EQ(back.size(), upright.size());
        for (size_t k = 0; k < back.size(); ++k)
            for (size_t j = 0; j < back[k].size(); ++j) {
                EXPECT_NEAR(back[k][j].h, upright[k][j].h, 1e-9);
                // Compared exactly, unlike h: a shear along h has no reason to touch v.
                EXPECT_EQ(back[k][j].v, upright[k][j].v);
            }
    }
    // Beyond the bound only the bound is set upright.
    EXPECT_EQ(trajectory_slant(sheared(upright, 1.5), UPRIGHT_SLANT), UPRIGHT_SLANT);
}

TEST(UprightStrokes, AnUprightDrawingIsLeftToTheBitAndDotsAreSafe)
{
    const trajectory upright = h_drawing();
    EXPECT_EQ(trajectory_slant(upright, UPRIGHT_SLANT), 0);
    const trajectory same = upright_trajectory(upright, UPRIGHT_SLANT);
    ASSERT_EQ(same.size(), upright.size());
    for (size_t k = 0; k < same.size(); ++k)
        for (size_t j = 0; j < same[k].size(); ++j) {
            EXPECT_EQ(same[k][j].h, upright[k][j].h);
            EXPECT_EQ(same[k][j].v, upright[k][j].v);
        }
    // None of these has any extent in v, so a slant found by dividing by the spread in v would be
    // 0 / 0. The comparison with 0 also fails on NaN.
    const trajectory tiny[] = {{}, {{}}, {{{5, 5}}}, {{{5, 5}, {5, 5}}}, {{{0, 3}, {90, 3}}}};
    for (const trajectory& t : tiny) {
        EXPECT_EQ(trajectory_slant(t, UPRIGHT_SLANT), 0);
        const trajectory out = upright_trajectory(t, UPRIGHT_SLANT);
        ASSERT_EQ(out.size(), t.size());
        for (size_t k = 0; k < t.size(); ++k)
            ASSERT_EQ(out[k].size(), t[k].size());
    }
}
