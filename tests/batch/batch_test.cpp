// The batcher on its own, fed calls as the program makes them and judged by what reaches the
// recording stand-in: triangles and quads collected into one draw of triangles, drawn before
// every other call, on a change of attributes and when the batch is full; and everything it
// does not take handed on exactly as it came.
#include "batch_support.h"

#include <gtest/gtest.h>

namespace {

// A triangle of the kind the spheres send: normals and texture coordinates.
std::vector<ArrayVertex> litTriangle() {
    return numberedVertices(3, NORMALS | TEX_COORDS);
}

// Draws what is pending, then forgets every call.
class Batch : public testing::Test {
  protected:
    void SetUp() override {
        batched_glEnd();
        resetGlCalls();
    }
    void TearDown() override {
        batched_glEnd();
    }
};

TEST_F(Batch, CollectsTrianglesAndQuadsIntoOneDrawSplittingEachQuadAtItsFirstCorner) {
    std::vector<ArrayVertex> v = numberedVertices(10, NORMALS | TEX_COORDS);
    std::vector<GlCall> calls = recordOf([&] {
        sendPrimitive(GL_TRIANGLES, {v[0], v[1], v[2]});
        sendPrimitive(GL_QUADS, {v[3], v[4], v[5], v[6]});
        sendPrimitive(GL_TRIANGLES, {v[7], v[8], v[9]});
        batched_glutSwapBuffers();
    });
    EXPECT_EQ(outline(calls), (std::vector<std::string>{"draw 12", "glutSwapBuffers()"}));
    EXPECT_EQ(drawnVertices(calls), (std::vector<ArrayVertex>{v[0], v[1], v[2], v[3], v[4], v[5],
                                                              v[3], v[5], v[6], v[7], v[8], v[9]}));
}

TEST_F(Batch, EachDrawSwitchesOnOnlyItsArraysAndLeavesThemOff) {
    std::vector<GlCall> calls = recordOf([] {
        sendPrimitive(GL_QUADS, numberedVertices(4, TEX_COORDS));
        batched_glDisable(GL_TEXTURE_2D);
    });
    EXPECT_EQ(arraysLeftOn(calls), 0);
    std::vector<std::string> switches;
    for (const GlCall &call : calls) {
        if (call.name == "glEnableClientState" || call.name == "glDisableClientState") {
            switches.push_back(describe(call));
        }
    }
    EXPECT_EQ(switches,
              (std::vector<std::string>{
                  "glEnableClientState(" + std::to_string(GL_TEXTURE_COORD_ARRAY) + ")",
                  "glEnableClientState(" + std::to_string(GL_VERTEX_ARRAY) + ")",
                  "glDisableClientState(" + std::to_string(GL_VERTEX_ARRAY) + ")",
                  "glDisableClientState(" + std::to_string(GL_TEXTURE_COORD_ARRAY) + ")"}));
}

// Every call of the program's that is no part of a vertex draws the pending triangles first,
// then reaches GL with its arguments as they were; with nothing pending it only reaches GL.
TEST_F(Batch, EveryOtherCallDrawsWhatIsPendingFirstThenActsUnchanged) {
    static const GLfloat colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    static const GLuint names[2] = {7, 9};
    static const unsigned char pixel[3] = {1, 2, 3};
    static GLuint generated[2];
    static int argc = 1;
    static char program[] = "kestravo";
    static char *argv[] = {program, nullptr};
    auto callback = [] {};
    auto reshape = [](int, int) {};
    auto keyboard = [](unsigned char, int, int) {};
    auto mouse = [](int, int, int, int) {};
    struct Case {
        std::function<void()> call;
        std::vector<std::string> reaching; // what reaches GL, in order
    };
    const std::vector<Case> cases = {
        {[] { batched_glBindTexture(GL_TEXTURE_2D, 12); }, {"glBindTexture(3553, 12)"}},
        {[] { batched_glBlendFunc(GL_SRC_ALPHA, GL_ONE); }, {"glBlendFunc(770, 1)"}},
        {[] { batched_glClear(GL_COLOR_BUFFER_BIT); }, {"glClear(16384)"}},
        {[] { batched_glColor4f(0.25f, 0.5f, 0.75f, 1.0f); }, {"glColor4f(0.25, 0.5, 0.75, 1)"}},
        {[] { batched_glCullFace(GL_BACK); }, {"glCullFace(1029)"}},
        {[] { batched_glDeleteTextures(2, names); }, {"glDeleteTextures(2, 7, 9)"}},
        {[] { batched_glDisable(GL_LIGHTING); }, {"glDisable(2896)"}},
        {[] { batched_glEnable(GL_BLEND); }, {"glEnable(3042)"}},
        {[] { batched_glGenTextures(2, generated); }, {"glGenTextures(2)"}},
        {[] { batched_glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour); },
         {"glLightModelfv(2899, 0.25, 0.5, 0.75, 1)"}},
        {[] { batched_glLightfv(GL_LIGHT0, GL_POSITION, colour); },
         {"glLightfv(16384, 4611, 0.25, 0.5, 0.75, 1)"}},
        {[] { batched_glLoadIdentity(); }, {"glLoadIdentity()"}},
        {[] { batched_glMatrixMode(GL_PROJECTION); }, {"glMatrixMode(5889)"}},
        {[] { batched_glPopMatrix(); }, {"glPopMatrix()"}},
        {[] { batched_glPushMatrix(); }, {"glPushMatrix()"}},
        {[] { batched_glRotatef(23.5f, 0.0f, 0.5f, 1.0f); }, {"glRotatef(23.5, 0, 0.5, 1)"}},
        {[] {
             batched_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE,
                                  pixel);
         },
         {"glTexImage2D(3553, 0, 6407, 1, 1, 0, 6407, 5121)"}},
        {[] { batched_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR); },
         {"glTexParameteri(3553, 10241, 9729)"}},
        {[] { batched_glTranslatef(-500.0f, 0.25f, 2.0f); }, {"glTranslatef(-500, 0.25, 2)"}},
        {[] { batched_glViewport(1, 2, 640, 480); }, {"glViewport(1, 2, 640, 480)"}},
        {[] { batched_gluPerspective(45.0, 1.5, 0.5, 5000.0); },
         {"gluPerspective(45, 1.5, 0.5, 5000)"}},
        // The two that the emulation takes only in another form are rephrased as well.
        {[] { batched_glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour); },
         {"glMaterialfv(1028, 4608, 0.25, 0.5, 0.75, 1)",
          "glMaterialfv(1028, 4609, 0.25, 0.5, 0.75, 1)"}},
        {[] { batched_glMaterialfv(GL_FRONT, GL_SPECULAR, colour); },
         {"glMaterialfv(1028, 4610, 0.25, 0.5, 0.75, 1)"}},
        {[] { batched_glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLfloat(GL_MODULATE)); },
         {"glTexEnvi(8960, 8704, 8448)"}},
        {[] { batched_glutCreateWindow("a title"); }, {"glutCreateWindow(\"a title\")"}},
        {[=] { batched_glutDisplayFunc(callback); }, {"glutDisplayFunc(callback)"}},
        {[=] { batched_glutIdleFunc(callback); }, {"glutIdleFunc(callback)"}},
        {[] { batched_glutInit(&argc, argv); }, {"glutInit(1)"}},
        {[] { batched_glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE); }, {"glutInitDisplayMode(2)"}},
        {[] { batched_glutInitWindowPosition(100, 50); }, {"glutInitWindowPosition(100, 50)"}},
        {[] { batched_glutInitWindowSize(640, 480); }, {"glutInitWindowSize(640, 480)"}},
        {[=] { batched_glutKeyboardFunc(keyboard); }, {"glutKeyboardFunc(callback)"}},
        {[] { batched_glutMainLoop(); }, {"glutMainLoop()"}},
        {[=] { batched_glutMotionFunc(reshape); }, {"glutMotionFunc(callback)"}},
        {[=] { batched_glutMouseFunc(mouse); }, {"glutMouseFunc(callback)"}},
        {[] { batched_glutPostRedisplay(); }, {"glutPostRedisplay()"}},
        {[=] { batched_glutReshapeFunc(reshape); }, {"glutReshapeFunc(callback)"}},
        {[] { batched_glutSwapBuffers(); }, {"glutSwapBuffers()"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> afterTriangle = {"draw 3"};
        afterTriangle.insert(afterTriangle.end(), c.reaching.begin(), c.reaching.end());
        EXPECT_EQ(outline(recordOf([&] {
                      sendPrimitive(GL_TRIANGLES, litTriangle());
                      c.call();
                  })),
                  afterTriangle)
            << c.reaching.front();
        EXPECT_EQ(outline(recordOf(c.call)), c.reaching) << c.reaching.front();
    }
}

