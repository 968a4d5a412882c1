// A stand-in for the OpenGL, GLU and GLUT entry points that kestravo_core calls, in which
// every one of them does nothing. The CPU benchmarks link the program's sources against it,
// so that what they time is the program's own work per frame (its arithmetic, its loops and
// the cost of making each call) and none of the driver's.
//
// The tests' recording stand-in is no use for this even with recording switched off: it still
// builds an argument list on the heap for every call, which would cost more than the mesh
// arithmetic being measured. These functions live in their own file, so the compiler cannot
// see through them and drop the calls.
#include <GL/glu.h>
#include <GL/glut.h>

// --- OpenGL -------------------------------------------------------------------------------

void glViewport(GLint, GLint, GLsizei, GLsizei) {}
void glMatrixMode(GLenum) {}
void glLoadIdentity() {}
void glPushMatrix() {}
void glPopMatrix() {}
void glRotatef(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glTranslatef(GLfloat, GLfloat, GLfloat) {}
void glClear(GLbitfield) {}
void glEnable(GLenum) {}
void glDisable(GLenum) {}
void glCullFace(GLenum) {}
void glBlendFunc(GLenum, GLenum) {}
void glColor4f(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glMaterialfv(GLenum, GLenum, const GLfloat *) {}
void glLightModelfv(GLenum, const GLfloat *) {}
void glLightfv(GLenum, GLenum, const GLfloat *) {}
void glTexEnvf(GLenum, GLenum, GLfloat) {}
void glGenTextures(GLsizei n, GLuint *textures) {
    // The one result the program uses: hand out names 1, 2, 3, ...
    for (GLsizei i = 0; i < n; ++i) {
        textures[i] = static_cast<GLuint>(i + 1);
    }
}
void glDeleteTextures(GLsizei, const GLuint *) {}
void glBindTexture(GLenum, GLuint) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid *) {}
void glBegin(GLenum) {}
void glEnd() {}
void glNormal3f(GLfloat, GLfloat, GLfloat) {}
void glTexCoord2f(GLfloat, GLfloat) {}
void glVertex3f(GLfloat, GLfloat, GLfloat) {}

// --- GLU ----------------------------------------------------------------------------------

void gluPerspective(GLdouble, GLdouble, GLdouble, GLdouble) {}

// --- GLUT ---------------------------------------------------------------------------------

void glutSwapBuffers() {}
void glutPostRedisplay() {}
