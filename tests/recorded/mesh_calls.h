// Reading a recorded mesh: the sphere's and the star box's calls grouped into primitives, each
// vertex with the normal and texture coordinate current at it, for the tests of both meshes.
#pragma once

#include "recording.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>

struct Vertex {
    float normal[3];
    float tex[2];
    float position[3];
};

struct Primitive {
    GLenum mode;
    std::vector<Vertex> vertices;
};

// Groups a recorded mesh into its primitives. The normal is the current one at each vertex,
// so a mesh that forgot to set it would show the previous vertex's.
inline std::vector<Primitive> primitivesOf(const std::vector<GlCall> &calls) {
    std::vector<Primitive> primitives;
    Vertex current = {{0, 0, 1}, {0, 0}, {0, 0, 0}};
    for (const GlCall &call : calls) {
        const std::vector<double> &a = call.args;
        if (call.name == "glBegin") {
            primitives.push_back(Primitive{static_cast<GLenum>(a[0]), {}});
        } else if (call.name == "glNormal3f") {
            current.normal[0] = float(a[0]), current.normal[1] = float(a[1]);
            current.normal[2] = float(a[2]);
        } else if (call.name == "glTexCoord2f") {
            current.tex[0] = float(a[0]), current.tex[1] = float(a[1]);
        } else if (call.name == "glVertex3f") {
            current.position[0] = float(a[0]), current.position[1] = float(a[1]);
            current.position[2] = float(a[2]);
            primitives.back().vertices.push_back(current);
        } else if (call.name != "glEnd") {
            ADD_FAILURE() << "a mesh made an unexpected call: " << describe(call);
        }
    }
    return primitives;
}

inline void expectVertex(const Vertex &v, std::vector<float> position, std::vector<float> tex) {
    EXPECT_EQ(std::vector<float>(v.position, v.position + 3), position);
    EXPECT_EQ(std::vector<float>(v.tex, v.tex + 2), tex);
}

// The outward direction of a primitive's winding: the cross product of two of its edges.
inline std::vector<double> windingNormal(const Primitive &p) {
    const float *a = p.vertices[0].position;
    const float *b = p.vertices[1].position;
    const float *c = p.vertices[2].position;
    if (p.vertices.size() == 4 && a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
        c = p.vertices[3].position;
    }
    double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}