// The emulation lays out every vertex of a draw alike: vertices with other attributes start
// a draw of their own. The order of a vertex's calls does not matter.
TEST_F(Batch, AChangeOfAttributesStartsANewDraw) {
    struct Case {
        int first;    // attributes of the first triangle
        int second;   // and of the second
        bool swapped; // the second sends its texture coordinates before its normals
        std::vector<std::string> drawn;
    };
    const std::vector<Case> cases = {
        {TEX_COORDS, NORMALS | TEX_COORDS, false, {"draw 3", "draw 3", "glutSwapBuffers()"}},
        {NORMALS | TEX_COORDS, TEX_COORDS, false, {"draw 3", "draw 3", "glutSwapBuffers()"}},
        {0, TEX_COORDS, false, {"draw 3", "draw 3", "glutSwapBuffers()"}},
        {NORMALS, TEX_COORDS, false, {"draw 3", "draw 3", "glutSwapBuffers()"}},
        {NORMALS | TEX_COORDS, NORMALS | TEX_COORDS, true, {"draw 6", "glutSwapBuffers()"}},
        {0, 0, false, {"draw 6", "glutSwapBuffers()"}},
    };
    for (const Case &c : cases) {
        std::vector<ArrayVertex> one = numberedVertices(3, c.first);
        std::vector<ArrayVertex> other = numberedVertices(3, c.second, 100.0f);
        std::vector<GlCall> calls = recordOf([&] {
            sendPrimitive(GL_TRIANGLES, one);
            sendPrimitive(GL_TRIANGLES, other, c.swapped);
            batched_glutSwapBuffers();
        });
        EXPECT_EQ(outline(calls), c.drawn) << c.first << " then " << c.second;
        std::vector<ArrayVertex> both = one;
        both.insert(both.end(), other.begin(), other.end());
        EXPECT_EQ(drawnVertices(calls), both) << c.first << " then " << c.second;
    }
}

