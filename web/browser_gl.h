// Included ahead of every source file of the program in the browser build, and of no other
// build: it sends the program's GL, GLU and GLUT calls where the browser needs them, while
// the sources stay exactly as the desktop build compiles them.
//
// With the batcher (the build option KESTRAVO_WEB_BATCH, on by default) every call goes to
// its batched_ counterpart in web/batch.h, which draws the frame's collected triangles in a
// few large draws. Without it, the calls go straight to the emulation, each glBegin/glEnd pair
// a draw of its own, and only the two calls of web/rephrased_gl.h are rephrased.
//
// The headers come first, so that the names below change the program's calls and never the
// declarations. A call the program makes to a function missing here would reach GL past the
// batcher: a test lists the GL functions that the program's objects import, and fails on any.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>

#ifdef KESTRAVO_WEB_BATCH

#include "batch.h"

#define glBegin batched_glBegin
#define glNormal3f batched_glNormal3f
#define glTexCoord2f batched_glTexCoord2f
#define glVertex3f batched_glVertex3f
#define glEnd batched_glEnd
#define glMaterialfv batched_glMaterialfv
#define glTexEnvf batched_glTexEnvf

#define glBindTexture batched_glBindTexture
#define glBlendFunc batched_glBlendFunc
#define glClear batched_glClear
#define glColor4f batched_glColor4f
#define glCullFace batched_glCullFace
#define glDeleteTextures batched_glDeleteTextures
#define glDisable batched_glDisable
#define glEnable batched_glEnable
#define glGenTextures batched_glGenTextures
#define glLightModelfv batched_glLightModelfv
#define glLightfv batched_glLightfv
#define glLoadIdentity batched_glLoadIdentity
#define glMatrixMode batched_glMatrixMode
#define glPopMatrix batched_glPopMatrix
#define glPushMatrix batched_glPushMatrix
#define glRotatef batched_glRotatef
#define glTexImage2D batched_glTexImage2D
#define glTexParameteri batched_glTexParameteri
#define glTranslatef batched_glTranslatef
#define glViewport batched_glViewport
#define gluPerspective batched_gluPerspective
#define glutCreateWindow batched_glutCreateWindow
#define glutDisplayFunc batched_glutDisplayFunc
#define glutIdleFunc batched_glutIdleFunc
#define glutInit batched_glutInit
#define glutInitDisplayMode batched_glutInitDisplayMode
#define glutInitWindowPosition batched_glutInitWindowPosition
#define glutInitWindowSize batched_glutInitWindowSize
#define glutKeyboardFunc batched_glutKeyboardFunc
#define glutMainLoop batched_glutMainLoop
#define glutMotionFunc batched_glutMotionFunc
#define glutMouseFunc batched_glutMouseFunc
#define glutPostRedisplay batched_glutPostRedisplay
#define glutReshapeFunc batched_glutReshapeFunc
#define glutSwapBuffers batched_glutSwapBuffers

#else

#include "rephrased_gl.h"

#define glMaterialfv(face, property, values) browserMaterialfv(face, property, values)
#define glTexEnvf(target, property, value) browserTexEnvf(target, property, value)

#endif
