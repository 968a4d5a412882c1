// The batcher (see batch.h): collects the program's triangles and quads between state
// changes and draws them as one array of triangles. It sees the program's calls through
// web/browser_gl.h and makes the real ones itself, so it is compiled without that header.
#include "batch.h"

#include "frame_controls.h"
#include "rephrased_gl.h"

namespace {

// The attributes a vertex may carry besides its position, as bits of a set.
enum Attribute { NORMAL = 1, TEX_COORD = 2 };

struct Vertex {
    GLfloat normal[3];
    GLfloat texCoord[2];
    GLfloat position[3];
};

constexpr int MAX_VERTEX_FLOATS = 8; // a normal, a texture coordinate and a position

// --- The batch: triangles waiting to be drawn ---------------------------------------------

// Interleaved as the emulation reads client arrays fastest, one vertex after another, each
// with its normal, texture coordinate and position, as far as the batch's attributes have them.
GLfloat batch[BATCH_TRIANGLES * 3 * MAX_VERTEX_FLOATS];
int batchVertices;       // vertices held, three for each triangle
int batchAttributes = 0; // the set of Attribute the held vertices carry

int floatsPerVertex(int attributes) {
    return ((attributes & NORMAL) ? 3 : 0) + ((attributes & TEX_COORD) ? 2 : 0) + 3;
}

// Draws the batch from client-side arrays and empties it. The arrays are switched on only for
// the draw: everywhere else the client state is the program's, which never uses it.
void drawBatch() {
    if (batchVertices == 0) {
        return;
    }
    GLsizei stride = floatsPerVertex(batchAttributes) * sizeof(GLfloat); // bytes per vertex
    const GLfloat *next = batch;
    if (batchAttributes & NORMAL) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, next);
        next += 3;
    }
    if (batchAttributes & TEX_COORD) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, next);
        next += 2;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, next);

    glDrawArrays(GL_TRIANGLES, 0, batchVertices);

    glDisableClientState(GL_VERTEX_ARRAY);
    if (batchAttributes & TEX_COORD) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (batchAttributes & NORMAL) {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    batchVertices = 0;
}

void putInBatch(const Vertex &vertex) {
    GLfloat *out = batch + batchVertices * floatsPerVertex(batchAttributes);
    if (batchAttributes & NORMAL) {
        *out++ = vertex.normal[0];
        *out++ = vertex.normal[1];
        *out++ = vertex.normal[2];
    }
    if (batchAttributes & TEX_COORD) {
        *out++ = vertex.texCoord[0];
        *out++ = vertex.texCoord[1];
    }
    *out++ = vertex.position[0];
    *out++ = vertex.position[1];
    *out = vertex.position[2];
    ++batchVertices;
}

void addTriangle(const Vertex &a, const Vertex &b, const Vertex &c) {
    if (batchVertices + 3 > BATCH_TRIANGLES * 3) {
        drawBatch();
    }
    putInBatch(a);
    putInBatch(b);
    putInBatch(c);
}

// --- The primitive between glBegin and glEnd ----------------------------------------------

enum class Primitive {
    NONE,       // outside glBegin and glEnd
    COLLECTING, // a primitive the batcher is taking
    PASSED_ON,  // a primitive handed to the emulation: its calls go straight on
};

// One normal or texture coordinate call, with its values.
struct AttributeCall {
    Attribute attribute;
    GLfloat values[3];
};

Primitive primitive = Primitive::NONE;
GLenum primitiveMode;
Vertex vertices[PRIMITIVE_VERTICES]; // the primitive's vertices so far
int vertexCount;
// The calls that came before the first vertex, in order: every later vertex must come after
// the very same calls, as the emulation lays out each vertex as the first one had it.
Attribute pattern[2];
int patternLength;
// The calls since the last vertex, for the next one.
AttributeCall group[2];
int groupLength;

void sendAttribute(Attribute attribute, const GLfloat values[]) {
    if (attribute == NORMAL) {
        glNormal3f(values[0], values[1], values[2]);
    } else {
        glTexCoord2f(values[0], values[1]);
    }
}

// Gives the primitive being collected to the emulation: what is pending is drawn first, then
// the primitive's calls so far are made as the program made them, and its later calls go
// straight on.
void passOnPrimitive() {
    drawBatch();
    glBegin(primitiveMode);
    for (int v = 0; v < vertexCount; ++v) {
        for (int p = 0; p < patternLength; ++p) {
            sendAttribute(pattern[p],
                          pattern[p] == NORMAL ? vertices[v].normal : vertices[v].texCoord);
        }
        glVertex3f(vertices[v].position[0], vertices[v].position[1], vertices[v].position[2]);
    }
    for (int g = 0; g < groupLength; ++g) {
        sendAttribute(group[g].attribute, group[g].values);
    }
    primitive = Primitive::PASSED_ON;
}

// Before any call that is no part of a vertex: the triangles collected so far are drawn, so
// that the call acts after them, as the program ordered them.
void drawPending() {
    if (primitive == Primitive::COLLECTING) {
        passOnPrimitive();
    } else {
        drawBatch();
    }
}

// Before any call that is no part of a vertex: draws what is pending, then tells the frame's
// controls that a body has ended.
void drawBeforeCall() {
    drawPending();
    frameControlsBetweenBodies();
}

