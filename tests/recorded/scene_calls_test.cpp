// The scene's GL calls through the recording stand-in: the sphere and star-box meshes, the
// loader's upload, the set-up, and one whole frame with the animation it advances.
#include "camera/camera.h"
#include "scene/scene.h"

#include "fixtures.h"
#include "recording.h"

#include <GL/glut.h>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

// One recorded vertex: the normal and texture coordinate that were current when its glVertex3f was
// recorded, together with the position that call passed.
struct Vertex {
    float normal[3];
    float tex[2];
    float position[3];
};

// The vertices recorded between one glBegin and the next, with mode being glBegin's argument
// converted back from the double the recording holds.
struct Primitive {
    GLenum mode;
    std::vector<Vertex> vertices;
};

// Groups a recorded mesh into its primitives. The normal is the current one at each vertex,
// so a mesh that forgot to set it would show the previous vertex's.
std::vector<Primitive> primitivesOf(const std::vector<GlCall> &calls) {
    std::vector<Primitive> primitives;
    // Before the mesh sets a normal or texture coordinate, a vertex carries GL's initial current
    // values, normal (0, 0, 1) and coordinate (0, 0), so every vertex has defined fields.
    Vertex current = {{0, 0, 1}, {0, 0}, {0, 0, 0}};
    for (const GlCall &call : calls) {
        const std::vector<double> &a = call.args;
        if (call.name == "glBegin") {
            // Each glBegin opens a new primitive, so glEnd needs no action of its own.
            primitives.push_back(Primitive{static_cast<GLenum>(a[0]), {}});
        } else if (call.name == "glNormal3f") {
            current.normal[0] = float(a[0]), current.normal[1] = float(a[1]);
            current.normal[2] = float(a[2]);
        } else if (call.name == "glTexCoord2f") {
            current.tex[0] = float(a[0]), current.tex[1] = float(a[1]);
        } else if (call.name == "glVertex3f") {
            current.position[0] = float(a[0]), current.position[1] = float(a[1]);
            current.position[2] = float(a[2]);
            // The vertex goes into the primitive opened last, so the mesh must call glBegin before
            // its first glVertex3f for back() to have an element.
            primitives.back().vertices.push_back(current);
        } else if (call.name != "glEnd") {
            // ADD_FAILURE reports without stopping, so one stray call is named and the remaining
            // calls are still grouped.
            ADD_FAILURE() << "a mesh made an unexpected call: " << describe(call);
        }
    }
    return primitives;
}

// Records a single drawSphere call and groups it, so the sphere tests work on vertices rather than
// on call strings.
std::vector<Primitive> sphereOf(float radius, int count) {
    return primitivesOf(recordOf([=] { drawSphere(radius, count); }));
}

// Position and texture coordinate are compared as exact floats, so every expected value must be
// computed in float the same way the mesh computes it; normals are checked separately where a test
// needs them.
void expectVertex(const Vertex &v, std::vector<float> position, std::vector<float> tex) {
    EXPECT_EQ(std::vector<float>(v.position, v.position + 3), position);
    EXPECT_EQ(std::vector<float>(v.tex, v.tex + 2), tex);
}

// The outward direction of a primitive's winding: the cross product of two of its edges.
std::vector<double> windingNormal(const Primitive &p) {
    // The edges are taken from the first vertex to the second and to the third.
    const float *a = p.vertices[0].position;
    const float *b = p.vertices[1].position;
    const float *c = p.vertices[2].position;
    if (p.vertices.size() == 4 && a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
        c = p.vertices[3].position;
    }
    // The differences and products are worked in double rather than float.
    double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    // This is u × w; for example u = (1, 0, 0) and w = (0, 1, 0) give (0, 0, 1), so a triangle
    // wound counter-clockwise as seen from +z gets a normal toward +z.
    return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}

} // namespace

// --- Sphere -------------------------------------------------------------------------------

TEST(SphereMesh, CountsBelowThreeGiveExactlyTheMeshOfThree) {
    // The recorded call strings of count 3 are the reference, and every lower count, negative ones
    // included, must produce them exactly.
    std::vector<std::string> three = callsOf([] { drawSphere(1.0f, 3); });
    for (int count : {2, 1, 0, -1, -1000}) {
        EXPECT_EQ(callsOf([=] { drawSphere(1.0f, count); }), three) << "count " << count;
    }
}

