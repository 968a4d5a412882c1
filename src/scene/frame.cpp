// The drawing of one frame, which is also one step of the animation: the Earth turns by one
// degree and the Moon moves 1/27.3 degree along its orbit every time a frame is drawn, so the
// animation's speed follows the frame rate and no clock is read.
#include "scene/scene.h"

#include "camera/camera.h"
#include "scene/frame_constants.h"

#include <GL/glut.h>

float earthSpin;
float moonOrbit;

// Makes one of the colours above current.
static void setColour(const GLfloat colour[4]) {
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
}

// Advances an animation angle by step degrees, bringing it back by a full turn once it has
// passed 360 (360 itself stays for one frame).
static float advanceAngle(float angle, double step) {
    float next = angle + step;
    if (next > FULL_TURN) {
        next -= FULL_TURN;
    }
    return next;
}

void display() {
    earthSpin = advanceAngle(earthSpin, EARTH_SPIN_STEP);
    moonOrbit = advanceAngle(moonOrbit, MOON_ORBIT_STEP);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Eye-centred things first, under the view rotation alone: they turn with the view but
    // never come nearer, whatever the camera's position.
    glLoadIdentity();
    applyViewRotation(cameraHeading, cameraPitch);

    // The star box, unlit and textured. Texturing is already on and the colour is white: that
    // is how set-up, and every earlier frame, left them.
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_STARS]);
    drawStarBox();

    // The sun, untextured and unlit, always 500 units from the eye toward world -x: an opaque
    // core, then a larger halo that adds 0.3 of its colour to whatever lies behind it.
    glDisable(GL_TEXTURE_2D);
    setColour(SUN_COLOUR);
    glPushMatrix();
    glTranslatef(-SUN_DISTANCE, 0.0f, 0.0f);
    drawSphere(SUN_CORE_RADIUS, SUN_BANDS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawSphere(SUN_HALO_RADIUS, SUN_BANDS);
    glDisable(GL_BLEND);
    glPopMatrix();

    // Back to white, textured and lit for the bodies in the world.
    setColour(WHITE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);

    // From here on the modelview matrix maps world coordinates to the eye. The light is set
    // now, after the whole view, so that it stays fixed in the world and shines from where the
    // sun is seen (w = 0: a directional light from world -x).
    applyViewTranslation(cameraPos.x, cameraPos.y, cameraPos.z);
    const GLfloat sunDirection[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, sunDirection);

    // The Earth at the origin, its axis tilted toward the sun's side, spinning about it.
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_EARTH]);
    glRotatef(EARTH_TILT, 0.0f, 0.0f, 1.0f);
    glRotatef(earthSpin, 0.0f, 1.0f, 0.0f);
    drawSphere(EARTH_RADIUS, BODY_BANDS);
    glPopMatrix();

    // The Moon on its orbit. The orbit's rotation turns the Moon too, so it always shows the
    // Earth the same side. Its transform is left on the matrix: the next frame starts afresh.
    glRotatef(moonOrbit, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, -MOON_DISTANCE);
    glRotatef(MOON_TILT, 1.0f, 0.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_MOON]);
    drawSphere(MOON_RADIUS, BODY_BANDS);

    glutSwapBuffers();
}