// Takes a normal or texture coordinate into the primitive being collected, or passes the
// primitive on when the call does not fit the first vertex's calls; false then.
bool collectAttribute(Attribute attribute, const GLfloat values[], int count) {
    bool fits;
    if (vertexCount > 0) {
        fits = groupLength < patternLength && pattern[groupLength] == attribute;
    } else {
        // Before the first vertex each attribute may come once: twice would leave the
        // emulation a vertex laid out with two normals or two texture coordinates.
        fits = true;
        for (int g = 0; g < groupLength; ++g) {
            fits = fits && group[g].attribute != attribute;
        }
    }
    if (!fits) {
        passOnPrimitive();
        return false;
    }
    AttributeCall &call = group[groupLength++];
    call.attribute = attribute;
    for (int i = 0; i < count; ++i) {
        call.values[i] = values[i];
    }
    return true;
}

bool collectVertex(GLfloat x, GLfloat y, GLfloat z) {
    if (vertexCount == 0) {
        patternLength = groupLength;
        for (int g = 0; g < groupLength; ++g) {
            pattern[g] = group[g].attribute;
        }
    }
    if (groupLength != patternLength || vertexCount == PRIMITIVE_VERTICES) {
        passOnPrimitive();
        return false;
    }
    Vertex &vertex = vertices[vertexCount++];
    for (int g = 0; g < groupLength; ++g) {
        const GLfloat *values = group[g].values;
        if (group[g].attribute == NORMAL) {
            vertex.normal[0] = values[0];
            vertex.normal[1] = values[1];
            vertex.normal[2] = values[2];
        } else {
            vertex.texCoord[0] = values[0];
            vertex.texCoord[1] = values[1];
        }
    }
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    groupLength = 0;
    return true;
}

// Moves the complete primitive's triangles into the batch, each quad split as the emulation
// splits it: 0-1-2, then 0-2-3. Vertices that make no whole triangle or quad at the end draw
// nothing, as in OpenGL.
void batchPrimitive() {
    int corners = primitiveMode == GL_QUADS ? 4 : 3;
    int complete = vertexCount - vertexCount % corners;
    if (complete == 0) {
        return;
    }
    int attributes = 0;
    for (int p = 0; p < patternLength; ++p) {
        attributes |= pattern[p];
    }
    if (attributes != batchAttributes) {
        drawBatch();
        batchAttributes = attributes;
    }
    for (int first = 0; first < complete; first += corners) {
        const Vertex *corner = vertices + first;
        addTriangle(corner[0], corner[1], corner[2]);
        if (corners == 4) {
            addTriangle(corner[0], corner[2], corner[3]);
        }
    }
}

} // namespace

// --- The program's calls ------------------------------------------------------------------

void batched_glBegin(GLenum mode) {
    if (!frameControlsTakeGeometry()) {
        return; // a body beyond the stage that the frame is drawn up to
    }
    if (primitive == Primitive::NONE && (mode == GL_TRIANGLES || mode == GL_QUADS)) {
        primitive = Primitive::COLLECTING;
        primitiveMode = mode;
        vertexCount = 0;
        patternLength = 0;
        groupLength = 0;
        return;
    }
    // Another mode, or a glBegin inside a primitive: the emulation's to handle.
    drawPending();
    glBegin(mode);
    primitive = Primitive::PASSED_ON;
}

void batched_glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!frameControlsTakeGeometry()) {
        return; // a body beyond the stage that the frame is drawn up to
    }
    const GLfloat values[3] = {x, y, z};
    if (primitive == Primitive::COLLECTING && collectAttribute(NORMAL, values, 3)) {
        return;
    }
    if (primitive == Primitive::NONE) {
        drawBatch();
    }
    glNormal3f(x, y, z);
}

void batched_glTexCoord2f(GLfloat s, GLfloat t) {
    if (!frameControlsTakeGeometry()) {
        return; // a body beyond the stage that the frame is drawn up to
    }
    const GLfloat values[2] = {s, t};
    if (primitive == Primitive::COLLECTING && collectAttribute(TEX_COORD, values, 2)) {
        return;
    }
    if (primitive == Primitive::NONE) {
        drawBatch();
    }
    glTexCoord2f(s, t);
}

void batched_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!frameControlsTakeGeometry()) {
        return; // a body beyond the stage that the frame is drawn up to
    }
    if (primitive == Primitive::COLLECTING && collectVertex(x, y, z)) {
        return;
    }
    if (primitive == Primitive::NONE) {
        drawBatch();
    }
    glVertex3f(x, y, z);
}

void batched_glEnd() {
    if (!frameControlsTakeGeometry()) {
        return; // a body beyond the stage that the frame is drawn up to
    }
    if (primitive == Primitive::COLLECTING && groupLength == 0) {
        batchPrimitive();
    } else {
        // Calls after the last vertex, a primitive passed on, or a glEnd without a glBegin.
        drawPending();
        glEnd();
    }
    primitive = Primitive::NONE;
}

void batched_glMaterialfv(GLenum face, GLenum property, const GLfloat *values) {
    drawBeforeCall();
    browserMaterialfv(face, property, values);
}

void batched_glTexEnvf(GLenum target, GLenum property, GLfloat value) {
    drawBeforeCall();
    browserTexEnvf(target, property, value);
}

void batched_glClear(GLbitfield mask) {
    drawBeforeCall();
    frameControlsStartFrame();
    glClear(mask);
}

void batched_glDisable(GLenum cap) {
    drawBeforeCall();
    if (frameControlsLetCapability(false, cap)) {
        glDisable(cap);
    }
}

void batched_glEnable(GLenum cap) {
    drawBeforeCall();
    if (frameControlsLetCapability(true, cap)) {
        glEnable(cap);
    }
}

#define BATCH_DEFINE_CALL(result, name, parameters, arguments)                                     \
    result batched_##name parameters {                                                             \
        drawBeforeCall();                                                                          \
        return name arguments;                                                                     \
    }
BATCH_FLUSHING_CALLS(BATCH_DEFINE_CALL)
#undef BATCH_DEFINE_CALL
