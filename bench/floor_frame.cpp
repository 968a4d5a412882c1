// The floor's frame: the meshes compiled into display lists once, and display() of
// src/scene/frame.cpp with each mesh replaced by its list. See floor.h and floor.cpp.
#include "floor.h"

#include "camera/camera.h"
#include "scene/frame_constants.h"
#include "scene/scene.h"

#include <GL/glut.h>

// The display lists, one per piece of geometry.
enum { LIST_STAR_BOX, LIST_SUN_CORE, LIST_SUN_HALO, LIST_EARTH, LIST_MOON, LIST_COUNT };
// The first of LIST_COUNT consecutive list names that glGenLists hands out; each mesh's list is
// firstList plus its enum value, so the enum order must match the compileList calls below.
static GLuint firstList;

// Records what draw() sends to GL into one list, without drawing it.
template <typename Draw> static void compileList(int list, Draw draw) {
    // GL_COMPILE only records the calls, so compiling the meshes draws nothing into the current
    // frame.
    glNewList(firstList + list, GL_COMPILE);
    draw();
    glEndList();
}

void compileLists() {
    // Reserves five consecutive names at once; this must run, with a current context, before the
    // first displayFromLists, or callList replays lists that were never made.
    firstList = glGenLists(LIST_COUNT);
    compileList(LIST_STAR_BOX, drawStarBox);
    compileList(LIST_SUN_CORE, [] { drawSphere(SUN_CORE_RADIUS, SUN_BANDS); });
    compileList(LIST_SUN_HALO, [] { drawSphere(SUN_HALO_RADIUS, SUN_BANDS); });
    compileList(LIST_EARTH, [] { drawSphere(EARTH_RADIUS, BODY_BANDS); });
    compileList(LIST_MOON, [] { drawSphere(MOON_RADIUS, BODY_BANDS); });
}

static void callList(int list) {
    glCallList(firstList + list);
}

static float advanceAngle(float angle, double step) {
    // The sum is taken in double and narrowed to float; only one turn is subtracted, so with a
    // step of 2 an angle of FULL_TURN - 1 becomes 1, and an angle landing exactly on FULL_TURN is
    // kept.
    float next = angle + step;
    if (next > FULL_TURN) {
        next -= FULL_TURN;
    }
    return next;
}

void displayFromLists() {
    // The angles are stepped before drawing, so each display call is one animation step, as in
    // display().
    earthSpin = advanceAngle(earthSpin, EARTH_SPIN_STEP);
    moonOrbit = advanceAngle(moonOrbit, MOON_ORBIT_STEP);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // The star box is drawn under the view rotation alone, before the camera translation at the
    // Earth, so it turns with the camera but never moves with it.
    applyViewRotation(cameraHeading, cameraPitch);

    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_STARS]);
    callList(LIST_STAR_BOX);

    glDisable(GL_TEXTURE_2D);
    glColor4f(SUN_COLOUR[0], SUN_COLOUR[1], SUN_COLOUR[2], SUN_COLOUR[3]);
    glPushMatrix();
    glTranslatef(-SUN_DISTANCE, 0.0f, 0.0f);
    callList(LIST_SUN_CORE);
    // The halo is added over the already drawn core and stars with additive blending; blending is
    // off again before the lit, textured bodies.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    callList(LIST_SUN_HALO);
    glDisable(GL_BLEND);
    glPopMatrix();

    glColor4f(WHITE[0], WHITE[1], WHITE[2], WHITE[3]);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);

    applyViewTranslation(cameraPos.x, cameraPos.y, cameraPos.z);
    // With w = 0 the light is directional. It is set after the view translation, so the current
    // modelview places it in the scene.
    const GLfloat sunDirection[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, sunDirection);

    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_EARTH]);
    glRotatef(EARTH_TILT, 0.0f, 0.0f, 1.0f);
    glRotatef(earthSpin, 0.0f, 1.0f, 0.0f);
    callList(LIST_EARTH);
    glPopMatrix();

    // The Moon's transforms are not popped; the next frame's glLoadIdentity discards them.
    glRotatef(moonOrbit, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, -MOON_DISTANCE);
    glRotatef(MOON_TILT, 1.0f, 0.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_MOON]);
    callList(LIST_MOON);

    glutSwapBuffers();
}
