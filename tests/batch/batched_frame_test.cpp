// One frame of the real scene through the batcher: the calls that the program's display()
// makes, recorded on the stand-in, are made again to the batcher, and what reaches GL then is
// a handful of draws whose triangles, in order, are exactly the frame's glBegin/glEnd stream
// split as the emulation splits it, with every other call unchanged and in its place.
#include "batch_support.h"

#include "scene/scene.h"

#include <gtest/gtest.h>

namespace {

const int MAX_DRAWS = 10; // "a handful": the frame's draws, whatever its state changes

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
