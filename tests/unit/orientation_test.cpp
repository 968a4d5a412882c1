// The orientation math: the rotation matrix of the camera angles, the unusual component order
// of transformVec3, and the direction of travel that the camera flies along.
#include "camera/camera.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

void expectVec3Eq(Vec3 actual, Vec3 expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

} // namespace

TEST(Orientation, ZeroAnglesGiveTheIdentity) {
    Mat3 identity = rotationFromAngles(Vec3{0.0f, 0.0f, 0.0f});
    const float expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(identity.m[i], expected[i]) << "entry " << i;
    }
    expectVec3Eq(transformVec3(Vec3{1.5f, -2.0f, 3.25f}, identity), Vec3{1.5f, -2.0f, 3.25f});
}

TEST(Orientation, TransformReadsEachRowAsTheImageOfOneAxis) {
    // Row 0 is the image of the z axis, read (second, third, first): entry 1 alone sends z to
    // x, and sends x nowhere. A plain row-times-vector product would do the opposite.
    Mat3 onlyEntry1 = {{0, 1, 0, 0, 0, 0, 0, 0, 0}};
    expectVec3Eq(transformVec3(Vec3{0, 0, 1}, onlyEntry1), Vec3{1, 0, 0});
    expectVec3Eq(transformVec3(Vec3{1, 0, 0}, onlyEntry1), Vec3{0, 0, 0});

    // Every entry in its place: x -> (m4, m5, m3), y -> (m7, m8, m6), z -> (m1, m2, m0).
    Mat3 m = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    expectVec3Eq(transformVec3(Vec3{1, 0, 0}, m), Vec3{5, 6, 4});
    expectVec3Eq(transformVec3(Vec3{0, 1, 0}, m), Vec3{8, 9, 7});
    expectVec3Eq(transformVec3(Vec3{0, 0, 1}, m), Vec3{2, 3, 1});
}

TEST(Orientation, RollEntersTheMatrixButNotTheViewDirection) {
    Mat3 rolled = rotationFromAngles(Vec3{0.0f, 0.0f, 30.0f});
    EXPECT_EQ(rolled.m[5], 0.5f); // cos P * sin R
    EXPECT_EQ(rolled.m[8], 0.8660254f);
    EXPECT_EQ(rolled.m[7], -0.5f);
}

struct DirectionCase {
    Vec3 angles; // pitch, heading, roll in degrees
    Vec3 expected;
};

TEST(Orientation, ViewDirectionOfTheCameraAngles) {
    const DirectionCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 45, 0}, {0.70710677f, 0, 0.70710677f}},
        {{30, 0, 0}, {0, 0.5f, 0.8660254f}},
        {{-30, 45, 0}, {0.6123724f, -0.5f, 0.6123724f}},
        {{0, 45, 30}, {0.70710677f, 0, 0.70710677f}},
    };
    for (const DirectionCase &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "angles " << c.angles.x << ", " << c.angles.y << ", " << c.angles.z);
        Vec3 d = viewDirection(c.angles);
        EXPECT_FLOAT_EQ(d.x, c.expected.x);
        EXPECT_FLOAT_EQ(d.y, c.expected.y);
        EXPECT_FLOAT_EQ(d.z, c.expected.z);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0, 1e-6);
    }
}

TEST(Orientation, NearZeroComponentsAreSmallButNotExactZeros) {
    // The degree constant is a hair off pi / 180, which leaves residues below 1e-12.
    Vec3 backward = viewDirection(Vec3{180.0f, 0.0f, 0.0f}); // over the top
    EXPECT_EQ(backward.x, 0.0f);
    EXPECT_NE(backward.y, 0.0f);
    EXPECT_LT(std::fabs(backward.y), 1e-12f);
    EXPECT_EQ(backward.z, -1.0f);

    Vec3 right = viewDirection(Vec3{0.0f, 90.0f, 0.0f});
    EXPECT_EQ(right.x, 1.0f);
    EXPECT_EQ(right.y, 0.0f);
    EXPECT_NE(right.z, 0.0f);
    EXPECT_LT(std::fabs(right.z), 1e-12f);
}

TEST(Orientation, VectorArithmeticIsComponentWise) {
    expectVec3Eq(addVec3(Vec3{1, 2, 3}, Vec3{10, -20, 0.5f}), Vec3{11, -18, 3.5f});
    expectVec3Eq(scaleVec3(Vec3{4, -2, 1}, -0.5f), Vec3{-2, 1, -0.5f});
}
