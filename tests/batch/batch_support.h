// What the batcher's tests share: vertices made to order, sent to the batcher as the program
// sends them, and the recorded calls read back as draws and the calls around them.
#pragma once

#include "batch.h"
#include "recording.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// How the tests print a vertex in a failure's message.
inline void PrintTo(const ArrayVertex &vertex, std::ostream *out) {
    *out << describe(vertex);
}

// Which attributes a made-up vertex carries besides its position.
enum { NORMALS = 1, TEX_COORDS = 2 };

// count vertices, all different, numbered from first: each value is exact in a float.
inline std::vector<ArrayVertex> numberedVertices(int count, int attributes, float first = 0.0f) {
    std::vector<ArrayVertex> vertices;
    for (int i = 0; i < count; ++i) {
        float n = first + i;
        ArrayVertex vertex;
        if (attributes & NORMALS) {
            vertex.normal = {0.5f, -n, 0.25f};
        }
        if (attributes & TEX_COORDS) {
            vertex.texCoord = {n / 8.0f, 1.0f - n / 16.0f};
        }
        vertex.position = {n, n + 0.5f, -2.0f * n};
        vertices.push_back(vertex);
    }
    return vertices;
}

// Sends one primitive to the batcher: each vertex's normal, then its texture coordinate (or
// the other way round), then its position, as far as it has them.
inline void sendPrimitive(GLenum mode, const std::vector<ArrayVertex> &vertices,
                          bool texCoordFirst = false) {
    batched_glBegin(mode);
    for (const ArrayVertex &v : vertices) {
        if (texCoordFirst && !v.texCoord.empty()) {
            batched_glTexCoord2f(v.texCoord[0], v.texCoord[1]);
        }
        if (!v.normal.empty()) {
            batched_glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
        }
        if (!texCoordFirst && !v.texCoord.empty()) {
            batched_glTexCoord2f(v.texCoord[0], v.texCoord[1]);
        }
        batched_glVertex3f(v.position[0], v.position[1], v.position[2]);
    }
    batched_glEnd();
}

// Makes a call, as recorded, again: to the batcher.
inline void callBatcher(const GlCall &call) {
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

// A call as the stand-in records it, made to order.
inline GlCall glCall(const char *name, std::vector<double> args = {}) {
    return GlCall{name, std::move(args), "", 0};
}

// The calls by which the batcher sets up its client-side arrays around a draw.
inline bool isArraySetUp(const GlCall &call) {
    return call.name == "glEnableClientState" || call.name == "glDisableClientState" ||
           call.name == "glNormalPointer" || call.name == "glTexCoordPointer" ||
           call.name == "glVertexPointer";
}

// The recorded calls in readable form, each draw of triangles from the arrays as "draw N"
// (N vertices) and the arrays' set-up left out.
inline std::vector<std::string> outline(const std::vector<GlCall> &calls) {
    std::vector<std::string> out;
    for (const GlCall &call : calls) {
        if (isArraySetUp(call)) {
            continue;
        }
        bool triangles = call.name == "glDrawArrays" && call.args[0] == GL_TRIANGLES &&
                         call.args[1] == 0 && call.args[2] == call.vertices.size();
        out.push_back(triangles ? "draw " + std::to_string(call.vertices.size()) : describe(call));
    }
    return out;
}

// Every vertex the recorded draws read, in the order they were drawn.
inline std::vector<ArrayVertex> drawnVertices(const std::vector<GlCall> &calls) {
    std::vector<ArrayVertex> out;
    for (const GlCall &call : calls) {
        out.insert(out.end(), call.vertices.begin(), call.vertices.end());
    }
    return out;
}

// How many client-side arrays the recorded calls leave switched on.
inline int arraysLeftOn(const std::vector<GlCall> &calls) {
    int on = 0;
    for (const GlCall &call : calls) {
        on += call.name == "glEnableClientState" ? 1 : call.name == "glDisableClientState" ? -1 : 0;
    }
    return on;
}
