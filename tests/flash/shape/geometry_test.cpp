// Matrix, colour-transform, rectangle and colour arithmetic.
#include "flash/shape/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// Only NaN, infinities and values outside float range become 0. -1e39 is a double beyond float
// range, while the largest float passes through unchanged.
TEST(Geometry, FiniteOrZero) {
    EXPECT_EQ(flash::finite_or_zero(nan_value), 0.0f);
    EXPECT_EQ(flash::finite_or_zero(inf_value), 0.0f);
    EXPECT_EQ(flash::finite_or_zero(-1e39), 0.0f);
    EXPECT_EQ(flash::finite_or_zero(3.4028235e38), 3.4028235e38f);
    EXPECT_EQ(flash::finite_or_zero(-7.5f), -7.5f);
}

// Values are clamped to 0..255 and truncated (127.9 gives 127), and NaN becomes 0.
TEST(Geometry, ChannelToByteClampsAndDropsNaN) {
    EXPECT_EQ(flash::channel_to_byte(300.0f), 255);
    EXPECT_EQ(flash::channel_to_byte(-4.0f), 0);
    EXPECT_EQ(flash::channel_to_byte(nan_value), 0);
    EXPECT_EQ(flash::channel_to_byte(127.9f), 127);
}

// move is applied first, then scale: (1, 1) moves to (11, 21), then scales to (22, 63).
TEST(Geometry, MatrixConcatenateAppliesTheArgumentFirst) {
    flash::matrix scale;
    scale.m_[0][0] = 2.0f;
    scale.m_[1][1] = 3.0f;
    flash::matrix move;
    move.m_[0][2] = 10.0f;
    move.m_[1][2] = 20.0f;
    flash::matrix m = scale;
    m.concatenate(move);  // move first, then scale
    flash::point p;
    m.transform(&p, flash::point(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(p.m_x, 22.0f);
    EXPECT_FLOAT_EQ(p.m_y, 63.0f);
}

// 3e38 squared overflows a float, so the product entry is stored as 0. The untouched diagonal
// stays 1.
TEST(Geometry, MatrixOverflowStoresZero) {
    flash::matrix big;
    big.m_[0][0] = 3e38f;
    flash::matrix m = big;
    m.concatenate(big);
    EXPECT_EQ(m.m_[0][0], 0.0f);
    EXPECT_EQ(m.m_[1][1], 1.0f);
}

// With a zero determinant there is nothing to invert. The result keeps a unit diagonal and only
// negates the translation.
TEST(Geometry, InverseOfASingularMatrixNegatesTheTranslation) {
    flash::matrix m;
    m.m_[0][0] = 0.0f;
    m.m_[1][1] = 0.0f;
    m.m_[0][2] = 100.0f;
    m.m_[1][2] = 200.0f;
    flash::matrix inv;
    inv.set_inverse(m);
    EXPECT_FLOAT_EQ(inv.m_[0][0], 1.0f);
    EXPECT_FLOAT_EQ(inv.m_[0][2], -100.0f);
    EXPECT_FLOAT_EQ(inv.m_[1][2], -200.0f);
}

// Mapping (3, 4) forward and then back through the inverse must return it within 1e-4.
TEST(Geometry, InverseUndoesTheTransform) {
    flash::matrix m;
    m.set_scale_rotation(2.0f, 0.5f, 0.3f);
    m.m_[0][2] = 40.0f;
    m.m_[1][2] = -7.0f;
    flash::point p;
    m.transform(&p, flash::point(3.0f, 4.0f));
    flash::point back;
    m.transform_by_inverse(&back, p);
    EXPECT_NEAR(back.m_x, 3.0f, 1e-4f);
    EXPECT_NEAR(back.m_y, 4.0f, 1e-4f);
}

// A mirrored x axis is reported as a negative x scale with zero rotation, not as a 180-degree
// turn.
TEST(Geometry, MirroredScaleAndRotation) {
    flash::matrix m;
    m.m_[0][0] = -1.0f;
    EXPECT_TRUE(m.does_flip());
    EXPECT_FLOAT_EQ(m.get_x_scale(), -1.0f);
    EXPECT_FLOAT_EQ(m.get_y_scale(), 1.0f);
    EXPECT_FLOAT_EQ(m.get_rotation(), 0.0f);
}

// A quarter turn maps (x, y) to (-y, x), so corner (10, 20) goes to (-20, 10), and the box is
// taken over all four mapped corners.
TEST(Geometry, TransformedRectIsTheBoxOfItsCorners) {
    flash::matrix m;
    m.set_scale_rotation(1.0f, 1.0f, static_cast<float>(M_PI / 2));
    flash::rect r{0.0f, 10.0f, 0.0f, 20.0f};
    m.transform(&r);
    EXPECT_NEAR(r.m_x_min, -20.0f, 1e-4f);
    EXPECT_NEAR(r.m_x_max, 0.0f, 1e-4f);
    EXPECT_NEAR(r.m_y_min, 0.0f, 1e-4f);
    EXPECT_NEAR(r.m_y_max, 10.0f, 1e-4f);
}

TEST(Geometry, EnclosingATransformedRectReplacesTheOldBox) {
    const struct {
        float x_scale, y_scale, angle, tx, ty;
        flash::rect expected;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, 5.0f, -7.0f, {5.0f, 15.0f, -7.0f, 13.0f}},
        {2.0f, 3.0f, 0.0f, 0.0f, 0.0f, {0.0f, 20.0f, 0.0f, 60.0f}},
        {1.0f, 1.0f, static_cast<float>(M_PI / 2), 100.0f, 0.0f, {80.0f, 100.0f, 0.0f, 10.0f}},
        {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, {-10.0f, 0.0f, 0.0f, 20.0f}},
        // Each corner gives one side of the box.
        {1.0f, 1.0f, static_cast<float>(M_PI / 4), 0.0f, 0.0f, {-14.142136f, 7.071068f, 0.0f, 21.213203f}},
    };
    // In the quarter-turn case with tx 100, x becomes 100 - y, giving 80..100, and y becomes x,
    // giving 0..10. In the eighth-turn case, (0, 20) gives x_min -14.14, (10, 0) gives x_max 7.07,
    // the origin gives y_min 0 and (10, 20) gives y_max 21.21.
    const flash::rect source{0.0f, 10.0f, 0.0f, 20.0f};
    for (const auto& c : cases) {
        flash::matrix m;
        m.set_scale_rotation(c.x_scale, c.y_scale, c.angle);
        m.m_[0][2] = c.tx;
        m.m_[1][2] = c.ty;
        // Far away from every answer: the old box must not widen the new one.
        flash::rect r{-1000.0f, 1000.0f, -1000.0f, 1000.0f};
        r.enclose_transformed_rect(m, source);
        EXPECT_NEAR(r.m_x_min, c.expected.m_x_min, 1e-4f) << c.angle << " " << c.x_scale;
        EXPECT_NEAR(r.m_x_max, c.expected.m_x_max, 1e-4f) << c.angle << " " << c.x_scale;
        EXPECT_NEAR(r.m_y_min, c.expected.m_y_min, 1e-4f) << c.angle << " " << c.x_scale;
        EXPECT_NEAR(r.m_y_max, c.expected.m_y_max, 1e-4f) << c.angle << " " << c.x_scale;
    }
}

// Row k holds channel k's multiplier in column 0 and its offset in column 1. 200 × 2 = 400 clamps
// to 255, and 200 - 300 = -100 clamps to 0. A NaN green multiplier yields 0, and clamp() limits
// the offset to -255 and turns the NaN into 0.
TEST(Geometry, ColourTransformClampsChannels) {
    flash::cxform c;
    c.m_[0][0] = 2.0f;
    EXPECT_EQ(c.transform(flash::rgba(200, 10, 10, 10)).m_r, 255);
    c.m_[0][0] = 1.0f;
    c.m_[0][1] = -300.0f;
    EXPECT_EQ(c.transform(flash::rgba(200, 10, 10, 10)).m_r, 0);
    c.m_[1][0] = nan_value;
    EXPECT_EQ(c.transform(flash::rgba(200, 10, 10, 10)).m_g, 0);
    c.clamp();
    EXPECT_EQ(c.m_[0][1], -255.0f);
    EXPECT_EQ(c.m_[1][0], 0.0f);
}

// Halving each channel and adding row k's offset k + 1 shows that no channel reads another's row.
TEST(Geometry, ColourTransformTakesEachChannelFromItsOwnPlace) {
    flash::cxform c;
    for (int k = 0; k < 4; ++k) {
        c.m_[k][0] = 0.5f;
        c.m_[k][1] = static_cast<float>(k + 1);
    }
    const flash::rgba out = c.transform(flash::rgba(10, 40, 100, 200));
    EXPECT_EQ(out.m_r, 6);    // 5 + 1
    EXPECT_EQ(out.m_g, 22);   // 20 + 2
    EXPECT_EQ(out.m_b, 53);   // 50 + 3
    EXPECT_EQ(out.m_a, 104);  // 100 + 4
}

// At a quarter turn the x scale lives entirely in m10, so the scale has to be the length of the
// column: sqrt(0² + 2²) = 2.
TEST(Geometry, ScalesOfARotatedMatrixUseBothOfTheirEntries) {
    flash::matrix m;
    m.set_scale_rotation(2.0f, 3.0f, static_cast<float>(M_PI / 2));  // m00 = 0, m10 = 2
    EXPECT_NEAR(m.get_x_scale(), 2.0f, 1e-5f);
    EXPECT_NEAR(m.get_y_scale(), 3.0f, 1e-5f);
    m.set_scale_rotation(2.0f, 3.0f, static_cast<float>(M_PI / 6));
    EXPECT_NEAR(m.get_x_scale(), 2.0f, 1e-5f);
    EXPECT_NEAR(m.get_y_scale(), 3.0f, 1e-5f);
    EXPECT_NEAR(m.get_rotation(), M_PI / 6, 1e-5f);
}

// inner runs first: its offset of 100 is halved by outer and outer's 10 is added, giving 60. The
// multipliers multiply, 0.5 × 1.
TEST(Geometry, ColourTransformConcatenateAppliesTheArgumentFirst) {
    flash::cxform outer;
    outer.m_[0][0] = 0.5f;
    outer.m_[0][1] = 10.0f;
    flash::cxform inner;
    inner.m_[0][1] = 100.0f;
    outer.concatenate(inner);
    EXPECT_FLOAT_EQ(outer.m_[0][1], 60.0f);
    EXPECT_FLOAT_EQ(outer.m_[0][0], 0.5f);
}

TEST(Geometry, RectTestsIncludeTheirEdges) {
    const flash::rect a{0.0f, 10.0f, 0.0f, 10.0f};
    const flash::rect b{10.0f, 20.0f, 0.0f, 10.0f};
    const flash::rect c{10.5f, 20.0f, 0.0f, 10.0f};
    EXPECT_TRUE(a.bound_test(b));
    EXPECT_FALSE(a.bound_test(c));
    EXPECT_TRUE(a.point_test(10.0f, 0.0f));
    EXPECT_FALSE(a.point_test(10.01f, 0.0f));
}

// A number is read as 0xRRGGBB with opaque alpha. NaN and out-of-range numbers give opaque black.
// Halfway values round up: 127.5 becomes 128 for red and alpha.
TEST(Geometry, ColourFromNumbersAndLerp) {
    flash::rgba c;
    c.set(0x123456);
    EXPECT_EQ(c, flash::rgba(0x12, 0x34, 0x56, 255));
    c.set(std::nan(""));
    EXPECT_EQ(c, flash::rgba(0, 0, 0, 255));
    c.set(1e300);
    EXPECT_EQ(c, flash::rgba(0, 0, 0, 255));
    flash::rgba mid;
    mid.set_lerp(flash::rgba(0, 0, 0, 0), flash::rgba(255, 100, 1, 255), 0.5f);
    EXPECT_EQ(mid, flash::rgba(128, 50, 1, 128));
}

// Length is Euclidean, and an overflowing length becomes 0. A pixel is 20 twips: 30 / 20 = 1.5.
// Converting 3e38 to twips overflows, so it is stored as 0.
TEST(Geometry, PointLengthAndUnits) {
    struct Case {
        flash::point p;
        float length;
    } cases[] = {
        {{3.0f, 4.0f}, 5.0f},
        {{-3.0f, -4.0f}, 5.0f},
        {{0.0f, 0.0f}, 0.0f},
        {{0.0f, -7.5f}, 7.5f},
        {{3.0e38f, 3.0e38f}, 0.0f},  // beyond the largest float: stored as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.m_x << ", " << c.p.m_y << ")");
        EXPECT_FLOAT_EQ(c.p.length(), c.length);
    }
    flash::point p(30.0f, -45.0f);
    p.twips_to_pixels();
    EXPECT_EQ(p, flash::point(1.5f, -2.25f));
    p.pixels_to_twips();
    EXPECT_EQ(p, flash::point(30.0f, -45.0f));
    flash::point huge(3.0e38f, -1.0f);
    huge.pixels_to_twips();
    EXPECT_EQ(huge, flash::point(0.0f, -20.0f));
}

// Width is max minus min even when the rect is inverted (2 - 8 = -6), and an overflowing width of
// 6e38 is stored as 0.
TEST(Geometry, RectWidthHeightAndColourChannels) {
    const flash::rect r{-10.0f, 30.0f, 5.0f, 12.5f};
    EXPECT_FLOAT_EQ(r.width(), 40.0f);
    EXPECT_FLOAT_EQ(r.height(), 7.5f);
    const flash::rect inverted{8.0f, 2.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(inverted.width(), -6.0f);
    EXPECT_FLOAT_EQ(inverted.height(), 0.0f);
    const flash::rect wide{-3.0e38f, 3.0e38f, 0.0f, 1.0f};
    EXPECT_EQ(wide.width(), 0.0f);

    flash::rgba c;
    c.set(uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4));
    EXPECT_EQ(c, flash::rgba(1, 2, 3, 4));
    c.set(255, 0, 128, 0);
    EXPECT_EQ(c, flash::rgba(255, 0, 128, 0));
}

}  // namespace