// Vertices that make no whole triangle or quad at the end of a primitive draw nothing, as in
// OpenGL; the whole ones before them are drawn as usual.
TEST_F(Batch, IncompletePrimitivesDrawOnlyTheirWholeTrianglesAndQuads) {
    struct Case {
        GLenum mode;
        int vertices;
        std::vector<int> drawn; // indices of the vertices drawn, in order
    };
    const std::vector<Case> cases = {
        {GL_TRIANGLES, 0, {}},
        {GL_TRIANGLES, 2, {}},
        {GL_TRIANGLES, 4, {0, 1, 2}},
        {GL_TRIANGLES, 8, {0, 1, 2, 3, 4, 5}},
        {GL_QUADS, 3, {}},
        {GL_QUADS, 5, {0, 1, 2, 0, 2, 3}},
        {GL_QUADS, 6, {0, 1, 2, 0, 2, 3}},
        {GL_QUADS, 7, {0, 1, 2, 0, 2, 3}},
        {GL_QUADS, 8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
    };
    for (const Case &c : cases) {
        std::vector<ArrayVertex> v = numberedVertices(c.vertices, NORMALS | TEX_COORDS);
        std::vector<GlCall> calls = recordOf([&] {
            sendPrimitive(c.mode, v);
            batched_glutSwapBuffers();
        });
        std::vector<ArrayVertex> expected;
        for (int i : c.drawn) {
            expected.push_back(v[i]);
        }
        std::vector<std::string> drawn = {"glutSwapBuffers()"};
        if (!expected.empty()) {
            drawn.insert(drawn.begin(), "draw " + std::to_string(expected.size()));
        }
        EXPECT_EQ(outline(calls), drawn) << c.mode << " of " << c.vertices;
        EXPECT_EQ(drawnVertices(calls), expected) << c.mode << " of " << c.vertices;
    }
}

// A full batch is drawn as the next triangle comes; a quad may end one draw and start the
// next, its two triangles in order.
TEST_F(Batch, AFullBatchIsDrawnAndTheNextStartsEmpty) {
    struct Case {
        int triangles;             // sent one by one
        bool quad;                 // then one quad
        std::vector<int> drawSize; // vertices of each draw, the last at the swap
    };
    const int full = BATCH_TRIANGLES * 3;
    const std::vector<Case> cases = {
        {BATCH_TRIANGLES - 1, false, {full - 3}}, {BATCH_TRIANGLES, false, {full}},
        {BATCH_TRIANGLES + 1, false, {full, 3}},  {BATCH_TRIANGLES - 2, true, {full}},
        {BATCH_TRIANGLES - 1, true, {full, 3}},   {2 * BATCH_TRIANGLES + 1, false, {full, full, 3}},
    };
    for (const Case &c : cases) {
        std::vector<ArrayVertex> sent;
        std::vector<GlCall> calls = recordOf([&] {
            for (int t = 0; t < c.triangles; ++t) {
                std::vector<ArrayVertex> triangle = numberedVertices(3, NORMALS, 3.0f * t);
                sendPrimitive(GL_TRIANGLES, triangle);
                sent.insert(sent.end(), triangle.begin(), triangle.end());
            }
            if (c.quad) {
                std::vector<ArrayVertex> q = numberedVertices(4, NORMALS, -10.0f);
                sendPrimitive(GL_QUADS, q);
                sent.insert(sent.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
            }
            batched_glutSwapBuffers();
        });
        std::vector<int> sizes;
        for (const GlCall &call : calls) {
            if (call.name == "glDrawArrays") {
                sizes.push_back(int(call.vertices.size()));
            }
        }
        EXPECT_EQ(sizes, c.drawSize) << c.triangles << " triangles";
        EXPECT_EQ(drawnVertices(calls), sent) << c.triangles << " triangles";
        EXPECT_EQ(calls.back().name, "glutSwapBuffers");
    }
}

// What the batcher does not take reaches GL as the program made it, call for call and in the
// same order, after the triangles pending before it; the primitives after it are batched again.
TEST_F(Batch, WhatItDoesNotTakeIsHandedOnCallForCallInOrder) {
    const GlCall begin = glCall("glBegin", {GL_TRIANGLES});
    const GlCall beginQuads = glCall("glBegin", {GL_QUADS});
    const GlCall end = glCall("glEnd");
    const GlCall up = glCall("glNormal3f", {0, 1, 0});
    const GlCall east = glCall("glNormal3f", {1, 0, 0});
    const GlCall top = glCall("glTexCoord2f", {0.5, 1});
    const GlCall bottom = glCall("glTexCoord2f", {0.25, 0});
    const GlCall near = glCall("glVertex3f", {1, 2, 3});
    const GlCall far = glCall("glVertex3f", {4, 5, 6});
    struct Case {
        const char *what;
        std::vector<GlCall> calls;
    };
    const std::vector<Case> cases = {
        {"another mode", {glCall("glBegin", {GL_LINES}), near, far, end}},
        {"a colour between glBegin and glEnd",
         {begin, up, top, near, east, glCall("glColor4f", {1, 0, 0, 1}), bottom, far, end}},
        {"a vertex whose calls come in another order than the first's",
         {beginQuads, up, top, near, bottom, east, far, end}},
        {"a vertex without the first's normal", {begin, up, near, far, end}},
        {"two normals before the first vertex", {begin, up, east, near, end}},
        {"a texture coordinate after the last vertex", {begin, top, near, bottom, end}},
        {"a glBegin inside a primitive", {begin, near, beginQuads, end}},
        {"a glEnd without a glBegin", {end}},
        {"vertex calls outside glBegin and glEnd", {up, top, near}},
    };
    for (const Case &c : cases) {
        std::vector<ArrayVertex> after = numberedVertices(3, TEX_COORDS, 50.0f);
        std::vector<GlCall> calls = recordOf([&] {
            sendPrimitive(GL_TRIANGLES, litTriangle());
            for (const GlCall &call : c.calls) {
                callBatcher(call);
            }
            sendPrimitive(GL_TRIANGLES, after);
            batched_glutSwapBuffers();
        });
        std::vector<std::string> expected = {"draw 3"};
        for (const GlCall &call : c.calls) {
            expected.push_back(describe(call));
        }
        expected.insert(expected.end(), {"draw 3", "glutSwapBuffers()"});
        EXPECT_EQ(outline(calls), expected) << c.what;
    }
}

TEST_F(Batch, APrimitiveTooLongToHoldIsHandedOnWhole) {
    std::vector<ArrayVertex> v = numberedVertices(PRIMITIVE_VERTICES + 1, TEX_COORDS);
    std::vector<GlCall> calls = recordOf([&] { sendPrimitive(GL_TRIANGLES, v); });
    ASSERT_EQ(calls.size(), 2 + 2 * v.size());
    EXPECT_EQ(describe(calls.front()), "glBegin(4)");
    EXPECT_EQ(describe(calls.back()), "glEnd()");
    for (std::size_t i = 0; i < v.size(); ++i) {
        const GlCall &texCoord = calls[1 + 2 * i];
        const GlCall &vertex = calls[2 + 2 * i];
        ASSERT_EQ(texCoord.name, "glTexCoord2f") << i;
        ASSERT_EQ(std::vector<float>(texCoord.args.begin(), texCoord.args.end()), v[i].texCoord);
        ASSERT_EQ(vertex.name, "glVertex3f") << i;
        ASSERT_EQ(std::vector<float>(vertex.args.begin(), vertex.args.end()), v[i].position);
    }
}

} // namespace