TEST(SphereMesh, CapsAndBandsComeInOrderWithTheirVertexCounts) {
    for (int n : {3, 5, 10}) {
        SCOPED_TRACE(n);
        std::vector<Primitive> mesh = sphereOf(10.0f, n);
        // There are n bands of 2n slices each, so 2n·n primitives in all; for n = 3 that is 18.
        ASSERT_EQ(mesh.size(), std::size_t(2 * n * n));
        for (std::size_t k = 0; k < mesh.size(); ++k) {
            // The first 2n primitives are the north cap's triangles and the last 2n the south
            // cap's, with quads in between; for n = 3, indices 0–5 and 12–17 are triangles and
            // 6–11 are quads.
            bool cap = k < std::size_t(2 * n) || k >= mesh.size() - 2 * n;
            EXPECT_EQ(mesh[k].mode, cap ? GLenum(GL_TRIANGLES) : GLenum(GL_QUADS)) << k;
            EXPECT_EQ(mesh[k].vertices.size(), cap ? 3u : 4u) << k;
        }
    }
}

TEST(SphereMesh, WorkedExampleOfCountThree) {
    // The steps are floats: s by a sixth, t by a third, and t counted down from 1.
    const float sixth = (1.0 / 3) * 0.5, third = 1.0 / 3;
    // At radius 1 and count 3 the step is 60 degrees, so the first ring has y = cos 60 = 0.5 and
    // parallel radius sin 60 ≈ 0.8660254; at longitude 60 that gives x = 0.866·sin 60 = 0.75 and z
    // = −0.866·cos 60 ≈ −0.4330127.
    std::vector<Primitive> mesh = sphereOf(1.0f, 3);
    const Primitive &cap = mesh[0];
    expectVertex(cap.vertices[0], {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f});
    expectVertex(cap.vertices[1], {0.75f, 0.5f, -0.4330127f}, {sixth, 1 - third});
    expectVertex(cap.vertices[2], {0.0f, 0.5f, -0.8660254f}, {0.0f, 1 - third});

    const Primitive &quad = mesh[6]; // band 1, slice 0
    // The quad's top edge is the cap's lower ring, taken in the opposite order, and its bottom
    // edge is the ring at y = −0.5.
    expectVertex(quad.vertices[0], {0.0f, 0.5f, -0.8660254f}, {0.0f, 1 - third});
    expectVertex(quad.vertices[1], {0.75f, 0.5f, -0.4330127f}, {sixth, 1 - third});
    expectVertex(quad.vertices[2], {0.75f, -0.5f, -0.4330127f}, {sixth, 1 - 2 * third});
    expectVertex(quad.vertices[3], {0.0f, -0.5f, -0.8660254f}, {0.0f, 1 - 2 * third});
    // The south cap uses t = third, not the float 1 − 2·third, and this check makes sure the two
    // really differ so that the next expectation can tell them apart.
    EXPECT_NE(1 - 2 * third, third) << "the south cap's t differs from the band above it";
    expectVertex(mesh[12].vertices[0], {0.75f, -0.5f, -0.4330127f}, {sixth, third});
}

TEST(SphereMesh, FirstAndLastVerticesAndTheSeam) {
    for (int n : {3, 5, 10}) {
        SCOPED_TRACE(n);
        const float radius = 2.72f;
        std::vector<Primitive> mesh = sphereOf(radius, n);
        const Vertex &first = mesh.front().vertices.front();
        // The north pole comes first, at (0, r, 0) with t = 1 and s = 0.
        expectVertex(first, {0.0f, radius, 0.0f}, {0.0f, 1.0f});
        EXPECT_EQ(std::vector<float>(first.normal, first.normal + 3),
                  (std::vector<float>{0.0f, 1.0f, 0.0f}));

        // The steps are computed in double and then narrowed to float, matching how the expected
        // products below must be formed to compare exactly.
        float sStep = (1.0 / n) * 0.5;
        float tStep = 1.0 / n;
        const Vertex &last = mesh.back().vertices.back();
        // The final vertex is the ring above the south pole at the last slice, so its s is that
        // slice's start and its t is one step above 0.
        EXPECT_EQ(last.tex[0], (2 * n - 1) * sStep);
        EXPECT_EQ(last.tex[1], tStep);
        // The pole is the second vertex of each south-cap triangle and carries its slice's
        // starting s.
        const Vertex &southPole = mesh.back().vertices[1];
        expectVertex(southPole, {0.0f, -radius, 0.0f}, {(2 * n - 1) * sStep, 0.0f});

        // Slice 2n - 1 of the north cap ends where slice 0 begins, with s = 1 against s = 0.
        const Vertex &seamEnd = mesh[2 * n - 1].vertices[1];
        const Vertex &seamStart = mesh[0].vertices[2];
        // At the seam s jumps from 1 back to 0 while the positions, worked from longitudes 360 and
        // 0 through different sines, agree only to within 1e-5.
        EXPECT_EQ(seamEnd.tex[0], 1.0f);
        EXPECT_EQ(seamStart.tex[0], 0.0f);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(seamEnd.position[axis], seamStart.position[axis], 1e-5f);
        }
    }
}

