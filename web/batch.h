// The batcher: the browser build's way of drawing a frame in a handful of WebGL draws.
//
// In a web page the program's immediate-mode calls run on an emulation of the fixed-function
// pipeline, which turns every glBegin/glEnd pair into a complete WebGL draw of its own, with
// its shader, attributes and uniforms set afresh: hundreds of draws a frame, one per sphere
// cell. The batcher stands between the program and that emulation. It collects consecutive
// GL_TRIANGLES and GL_QUADS primitives, each quad split into the triangles 0-1-2 and 0-2-3 as
// the emulation splits it, with their normals and texture coordinates, into one interleaved
// array, and draws them with a single glDrawArrays(GL_TRIANGLES) from client-side arrays.
//
// The emulation reads the colour, the material, the lights, the matrices and the rest of the
// state when it draws, so the collected triangles must be drawn before any of that changes:
// every call of the program's that is no part of a vertex draws what is pending first, then
// is made as it stands. The batch is also drawn when the vertices' attributes change (the
// star box has no normals, the spheres have), and when it is full. A primitive the batcher
// does not take (another mode, a vertex whose calls differ from the first vertex's, a colour
// between glBegin and glEnd) is handed to the emulation exactly as the program made it.
//
// web/browser_gl.h sends the program's calls here; this module itself calls the real ones.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>

// The most triangles one draw holds: 12,288 vertices of at most 32 bytes, well inside the
// 2 MiB buffer through which the emulation copies each draw's vertices to WebGL.
constexpr int BATCH_TRIANGLES = 4096;
// The most vertices a primitive may have for the batcher to take it; a longer one is handed
// to the emulation as it came.
constexpr int PRIMITIVE_VERTICES = 4096;

// The per-vertex calls, collected between glBegin and glEnd.
void batched_glBegin(GLenum mode);
void batched_glNormal3f(GLfloat x, GLfloat y, GLfloat z);
void batched_glTexCoord2f(GLfloat s, GLfloat t);
void batched_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void batched_glEnd();

// The two calls that the emulation takes only in another form (see rephrased_gl.h): drawn
// after what is pending, then rephrased.
void batched_glMaterialfv(GLenum face, GLenum property, const GLfloat *values);
void batched_glTexEnvf(GLenum target, GLenum property, GLfloat value);

// The calls that the frame's controls may change (frame_controls.h): drawn after what is
// pending, then made as the controls say.
void batched_glClear(GLbitfield mask);
void batched_glDisable(GLenum cap);
void batched_glEnable(GLenum cap);

// Every other GL, GLU and GLUT call of the program's, as (result, name, parameters,
// arguments). Each one draws what is pending, then is made unchanged.
#define BATCH_FLUSHING_CALLS(CALL)                                                                 \
    CALL(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                  \
    CALL(void, glBlendFunc, (GLenum source, GLenum destination), (source, destination))            \
    CALL(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),               \
         (red, green, blue, alpha))                                                                \
    CALL(void, glCullFace, (GLenum mode), (mode))                                                  \
    CALL(void, glDeleteTextures, (GLsizei n, const GLuint *textures), (n, textures))               \
    CALL(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                       \
    CALL(void, glLightModelfv, (GLenum property, const GLfloat *values), (property, values))       \
    CALL(void, glLightfv, (GLenum light, GLenum property, const GLfloat *values),                  \
         (light, property, values))                                                                \
    CALL(void, glLoadIdentity, (), ())                                                             \
    CALL(void, glMatrixMode, (GLenum mode), (mode))                                                \
    CALL(void, glPopMatrix, (), ())                                                                \
    CALL(void, glPushMatrix, (), ())                                                               \
    CALL(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))      \
    CALL(void, glTexImage2D,                                                                       \
         (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,         \
          GLint border, GLenum format, GLenum type, const GLvoid *pixels),                         \
         (target, level, internalFormat, width, height, border, format, type, pixels))             \
    CALL(void, glTexParameteri, (GLenum target, GLenum property, GLint value),                     \
         (target, property, value))                                                                \
    CALL(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                         \
    CALL(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height),                      \
         (x, y, width, height))                                                                    \
    CALL(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar),    \
         (fovy, aspect, zNear, zFar))                                                              \
    CALL(int, glutCreateWindow, (const char *title), (title))                                      \
    CALL(void, glutDisplayFunc, (void (*callback)()), (callback))                                  \
    CALL(void, glutIdleFunc, (void (*callback)()), (callback))                                     \
    CALL(void, glutInit, (int *argc, char **argv), (argc, argv))                                   \
    CALL(void, glutInitDisplayMode, (unsigned int mode), (mode))                                   \
    CALL(void, glutInitWindowPosition, (int x, int y), (x, y))                                     \
    CALL(void, glutInitWindowSize, (int width, int height), (width, height))                       \
    CALL(void, glutKeyboardFunc, (void (*callback)(unsigned char, int, int)), (callback))          \
    CALL(void, glutMainLoop, (), ())                                                               \
    CALL(void, glutMotionFunc, (void (*callback)(int, int)), (callback))                           \
    CALL(void, glutMouseFunc, (void (*callback)(int, int, int, int)), (callback))                  \
    CALL(void, glutPostRedisplay, (), ())                                                          \
    CALL(void, glutReshapeFunc, (void (*callback)(int, int)), (callback))                          \
    CALL(void, glutSwapBuffers, (), ())

#define BATCH_DECLARE_CALL(result, name, parameters, arguments) result batched_##name parameters;
BATCH_FLUSHING_CALLS(BATCH_DECLARE_CALL)
#undef BATCH_DECLARE_CALL
