// One frame of the real scene through the batcher: the calls that the program's display()
// makes, recorded on the stand-in, are made again to the batcher, and what reaches GL then is
// a handful of draws whose triangles, in order, are exactly the frame's glBegin/glEnd stream
// split as the emulation splits it, with every other call unchanged and in its place.
#include "batch_support.h"

#include "camera/camera.h"
#include "scene/scene.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

const int MAX_DRAWS = 10; // "a handful": the frame's draws, whatever its state changes

// Makes a recorded call again, to the batcher.
void callBatcher(const GlCall &call) {
    const std::vector<double> &a = call.args;
    auto f = [&](std::size_t i) { return GLfloat(a[i]); };
    auto e = [&](std::size_t i) { return GLenum(a[i]); };
    const std::map<std::string, std::function<void()>> batcher = {
        {"glBegin", [&] { batched_glBegin(e(0)); }},
        {"glNormal3f", [&] { batched_glNormal3f(f(0), f(1), f(2)); }},
        {"glTexCoord2f", [&] { batched_glTexCoord2f(f(0), f(1)); }},
        {"glVertex3f", [&] { batched_glVertex3f(f(0), f(1), f(2)); }},
        {"glEnd", [&] { batched_glEnd(); }},
        {"glBindTexture", [&] { batched_glBindTexture(e(0), GLuint(a[1])); }},
        {"glBlendFunc", [&] { batched_glBlendFunc(e(0), e(1)); }},
        {"glClear", [&] { batched_glClear(GLbitfield(a[0])); }},
        {"glColor4f", [&] { batched_glColor4f(f(0), f(1), f(2), f(3)); }},
        {"glDisable", [&] { batched_glDisable(e(0)); }},
        {"glEnable", [&] { batched_glEnable(e(0)); }},
        {"glLightfv",
         [&] {
             const GLfloat values[4] = {f(2), f(3), f(4), f(5)};
             batched_glLightfv(e(0), e(1), values);
         }},
        {"glLoadIdentity", [&] { batched_glLoadIdentity(); }},
        {"glPopMatrix", [&] { batched_glPopMatrix(); }},
        {"glPushMatrix", [&] { batched_glPushMatrix(); }},
        {"glRotatef", [&] { batched_glRotatef(f(0), f(1), f(2), f(3)); }},
        {"glTranslatef", [&] { batched_glTranslatef(f(0), f(1), f(2)); }},
        {"glutSwapBuffers", [&] { batched_glutSwapBuffers(); }},
    };
    auto known = batcher.find(call.name);
    ASSERT_NE(known, batcher.end()) << "a frame call the test cannot make: " << describe(call);
    known->second();
}

// The triangles of a glBegin/glEnd stream as the emulation draws them: each vertex with the
// normal and texture coordinate given in its primitive, each quad split 0-1-2, 0-2-3.
std::vector<ArrayVertex> trianglesOf(const std::vector<GlCall> &calls) {
    std::vector<ArrayVertex> triangles;
    std::vector<ArrayVertex> primitive;
    ArrayVertex current;
    GLenum mode = 0;
    for (const GlCall &call : calls) {
        std::vector<float> values(call.args.begin(), call.args.end());
        if (call.name == "glBegin") {
            mode = GLenum(call.args[0]);
            primitive.clear();
            current = ArrayVertex{};
        } else if (call.name == "glNormal3f") {
            current.normal = values;
        } else if (call.name == "glTexCoord2f") {
            current.texCoord = values;
        } else if (call.name == "glVertex3f") {
            current.position = values;
            primitive.push_back(current);
        } else if (call.name == "glEnd") {
            std::size_t corners = mode == GL_QUADS ? 4 : 3;
            for (std::size_t first = 0; first + corners <= primitive.size(); first += corners) {
                const ArrayVertex *v = &primitive[first];
                triangles.insert(triangles.end(), {v[0], v[1], v[2]});
                if (corners == 4) {
                    triangles.insert(triangles.end(), {v[0], v[2], v[3]});
                }
            }
        }
    }
    return triangles;
}

// The calls in readable form, every run of triangles with nothing between them as one entry
// "triangles N", however they were sent: glBegin/glEnd pairs, or draws from arrays.
std::vector<std::string> runsAndCalls(const std::vector<GlCall> &calls) {
    std::vector<std::string> out;
    std::size_t run = 0; // triangles in the run so far
    bool inPrimitive = false;
    auto endRun = [&] {
        if (run > 0) {
            out.push_back("triangles " + std::to_string(run));
            run = 0;
        }
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const GlCall &call = calls[i];
        if (call.name == "glBegin") {
            inPrimitive = true;
            std::size_t end = i;
            while (calls[end].name != "glEnd") {
                ++end;
            }
            run += trianglesOf({calls.begin() + i, calls.begin() + end + 1}).size() / 3;
        } else if (call.name == "glEnd") {
            inPrimitive = false;
        } else if (call.name == "glDrawArrays") {
            run += call.vertices.size() / 3;
        } else if (!inPrimitive && !isArraySetUp(call)) {
            endRun();
            out.push_back(describe(call));
        }
    }
    endRun();
    return out;
}

TEST(BatchedFrame, IsAHandfulOfDrawsOfExactlyTheFramesTrianglesWithTheOtherCallsInPlace) {
    textureIds[TEX_STARS] = 11;
    textureIds[TEX_EARTH] = 12;
    textureIds[TEX_MOON] = 13;
    cameraPos = Vec3{-10.5f, 3.25f, 7.0f};
    cameraHeading = 30.0f;
    cameraPitch = -15.0f;
    std::vector<GlCall> frame = recordOf(display);

    std::vector<GlCall> batched = recordOf([&] {
        for (const GlCall &call : frame) {
            callBatcher(call);
        }
    });

    std::vector<ArrayVertex> expected = trianglesOf(frame);
    std::vector<ArrayVertex> drawn = drawnVertices(batched);
    ASSERT_GT(expected.size(), 0u);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_EQ(drawn[i], expected[i]) << "vertex " << i << " of the frame's triangles";
    }

    EXPECT_EQ(runsAndCalls(batched), runsAndCalls(frame));
    int draws = 0;
    for (const GlCall &call : batched) {
        draws += call.name == "glDrawArrays";
        EXPECT_NE(call.name, "glBegin") << "a primitive reached GL unbatched";
    }
    EXPECT_GE(draws, 1);
    EXPECT_LE(draws, MAX_DRAWS);
    EXPECT_EQ(arraysLeftOn(batched), 0);
}

} // namespace
