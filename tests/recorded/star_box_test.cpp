// The star box's GL calls (src/scene/starbox.cpp) through the recording stand-in.
#include "scene/scene.h"

#include "mesh_calls.h"

#include <gtest/gtest.h>

TEST(StarBox, SixQuadsOnTheCubeWithFiveImagesAcrossEachFace) {
    std::vector<Primitive> box = primitivesOf(recordOf(drawStarBox));
    ASSERT_EQ(box.size(), 6u);
    expectVertex(box.front().vertices.front(), {2000, -2000, 2000}, {5, 0});
    expectVertex(box.back().vertices.back(), {2000, 2000, -2000}, {5, 5});

    // Each pair of opposite faces follows its own texture rule: one copy of the image per
    // 800 units, the copies' borders on the cube's edges.
    const int planeAxis[6] = {1, 1, 2, 2, 0, 0};
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(box[face].mode, GLenum(GL_QUADS));
        ASSERT_EQ(box[face].vertices.size(), 4u);
        int axis = planeAxis[face];
        float plane = face % 2 == 0 ? -2000.0f : 2000.0f;
        for (const Vertex &v : box[face].vertices) {
            float x = v.position[0], y = v.position[1], z = v.position[2];
            EXPECT_EQ(v.position[axis], plane);
            float s = axis == 0 ? (2000 - z) / 800 : (x + 2000) / 800;
            float t = axis == 1 ? (2000 - z) / 800 : (y + 2000) / 800;
            EXPECT_EQ(v.tex[0], s);
            EXPECT_EQ(v.tex[1], t);
        }
        // Wound counter-clockwise seen from inside: the winding faces the centre.
        std::vector<double> n = windingNormal(box[face]);
        EXPECT_LT(n[axis] * plane, 0.0);
    }
}
