// The recording stand-in's entry points. Each one logs its name and arguments and otherwise
// does nothing, except where the program relies on a result: glGenTextures and glGenLists hand
// out increasing names, and glutMainLoop returns at once so that the code after it can be seen.
#include "fakegl.h"

#include <GL/glut.h>
#include <initializer_list>
#include <sstream>
#include <sys/stat.h>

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