TEST(SphereMesh, NormalsAreThePositionOverTheRadiusAndOfUnitLength) {
    // Comparing radii 1 and 10 at the same count shows the normals do not depend on the radius.
    std::vector<Primitive> unit = sphereOf(1.0f, 10);
    std::vector<Primitive> big = sphereOf(10.0f, 10);
    ASSERT_EQ(unit.size(), big.size());
    for (std::size_t k = 0; k < big.size(); ++k) {
        for (std::size_t v = 0; v < big[k].vertices.size(); ++v) {
            const Vertex &vertex = big[k].vertices[v];
            double length = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                // Exact equality holds because the normal is the float position divided by the
                // radius, the same single float division.
                EXPECT_EQ(vertex.normal[axis], vertex.position[axis] / 10.0f);
                EXPECT_NEAR(vertex.normal[axis], unit[k].vertices[v].normal[axis], 1e-6);
                length += double(vertex.normal[axis]) * vertex.normal[axis];
            }
            // The squares are summed in double, so only the normals' own float rounding can move
            // the length away from 1.
            EXPECT_NEAR(std::sqrt(length), 1.0, 1e-6);
        }
    }
}

TEST(SphereMesh, EveryCellIsWoundCounterClockwiseFromOutside) {
    for (const Primitive &p : sphereOf(10.0f, 5)) {
        std::vector<double> n = windingNormal(p);
        const float *centre = p.vertices[1].position; // any vertex points outward
        // The sphere is centred on the origin, so a positive dot product of the winding normal
        // with a vertex position means the winding faces away from the centre.
        double outward = n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2];
        EXPECT_GT(outward, 0.0);
    }
}

TEST(SphereMesh, ARadiusThatIsNotPositiveDrawsNothing) {
    // NaN is listed with 0 and −1 because it is not greater than zero under float comparison
    // either.
    for (float radius : {0.0f, -1.0f, std::nanf("")}) {
        EXPECT_TRUE(callsOf([=] { drawSphere(radius, 10); }).empty()) << radius;
    }
}

// --- Star box -----------------------------------------------------------------------------

TEST(StarBox, SixQuadsOnTheCubeWithFiveImagesAcrossEachFace) {
    std::vector<Primitive> box = primitivesOf(recordOf(drawStarBox));
    ASSERT_EQ(box.size(), 6u);
    // The cube spans ±2000 on each axis; at x = 2000 the first vertex has s = (2000 + 2000) / 800
    // = 5, and at y = −2000 it has t = 0.
    expectVertex(box.front().vertices.front(), {2000, -2000, 2000}, {5, 0});
    expectVertex(box.back().vertices.back(), {2000, 2000, -2000}, {5, 5});

    // Each pair of opposite faces follows its own texture rule: one copy of the image per
    // 800 units, the copies' borders on the cube's edges.
    const int planeAxis[6] = {1, 1, 2, 2, 0, 0};
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(box[face].mode, GLenum(GL_QUADS));
        ASSERT_EQ(box[face].vertices.size(), 4u);
        // Faces come in pairs: 0 and 1 lie on y planes, 2 and 3 on z planes, 4 and 5 on x planes;
        // the even face of each pair is at −2000 and the odd face at +2000.
        int axis = planeAxis[face];
        float plane = face % 2 == 0 ? -2000.0f : 2000.0f;
        for (const Vertex &v : box[face].vertices) {
            float x = v.position[0], y = v.position[1], z = v.position[2];
            EXPECT_EQ(v.position[axis], plane);
            // On the x planes s runs from z, counted down from +2000, and elsewhere from x; on the
            // y planes t runs from z, and elsewhere from y. So x = −2000 gives s = 0 and x = 2000
            // gives s = 5.
            float s = axis == 0 ? (2000 - z) / 800 : (x + 2000) / 800;
            float t = axis == 1 ? (2000 - z) / 800 : (y + 2000) / 800;
            EXPECT_EQ(v.tex[0], s);
            EXPECT_EQ(v.tex[1], t);
        }
        // Wound counter-clockwise seen from inside: the winding faces the centre.
        std::vector<double> n = windingNormal(box[face]);
        // A normal pointing toward the centre has the opposite sign to the plane's coordinate, so
        // the product is negative.
        EXPECT_LT(n[axis] * plane, 0.0);
    }
}

