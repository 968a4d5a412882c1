// Included ahead of every source file of the browser build, and of no other build.
//
// In a web page the program's OpenGL 1.1 calls run through a fixed-function emulation on top
// of WebGL. Two of the calls the scene makes at set-up are ones that emulation does not take
// as they stand, so they are rephrased here into calls it does take, with the same effect:
//
//   - glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, colour) throws: only the single properties
//     are known. It becomes the ambient colour, then the diffuse colour, both the same.
//   - glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode) is ignored: only glTexEnvi sets the
//     mode. The mode is an enumerant held in a float, so it goes through glTexEnvi as an int.
//
// Every other call passes through unchanged. The sources themselves stay exactly as the
// desktop build compiles them.
#pragma once

#include <GL/gl.h>

static inline void browserMaterialfv(GLenum face, GLenum property, const GLfloat *values) {
    if (property == GL_AMBIENT_AND_DIFFUSE) {
        glMaterialfv(face, GL_AMBIENT, values);
        glMaterialfv(face, GL_DIFFUSE, values);
    } else {
        glMaterialfv(face, property, values);
    }
}

static inline void browserTexEnvf(GLenum target, GLenum property, GLfloat value) {
    if (target == GL_TEXTURE_ENV && property == GL_TEXTURE_ENV_MODE) {
        glTexEnvi(target, property, static_cast<GLint>(value));
    } else {
        glTexEnvf(target, property, value);
    }
}

// From here on, the sources' calls reach the two functions above.
#define glMaterialfv(face, property, values) browserMaterialfv(face, property, values)
#define glTexEnvf(target, property, value) browserTexEnvf(target, property, value)
