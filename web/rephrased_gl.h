// Two of the calls the scene makes at set-up are ones that the browser's fixed-function
// emulation does not take as they stand, so they are rephrased here into calls it does take,
// with the same effect:
//
//   - glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, colour) throws: only the single properties
//     are known. It becomes the ambient colour, then the diffuse colour, both the same.
//   - glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode) is ignored: only glTexEnvi sets the
//     mode. The mode is an enumerant held in a float, so it goes through glTexEnvi as an int.
//
// Every other form of the two calls passes through unchanged. web/browser_gl.h sends the
// program's calls here, directly or through the batcher.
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