// --- Loader -------------------------------------------------------------------------------

TEST(TextureLoader, UploadsTheImageWithRepeatAndLinearFiltering) {
    ScratchDir dir;
    writeFile(dir.file("image.bmp"), solidBitmap(Rgb{200, 100, 50}));
    // The slot is preset to 42 and the expected calls hold no glGenTextures, so the bind shows the
    // loader binds the id already in textureIds.
    textureIds[TEX_EARTH] = 42;
    std::vector<std::string> calls =
        callsOf([&] { loadBitmapTexture(dir.file("image.bmp").c_str(), TEX_EARTH); });
    const std::vector<std::string> expected = {
        "glBindTexture(3553, 42)",
        "glTexParameteri(3553, 10242, 10497)", // wrap s: repeat
        "glTexParameteri(3553, 10243, 10497)", // wrap t: repeat
        "glTexParameteri(3553, 10240, 9729)",  // magnification: linear
        "glTexParameteri(3553, 10241, 9729)",  // minification: linear
        "glTexImage2D(3553, 0, 6407, 256, 256, 0, 6407, 5121)",
    };
    EXPECT_EQ(calls, expected);
    // 256 × 256 pixels at three bytes each give 196608 bytes; the first two bytes are the first
    // pixel's 200 and 100, and the last byte is the final pixel's 50.
    ASSERT_EQ(lastTexImage().size(), 196608u);
    EXPECT_EQ(lastTexImage()[0], 200);
    EXPECT_EQ(lastTexImage()[1], 100);
    EXPECT_EQ(lastTexImage()[196607], 50);
}

// A file that is not there must produce no bind and no upload.
TEST(TextureLoader, AMissingFileMakesNoCall) {
    ScratchDir dir;
    EXPECT_TRUE(
        callsOf([&] { loadBitmapTexture(dir.file("absent.bmp").c_str(), TEX_MOON); }).empty());
}

// --- Set-up and teardown ------------------------------------------------------------------

