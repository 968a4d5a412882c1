// The recording stand-in's entry points. Each one logs its name and arguments and otherwise
// does nothing, except where the program relies on a result: glGenTextures and glGenLists hand
// out increasing names, and glutMainLoop returns at once so that the code after it can be seen.
// The client-side arrays are kept as they are set, so that a draw from them logs the values
// it read.
#include "fakegl.h"

#include <GL/glut.h>
#include <initializer_list>
#include <sstream>
#include <sys/stat.h>
#include <utility>

namespace {

std::vector<GlCall> calls;
bool recording = true;
std::vector<unsigned char> texImage;
GLuint nextTextureName = 1;
GLuint nextListName = 1;
long sizeAtGlutInit = -1;
long sizeAtCreateWindow = -1;

// Appends one call to the log. Kept out of line, so that the test below is all that an entry
// point holds when the log is off.
[[gnu::noinline]] void append(const char *name, std::initializer_list<double> args,
                              const char *text, std::uintptr_t callback) {
    calls.push_back(GlCall{name, std::vector<double>(args), text, callback});
}

// A client-side array as glEnableClientState and its gl*Pointer call left it.
struct ClientArray {
    bool on = false;
    GLint size = 0;     // values per vertex
    GLsizei stride = 0; // bytes from one vertex to the next; 0: the values are packed
    const GLfloat *values = nullptr;
};
ClientArray normalArray;
ClientArray texCoordArray;
ClientArray vertexArray;

ClientArray *clientArray(GLenum array) {
    switch (array) {
    case GL_NORMAL_ARRAY:
        return &normalArray;
    case GL_TEXTURE_COORD_ARRAY:
        return &texCoordArray;
    case GL_VERTEX_ARRAY:
        return &vertexArray;
    default:
        return nullptr;
    }
}

// The values of vertex i in an array that is on; none in one that is off.
std::vector<float> arrayValues(const ClientArray &array, GLint i) {
    if (!array.on || array.values == nullptr) {
        return {};
    }
    GLsizei stride = array.stride != 0 ? array.stride : GLsizei(array.size * sizeof(GLfloat));
    const auto *first = reinterpret_cast<const GLfloat *>(
        reinterpret_cast<const unsigned char *>(array.values) + std::size_t(i) * stride);
    return std::vector<float>(first, first + array.size);
}

void setArray(GLenum which, GLint size, GLenum type, GLsizei stride, const GLvoid *pointer) {
    ClientArray &array = *clientArray(which);
    array.size = size;
    array.stride = stride;
    // Only float arrays are read back; any other type reads as nothing.
    array.values = type == GL_FLOAT ? static_cast<const GLfloat *>(pointer) : nullptr;
}

// The arguments come as a list on the caller's stack; only a call that is recorded copies them
// to the heap. With the log off an entry point does no more than test a flag and return. The
// CPU benchmark's copy of this file is compiled with FAKEGL_LOG_CALLS 0, which leaves even the
// test out: its entry points are empty, so that what it times is the program's own work.
#ifndef FAKEGL_LOG_CALLS
#define FAKEGL_LOG_CALLS 1
#endif
inline void record(const char *name, std::initializer_list<double> args, const char *text = "",
                   std::uintptr_t callback = 0) {
    if (FAKEGL_LOG_CALLS && recording) {
        append(name, args, text, callback);
    }
}

long stdoutSize() {
    struct stat info;
    if (fstat(1, &info) != 0) {
        return -1;
    }
    return static_cast<long>(info.st_size);
}

template <typename F> std::uintptr_t address(F *function) {
    return reinterpret_cast<std::uintptr_t>(function);
}

} // namespace

const std::vector<GlCall> &glCalls() {
    return calls;
}

void resetGlCalls() {
    calls.clear();
    texImage.clear();
    nextTextureName = 1;
    nextListName = 1;
    sizeAtGlutInit = -1;
    sizeAtCreateWindow = -1;
    normalArray = texCoordArray = vertexArray = ClientArray{};
}

void setGlRecording(bool on) {
    recording = on;
}

const std::vector<unsigned char> &lastTexImage() {
    return texImage;
}

long stdoutSizeAtGlutInit() {
    return sizeAtGlutInit;
}

