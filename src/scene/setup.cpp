// One-time scene set-up and the teardown of the textures. Everything set here holds for the
// whole run: the frame only switches lighting, texturing and blending off and on around the
// things that need them, and leaves them as it found them.
#include "scene/scene.h"

#include "camera/camera.h"

// Front-face reflectance for ambient and diffuse light: a light grey, so that the textures
// show slightly dimmed where the sun shines full on them.
static const GLfloat MATERIAL_COLOUR[4] = {0.8f, 0.8f, 0.8f, 1.0f};
// A faint ambient light, both global and from light 0, so the night side is not pure black.
static const GLfloat AMBIENT_COLOUR[4] = {0.1f, 0.1f, 0.1f, 1.0f};

GLuint textureIds[3];

void initScene() {
    resetCamera();

    glGenTextures(3, textureIds);
    // A missing file leaves its texture without an image; the scene is drawn all the same.
    // The Moon is loaded last, so its texture is the one left bound.
    loadBitmapTexture(IMAGE_FILES[TEX_STARS], TEX_STARS);
    loadBitmapTexture(IMAGE_FILES[TEX_EARTH], TEX_EARTH);
    loadBitmapTexture(IMAGE_FILES[TEX_MOON], TEX_MOON);

    // Light 0 is the sun: white diffuse and specular by default, with a faint ambient term.
    // Its direction is set every frame, once the view is known.
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, MATERIAL_COLOUR);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, AMBIENT_COLOUR);
    glLightfv(GL_LIGHT0, GL_AMBIENT, AMBIENT_COLOUR);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);

    // Everything is wound counter-clockwise toward the viewer: the spheres from outside, the
    // star box from inside. Culling the back faces draws only the sides that face the eye.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);

    // Textures are multiplied by the lit colour, so the Earth and Moon are shaded by the sun.
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
}

void deleteTextures() {
    glDeleteTextures(3, textureIds);
}