TEST(SceneSetup, PlacesTheCameraLoadsStarsEarthMoonAndSetsTheFixedState) {
    ScratchDir dir;
    for (const char *name : {"stars.bmp", "earth.bmp", "moon.bmp"}) {
        writeFile(dir.file(name), solidBitmap(Rgb{1, 2, 3}));
    }
    // initScene finds stars.bmp, earth.bmp and moon.bmp through the working directory set here for
    // the test's scope.
    WorkingDirectory inside(dir.path);
    // The camera starts from values initScene must overwrite, so the checks below show it actually
    // places the camera.
    cameraPos = Vec3{1, 2, 3};
    cameraAngles = Vec3{4, 5, 6};

    std::vector<std::string> calls = callsOf(initScene);
    auto upload = [](int name) {
        return std::vector<std::string>{"glBindTexture(3553, " + std::to_string(name) + ")",
                                        "glTexParameteri(3553, 10242, 10497)",
                                        "glTexParameteri(3553, 10243, 10497)",
                                        "glTexParameteri(3553, 10240, 9729)",
                                        "glTexParameteri(3553, 10241, 9729)",
                                        "glTexImage2D(3553, 0, 6407, 256, 256, 0, 6407, 5121)"};
    };
    // One glGenTextures covers all three slots, then each image is uploaded with the same
    // parameters, in slot order: stars, earth, moon.
    std::vector<std::string> expected = {"glGenTextures(3)"};
    for (int name : {1, 2, 3}) { // the stand-in hands out 1, 2, 3 in slot order
        std::vector<std::string> more = upload(name);
        expected.insert(expected.end(), more.begin(), more.end());
    }
    std::vector<std::string> fixedState = {
        "glMaterialfv(1028, 5634, 0.80000001192092896, 0.80000001192092896, "
        "0.80000001192092896, 1)",
        "glLightModelfv(2899, 0.10000000149011612, 0.10000000149011612, 0.10000000149011612, 1)",
        "glLightfv(16384, 4608, 0.10000000149011612, 0.10000000149011612, "
        "0.10000000149011612, 1)",
        "glEnable(16384)", // light 0
        "glEnable(2896)",  // lighting
        "glEnable(2884)",  // face culling
        "glCullFace(1029)",
        "glEnable(2929)", // depth test
        "glEnable(3553)", // 2-D texturing
        "glTexEnvf(8960, 8704, 8448)",
    };
    expected.insert(expected.end(), fixedState.begin(), fixedState.end());
    EXPECT_EQ(calls, expected);

    // Each slot keeps the name generated for it, in order.
    EXPECT_EQ(textureIds[TEX_STARS], 1u);
    EXPECT_EQ(textureIds[TEX_EARTH], 2u);
    EXPECT_EQ(textureIds[TEX_MOON], 3u);
    EXPECT_EQ(cameraPos.x, -250.0f);
    EXPECT_EQ(cameraPos.y, 0.0f);
    EXPECT_EQ(cameraPos.z, -250.0f);
    EXPECT_EQ(cameraPitch, 0.0f);
    EXPECT_EQ(cameraHeading, 45.0f);
    EXPECT_EQ(cameraRoll, 0.0f);

    // Teardown frees all three names in a single call, in slot order.
    EXPECT_EQ(callsOf(deleteTextures), (std::vector<std::string>{"glDeleteTextures(3, 1, 2, 3)"}));
}

// --- The frame ----------------------------------------------------------------------------

TEST(Frame, DrawsTheWholeSceneInOrder) {
    // A distinct id for each slot makes every bind in the frame show which image it selects.
    textureIds[TEX_STARS] = 11;
    textureIds[TEX_EARTH] = 12;
    textureIds[TEX_MOON] = 13;
    // The world translation below comes out as (10.5, −3.25, 7): x and y negated, z as given.
    cameraPos = Vec3{-10.5f, 3.25f, 7.0f};
    cameraHeading = 30.0f;
    // A pitch of −15 appears as a rotation of 15 about x, and a heading of 30 as a rotation of 30
    // about y.
    cameraPitch = -15.0f;
    // A spin of 99 is drawn as 100 because the frame advances it by 1 before drawing the Earth.
    earthSpin = 99.0f;
    moonOrbit = 12.5f;

    std::vector<std::string> frame = callsOf(display);

    std::vector<std::string> expected = {
        "glClear(16640)", // colour and depth
        "glLoadIdentity()",
        "glRotatef(15, 1, 0, 0)", // -pitch about x
        "glRotatef(30, 0, 1, 0)", // heading about y
        "glDisable(2896)",        "glBindTexture(3553, 11)",
    };
    // The star box's and spheres' own recorded calls are appended whole, so the frame is compared
    // against their complete meshes.
    append(expected, drawStarBox);
    // The sun is drawn untextured at (−500, 0, 0): first a radius-5 sphere, then a radius-10
    // sphere with blending enabled, both in the colour set here.
    std::vector<std::string> sun = {
        "glDisable(3553)",
        "glColor4f(1, 1, 0.89999997615814209, 0.30000001192092896)",
        "glPushMatrix()",
        "glTranslatef(-500, 0, 0)",
    };
    expected.insert(expected.end(), sun.begin(), sun.end());
    append(expected, [] { drawSphere(5.0f, 5); });
    expected.push_back("glEnable(3042)");
    expected.push_back("glBlendFunc(770, 1)");
    append(expected, [] { drawSphere(10.0f, 5); });
    // Blending is switched off again and the matrix popped before the Earth, which is drawn lit,
    // textured and white.
    std::vector<std::string> world = {
        "glDisable(3042)",
        "glPopMatrix()",
        "glColor4f(1, 1, 1, 1)",
        "glEnable(3553)",
        "glEnable(2896)",
        "glTranslatef(10.5, -3.25, 7)",
        "glLightfv(16384, 4611, -1, 0, 0, 0)",
        "glPushMatrix()",
        "glBindTexture(3553, 12)",
        "glRotatef(23, 0, 0, 1)",
        "glRotatef(100, 0, 1, 0)", // the spin, already advanced by this frame
    };
    expected.insert(expected.end(), world.begin(), world.end());
    append(expected, [] { drawSphere(10.0f, 10); });
    // The orbit's angle after this frame's step, formatted as the stand-in prints it.
    std::string orbit =
        describe(GlCall{"glRotatef", {float(12.5 + 0.03663003663003663), 0, 1, 0}, "", 0});
    expected.push_back("glPopMatrix()");
    expected.push_back(orbit);
    // The Moon sits 185 units along −z from the Earth's centre after the orbit's rotation.
    expected.push_back("glTranslatef(0, 0, -185)");
    expected.push_back("glRotatef(10, 1, 0, 0)");
    expected.push_back("glBindTexture(3553, 13)");
    append(expected, [] { drawSphere(2.72f, 10); });
    expected.push_back("glutSwapBuffers()");

    EXPECT_EQ(frame, expected);
}