long stdoutSizeAtCreateWindow() {
    return sizeAtCreateWindow;
}

bool operator==(const ArrayVertex &one, const ArrayVertex &other) {
    return one.normal == other.normal && one.texCoord == other.texCoord &&
           one.position == other.position;
}

std::string describe(const ArrayVertex &vertex) {
    std::ostringstream out;
    out.precision(9);
    const std::pair<const char *, const std::vector<float> *> parts[] = {
        {"normal", &vertex.normal}, {"texCoord", &vertex.texCoord}, {"position", &vertex.position}};
    const char *separator = "";
    for (const auto &[name, values] : parts) {
        if (values->empty()) {
            continue;
        }
        out << separator << name << " (";
        for (std::size_t i = 0; i < values->size(); ++i) {
            out << (i > 0 ? ", " : "") << (*values)[i];
        }
        out << ")";
        separator = " ";
    }
    return out.str();
}

std::string describe(const GlCall &call) {
    std::ostringstream out;
    out.precision(17);
    out << call.name << "(";
    const char *separator = "";
    for (double arg : call.args) {
        out << separator << arg;
        separator = ", ";
    }
    if (!call.text.empty()) {
        out << separator << '"' << call.text << '"';
    }
    if (call.callback != 0) {
        out << separator << "callback";
    }
    out << ")";
    return out.str();
}

// --- OpenGL -------------------------------------------------------------------------------

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    record("glViewport", {double(x), double(y), double(width), double(height)});
}
void glMatrixMode(GLenum mode) {
    record("glMatrixMode", {double(mode)});
}
void glLoadIdentity() {
    record("glLoadIdentity", {});
}
void glPushMatrix() {
    record("glPushMatrix", {});
}
void glPopMatrix() {
    record("glPopMatrix", {});
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    record("glRotatef", {angle, x, y, z});
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    record("glTranslatef", {x, y, z});
}
void glClear(GLbitfield mask) {
    record("glClear", {double(mask)});
}
void glEnable(GLenum cap) {
    record("glEnable", {double(cap)});
}
void glDisable(GLenum cap) {
    record("glDisable", {double(cap)});
}
void glCullFace(GLenum mode) {
    record("glCullFace", {double(mode)});
}
void glBlendFunc(GLenum source, GLenum destination) {
    record("glBlendFunc", {double(source), double(destination)});
}
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    record("glColor4f", {red, green, blue, alpha});
}
void glMaterialfv(GLenum face, GLenum name, const GLfloat *params) {
    record("glMaterialfv",
           {double(face), double(name), params[0], params[1], params[2], params[3]});
}
void glLightModelfv(GLenum name, const GLfloat *params) {
    record("glLightModelfv", {double(name), params[0], params[1], params[2], params[3]});
}
void glLightfv(GLenum light, GLenum name, const GLfloat *params) {
    record("glLightfv", {double(light), double(name), params[0], params[1], params[2], params[3]});
}
void glTexEnvf(GLenum target, GLenum name, GLfloat param) {
    record("glTexEnvf", {double(target), double(name), param});
}
void glGenTextures(GLsizei n, GLuint *textures) {
    for (GLsizei i = 0; i < n; ++i) {
        textures[i] = nextTextureName++;
    }
    record("glGenTextures", {double(n)});
}
void glDeleteTextures(GLsizei n, const GLuint *textures) {
    record("glDeleteTextures", {double(n)});
    if (recording) {
        calls.back().args.insert(calls.back().args.end(), textures, textures + n);
    }
}
void glBindTexture(GLenum target, GLuint texture) {
    record("glBindTexture", {double(target), double(texture)});
}
void glTexParameteri(GLenum target, GLenum name, GLint param) {
    record("glTexParameteri", {double(target), double(name), double(param)});
}
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid *pixels) {
    const auto *bytes = static_cast<const unsigned char *>(pixels);
    texImage.assign(bytes, bytes + std::size_t(width) * std::size_t(height) * 3);
    record("glTexImage2D", {double(target), double(level), double(internalFormat), double(width),
                            double(height), double(border), double(format), double(type)});
}
void glBegin(GLenum mode) {
    record("glBegin", {double(mode)});
}
void glEnd() {
    record("glEnd", {});
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    record("glNormal3f", {x, y, z});
}
void glTexCoord2f(GLfloat s, GLfloat t) {
    record("glTexCoord2f", {s, t});
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    record("glVertex3f", {x, y, z});
}
void glTexEnvi(GLenum target, GLenum name, GLint param) {
    record("glTexEnvi", {double(target), double(name), double(param)});
}

