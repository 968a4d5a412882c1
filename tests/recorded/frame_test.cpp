// One whole frame (src/scene/frame.cpp) through the recording stand-in: the calls in order, the
// state it leaves, and the animation it advances.
#include "camera/camera.h"
#include "scene/scene.h"

#include "recording.h"

#include <GL/glut.h>
#include <gtest/gtest.h>
#include <map>

// Sets distinct texture ids and a moved, tilted camera so that each value below can be traced to
// its source. For example, pitch -15 becomes glRotatef(15, 1, 0, 0), and the spin of 99 appears as
// 100 because the frame advances it before drawing.
TEST(Frame, DrawsTheWholeSceneInOrder) {
    textureIds[TEX_STARS] = 11;
    textureIds[TEX_EARTH] = 12;
    textureIds[TEX_MOON] = 13;
    cameraPos = Vec3{-10.5f, 3.25f, 7.0f};
    cameraHeading = 30.0f;
    cameraPitch = -15.0f;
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
    // The star box's calls are recorded and spliced in rather than copied, so this test follows
    // drawStarBox while still fixing where in the frame it runs.
    append(expected, drawStarBox);
    std::vector<std::string> sun = {
        "glDisable(3553)",
        "glColor4f(1, 1, 0.89999997615814209, 0.30000001192092896)",
        "glPushMatrix()",
        "glTranslatef(-500, 0, 0)",
    };
    expected.insert(expected.end(), sun.begin(), sun.end());
    // The sun is two spheres: a radius 5 core drawn opaque, then a radius 10 shell drawn with
    // blending on, using source alpha with a factor of one (GL_SRC_ALPHA, GL_ONE).
    append(expected, [] { drawSphere(5.0f, 5); });
    expected.push_back("glEnable(3042)");
    expected.push_back("glBlendFunc(770, 1)");
    append(expected, [] { drawSphere(10.0f, 5); });
    // The translate takes the negated x and y of cameraPos (-10.5, 3.25) but its z unchanged (7).
    // The light position is set after that translate and has w = 0, so it is a direction fixed in
    // the scene.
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
    // The Earth's matrix is popped first, so the Moon's orbit turns about the point the Earth was
    // drawn at, and not with the Earth's tilt and spin.
    expected.push_back("glPopMatrix()");
    expected.push_back(orbit);
    expected.push_back("glTranslatef(0, 0, -185)");
    expected.push_back("glRotatef(10, 1, 0, 0)");
    expected.push_back("glBindTexture(3553, 13)");
    append(expected, [] { drawSphere(2.72f, 10); });
    expected.push_back("glutSwapBuffers()");

    EXPECT_EQ(frame, expected);
}

// Replays the recorded switches, colour, bindings and matrix pushes to find the state that remains
// once the frame ends.
TEST(Frame, LeavesLightingTexturingOnBlendingOffAndTheColourWhite) {
    // The net effect of one frame on the switches it touches: what the next frame's star box
    // relies on.
    std::vector<GlCall> calls = recordOf(display);
    // These starting values are what the frame is assumed to inherit: a switch the frame never
    // touches keeps its assumed value here.
    std::map<double, bool> enabled = {
        {GL_LIGHTING, true}, {GL_TEXTURE_2D, true}, {GL_BLEND, false}};
    std::vector<double> colour = {1, 1, 1, 1};
    // Starting at -1 means a frame that binds no texture fails the check below.
    double bound = -1;
    int depth = 0;
    for (const GlCall &call : calls) {
        if (call.name == "glEnable" || call.name == "glDisable") {
            enabled[call.args[0]] = call.name == "glEnable";
        } else if (call.name == "glColor4f") {
            colour = call.args;
        } else if (call.name == "glBindTexture") {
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
    // The Moon is drawn last, so its texture is the one left bound.
    EXPECT_EQ(bound, textureIds[TEX_MOON]);
    EXPECT_EQ(depth, 0) << "every push is popped";
}

TEST(Frame, AnimationAdvancesOncePerFrameAndWrapsPast360) {
    // Recording is switched off because the loop below runs thousands of frames.
    setGlRecording(false);
    earthSpin = 0.0f;
    moonOrbit = 0.0f;
    display();
    EXPECT_EQ(earthSpin, 1.0f);
    EXPECT_EQ(moonOrbit, float(0.03663003663003663));

    int frame = 1;
    for (; frame < 360; ++frame) {
        display();
    }
    // After 360 frames the spin reads exactly 360. It wraps only once it exceeds 360, which is why
    // frame 361 gives 1.
    EXPECT_EQ(earthSpin, 360.0f) << "360 itself stays for one frame";
    display();
    ++frame;
    EXPECT_EQ(earthSpin, 1.0f) << "frame 361";

    float previousOrbit = moonOrbit;
    // The orbit only grows until it wraps, so the first drop in value marks the frame where it
    // passes 360. The cap of 20000 stops the loop if it never wraps.
    while (moonOrbit >= previousOrbit) {
        previousOrbit = moonOrbit;
        display();
        ++frame;
        ASSERT_LT(frame, 20000);
    }
    EXPECT_EQ(frame, 9829) << "the Moon first passes 360 degrees on this frame";
    EXPECT_GT(previousOrbit, 359.9f);
    EXPECT_LT(moonOrbit, 0.04f);
    EXPECT_GT(moonOrbit, 0.0f);
    setGlRecording(true);
}