TEST(Frame, LeavesLightingTexturingOnBlendingOffAndTheColourWhite) {
    // The net effect of one frame on the switches it touches: what the next frame's star box
    // relies on.
    std::vector<GlCall> calls = recordOf(display);
    // The starting values are the ones initScene leaves, so a switch the frame never touches
    // counts as unchanged; the keys are doubles because recorded arguments are doubles.
    std::map<double, bool> enabled = {
        {GL_LIGHTING, true}, {GL_TEXTURE_2D, true}, {GL_BLEND, false}};
    std::vector<double> colour = {1, 1, 1, 1};
    double bound = -1;
    int depth = 0;
    for (const GlCall &call : calls) {
        if (call.name == "glEnable" || call.name == "glDisable") {
            // Later calls overwrite earlier ones, so only each switch's last call in the frame
            // counts.
            enabled[call.args[0]] = call.name == "glEnable";
        } else if (call.name == "glColor4f") {
            colour = call.args;
        } else if (call.name == "glBindTexture") {
            // The second argument of glBindTexture is the texture name.
            bound = call.args[1];
        } else if (call.name == "glPushMatrix") {
            ++depth;
        } else if (call.name == "glPopMatrix") {
            --depth;
        }
    }
    EXPECT_TRUE(enabled[GL_LIGHTING]);
    EXPECT_TRUE(enabled[GL_TEXTURE_2D]);
    EXPECT_FALSE(enabled[GL_BLEND]);
    EXPECT_EQ(colour, (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(bound, textureIds[TEX_MOON]);
    EXPECT_EQ(depth, 0) << "every push is popped";
}

TEST(Frame, AnimationAdvancesOncePerFrameAndWrapsPast360) {
    // Recording is switched off so that thousands of frames run without storing their calls, and
    // it is switched back on at the end.
    setGlRecording(false);
    earthSpin = 0.0f;
    moonOrbit = 0.0f;
    display();
    // One frame adds 1 to the spin and 0.0366300366 to the orbit.
    EXPECT_EQ(earthSpin, 1.0f);
    EXPECT_EQ(moonOrbit, float(0.03663003663003663));

    int frame = 1;
    for (; frame < 360; ++frame) {
        display();
    }
    // After 360 frames the spin reads exactly 360; the wrap happens on the following step, to 1.
    EXPECT_EQ(earthSpin, 360.0f) << "360 itself stays for one frame";
    display();
    ++frame;
    EXPECT_EQ(earthSpin, 1.0f) << "frame 361";

    float previousOrbit = moonOrbit;
    // The orbit only ever grows until it wraps, so the first decrease marks the frame that passed
    // 360.
    while (moonOrbit >= previousOrbit) {
        previousOrbit = moonOrbit;
        display();
        ++frame;
        ASSERT_LT(frame, 20000);
    }
    // 360 divided by the step is close to 9828, so the rounding of the running float sum decides
    // the frame, and it comes out as 9829.
    EXPECT_EQ(frame, 9829) << "the Moon first passes 360 degrees on this frame";
    EXPECT_GT(previousOrbit, 359.9f);
    // After the wrap the orbit lies above 0 and below about one step.
    EXPECT_LT(moonOrbit, 0.04f);
    EXPECT_GT(moonOrbit, 0.0f);
    setGlRecording(true);
}