// --- Client-side arrays -------------------------------------------------------------------

void glEnableClientState(GLenum array) {
    record("glEnableClientState", {double(array)});
    if (ClientArray *known = clientArray(array)) {
        known->on = true;
    }
}
void glDisableClientState(GLenum array) {
    record("glDisableClientState", {double(array)});
    if (ClientArray *known = clientArray(array)) {
        known->on = false;
    }
}
void glNormalPointer(GLenum type, GLsizei stride, const GLvoid *pointer) {
    record("glNormalPointer", {double(type), double(stride)});
    setArray(GL_NORMAL_ARRAY, 3, type, stride, pointer);
}
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *pointer) {
    record("glTexCoordPointer", {double(size), double(type), double(stride)});
    setArray(GL_TEXTURE_COORD_ARRAY, size, type, stride, pointer);
}
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *pointer) {
    record("glVertexPointer", {double(size), double(type), double(stride)});
    setArray(GL_VERTEX_ARRAY, size, type, stride, pointer);
}
// Logs the values the draw reads from the arrays that are on, vertex by vertex.
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    record("glDrawArrays", {double(mode), double(first), double(count)});
    if (!FAKEGL_LOG_CALLS || !recording) {
        return;
    }
    std::vector<ArrayVertex> &vertices = calls.back().vertices;
    for (GLint i = first; i < first + count; ++i) {
        vertices.push_back(ArrayVertex{arrayValues(normalArray, i), arrayValues(texCoordArray, i),
                                       arrayValues(vertexArray, i)});
    }
}

// Display lists, which the floor benchmark's frame replays its meshes from.
GLuint glGenLists(GLsizei range) {
    GLuint first = nextListName;
    nextListName += static_cast<GLuint>(range);
    record("glGenLists", {double(range)});
    return first;
}
void glNewList(GLuint list, GLenum mode) {
    record("glNewList", {double(list), double(mode)});
}
void glEndList() {
    record("glEndList", {});
}
void glCallList(GLuint list) {
    record("glCallList", {double(list)});
}

// --- GLU ----------------------------------------------------------------------------------

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    record("gluPerspective", {fovy, aspect, zNear, zFar});
}

// --- GLUT ---------------------------------------------------------------------------------

void glutInit(int *argc, char **) {
    sizeAtGlutInit = stdoutSize();
    record("glutInit", {double(*argc)});
}
void glutInitDisplayMode(unsigned int mode) {
    record("glutInitDisplayMode", {double(mode)});
}
void glutInitWindowSize(int width, int height) {
    record("glutInitWindowSize", {double(width), double(height)});
}
void glutInitWindowPosition(int x, int y) {
    record("glutInitWindowPosition", {double(x), double(y)});
}
int glutCreateWindow(const char *title) {
    sizeAtCreateWindow = stdoutSize();
    record("glutCreateWindow", {}, title);
    return 1;
}
void glutDisplayFunc(void (*callback)()) {
    record("glutDisplayFunc", {}, "", address(callback));
}
void glutReshapeFunc(void (*callback)(int, int)) {
    record("glutReshapeFunc", {}, "", address(callback));
}
void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    record("glutKeyboardFunc", {}, "", address(callback));
}
void glutMouseFunc(void (*callback)(int, int, int, int)) {
    record("glutMouseFunc", {}, "", address(callback));
}
void glutMotionFunc(void (*callback)(int, int)) {
    record("glutMotionFunc", {}, "", address(callback));
}
void glutIdleFunc(void (*callback)()) {
    record("glutIdleFunc", {}, "", address(callback));
}
void glutMainLoop() {
    record("glutMainLoop", {});
}
void glutSwapBuffers() {
    record("glutSwapBuffers", {});
}
void glutPostRedisplay() {
    record("glutPostRedisplay", {});
}
