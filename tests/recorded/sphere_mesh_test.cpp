// The sphere mesh's GL calls (src/scene/sphere.cpp) through the recording stand-in: the order
// of its caps and bands, worked vertices, the seam, the normals and the winding.
#include "scene/scene.h"

#include "mesh_calls.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Records one drawSphere call and groups its calls into primitives, so the tests below work on
// vertices.
std::vector<Primitive> sphereOf(float radius, int count) {
    return primitivesOf(recordOf([=] { drawSphere(radius, count); }));
}

} // namespace

TEST(SphereMesh, CountsBelowThreeGiveExactlyTheMeshOfThree) {
    // The calls of count 3 are the reference that every lower count, negatives included, must
    // reproduce exactly.
    std::vector<std::string> three = callsOf([] { drawSphere(1.0f, 3); });
    for (int count : {2, 1, 0, -1, -1000}) {
        EXPECT_EQ(callsOf([=] { drawSphere(1.0f, count); }), three) << "count " << count;
    }
}

TEST(SphereMesh, CapsAndBandsComeInOrderWithTheirVertexCounts) {
    for (int n : {3, 5, 10}) {
        SCOPED_TRACE(n);
        std::vector<Primitive> mesh = sphereOf(10.0f, n);
        // n bands of 2n slices make 2n·n primitives; n = 5 gives 50.
        ASSERT_EQ(mesh.size(), std::size_t(2 * n * n));
        for (std::size_t k = 0; k < mesh.size(); ++k) {
            // The first 2n primitives and the last 2n are cap triangles, and all between are band
            // quads; for n = 3, 0–5 and 12–17 are triangles.
            bool cap = k < std::size_t(2 * n) || k >= mesh.size() - 2 * n;
            EXPECT_EQ(mesh[k].mode, cap ? GLenum(GL_TRIANGLES) : GLenum(GL_QUADS)) << k;
            EXPECT_EQ(mesh[k].vertices.size(), cap ? 3u : 4u) << k;
        }
    }
}

TEST(SphereMesh, WorkedExampleOfCountThree) {
    // The steps are floats: s by a sixth, t by a third, and t counted down from 1.
    const float sixth = (1.0 / 3) * 0.5, third = 1.0 / 3;
    // A 60-degree step puts the first ring at y = 0.5 with parallel radius ≈ 0.8660254, so
    // longitude 60 gives x = 0.75 and z ≈ −0.4330127.
    std::vector<Primitive> mesh = sphereOf(1.0f, 3);
    const Primitive &cap = mesh[0];
    expectVertex(cap.vertices[0], {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f});
    expectVertex(cap.vertices[1], {0.75f, 0.5f, -0.4330127f}, {sixth, 1 - third});
    expectVertex(cap.vertices[2], {0.0f, 0.5f, -0.8660254f}, {0.0f, 1 - third});

    const Primitive &quad = mesh[6]; // band 1, slice 0
    expectVertex(quad.vertices[0], {0.0f, 0.5f, -0.8660254f}, {0.0f, 1 - third});
    expectVertex(quad.vertices[1], {0.75f, 0.5f, -0.4330127f}, {sixth, 1 - third});
    expectVertex(quad.vertices[2], {0.75f, -0.5f, -0.4330127f}, {sixth, 1 - 2 * third});
    expectVertex(quad.vertices[3], {0.0f, -0.5f, -0.8660254f}, {0.0f, 1 - 2 * third});
    // The south cap uses t = third, and this check confirms that the float 1 − 2·third differs
    // from it.
    EXPECT_NE(1 - 2 * third, third) << "the south cap's t differs from the band above it";
    expectVertex(mesh[12].vertices[0], {0.75f, -0.5f, -0.4330127f}, {sixth, third});
}

TEST(SphereMesh, FirstAndLastVerticesAndTheSeam) {
    for (int n : {3, 5, 10}) {
        SCOPED_TRACE(n);
        const float radius = 2.72f;
        std::vector<Primitive> mesh = sphereOf(radius, n);
        const Vertex &first = mesh.front().vertices.front();
        expectVertex(first, {0.0f, radius, 0.0f}, {0.0f, 1.0f});
        EXPECT_EQ(std::vector<float>(first.normal, first.normal + 3),
                  (std::vector<float>{0.0f, 1.0f, 0.0f}));

        // The steps are formed in double and narrowed to float so that the exact comparisons below
        // hold.
        float sStep = (1.0 / n) * 0.5;
        float tStep = 1.0 / n;
        const Vertex &last = mesh.back().vertices.back();
        EXPECT_EQ(last.tex[0], (2 * n - 1) * sStep);
        EXPECT_EQ(last.tex[1], tStep);
        const Vertex &southPole = mesh.back().vertices[1];
        expectVertex(southPole, {0.0f, -radius, 0.0f}, {(2 * n - 1) * sStep, 0.0f});

        // Slice 2n - 1 of the north cap ends where slice 0 begins, with s = 1 against s = 0.
        const Vertex &seamEnd = mesh[2 * n - 1].vertices[1];
        // The seam's ends share a position to within 1e-5 while s goes from 1 to 0.
        const Vertex &seamStart = mesh[0].vertices[2];
        EXPECT_EQ(seamEnd.tex[0], 1.0f);
        EXPECT_EQ(seamStart.tex[0], 0.0f);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(seamEnd.position[axis], seamStart.position[axis], 1e-5f);
        }
    }
}

TEST(SphereMesh, NormalsAreThePositionOverTheRadiusAndOfUnitLength) {
    std::vector<Primitive> unit = sphereOf(1.0f, 10);
    std::vector<Primitive> big = sphereOf(10.0f, 10);
    ASSERT_EQ(unit.size(), big.size());
    for (std::size_t k = 0; k < big.size(); ++k) {
        for (std::size_t v = 0; v < big[k].vertices.size(); ++v) {
            const Vertex &vertex = big[k].vertices[v];
            double length = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                // The normal is the float position divided by the radius, so equality is exact.
                EXPECT_EQ(vertex.normal[axis], vertex.position[axis] / 10.0f);
                EXPECT_NEAR(vertex.normal[axis], unit[k].vertices[v].normal[axis], 1e-6);
                length += double(vertex.normal[axis]) * vertex.normal[axis];
            }
            EXPECT_NEAR(std::sqrt(length), 1.0, 1e-6);
        }
    }
}

TEST(SphereMesh, EveryCellIsWoundCounterClockwiseFromOutside) {
    for (const Primitive &p : sphereOf(10.0f, 5)) {
        std::vector<double> n = windingNormal(p);
        const float *centre = p.vertices[1].position; // any vertex points outward
        // With the sphere centred on the origin, a positive dot product means the winding faces
        // outward.
        double outward = n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2];
        EXPECT_GT(outward, 0.0);
    }
}

TEST(SphereMesh, ARadiusThatIsNotPositiveDrawsNothing) {
    // NaN is not greater than zero, so it must draw nothing, like 0 and −1.
    for (float radius : {0.0f, -1.0f, std::nanf("")}) {
        EXPECT_TRUE(callsOf([=] { drawSphere(radius, 10); }).empty()) << radius;
    }
}
