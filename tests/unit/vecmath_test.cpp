// The degree sine and cosine that the mesh and the camera build on: exact float results at
// the angles the scene uses, and the tell-tale residue at 180 degrees that comes from scaling
// by the program's own degree-to-radian constant rather than by pi / 180.
#include "common/vecmath.h"

#include <gtest/gtest.h>

struct DegreeCase {
    float degrees;
    float sine;   // expected, once rounded to float
    float cosine; // expected, once rounded to float
};

TEST(DegreeTrigonometry, RoundsToTheExpectedFloats) {
    const DegreeCase cases[] = {
        {0.0f, 0.0f, 1.0f},
        {30.0f, 0.5f, 0.8660254f},
        {45.0f, 0.70710677f, 0.70710677f},
        {60.0f, 0.8660254f, 0.5f},
        {90.0f, 1.0f, 4.84562585e-13f},
        {-90.0f, -1.0f, 4.84562585e-13f},
        {180.0f, 9.69125171e-13f, -1.0f},
    };
    for (const DegreeCase &c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(static_cast<float>(sinDeg(c.degrees)), c.sine);
        EXPECT_EQ(static_cast<float>(cosDeg(c.degrees)), c.cosine);
    }
}

TEST(DegreeTrigonometry, SineOf180IsTinyButNotZero) {
    // With pi / 180 this would be about 1.2e-16; with a float product it would be far off.
    long double residue = sinDeg(180.0f);
    EXPECT_NE(residue, 0.0L);
    EXPECT_NEAR(static_cast<double>(residue), 9.6912512057275136e-13, 1e-26);
}

TEST(DegreeTrigonometry, ConstantIsTheDoubleNearestTheReciprocal) {
    EXPECT_EQ(DEG_TO_RAD, 1.0 / 57.2957795131);
}
