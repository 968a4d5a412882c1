// The floor: kestravo's very frames, drawn for the least the GL driver can spend on them.
//
// It opens the same window, runs the same set-up (initScene: camera, textures, light,
// material, render state) and the same reshape and idle callbacks, all from kestravo_core.
// The difference is the geometry: the star box and the four spheres are generated once, by
// the program's own drawStarBox and drawSphere, into display lists, and every frame replays
// them. Around them each frame makes exactly the state changes, transforms, animation step
// and camera moves of display(), in the same order. The driver therefore draws the same
// picture (llvmpipe rasterises the replayed meshes a little differently: a picture of the same
// frame from both differs in a few hundred pixels on the Earth and the Moon) but never receives
// a vertex from the program again; the gap between kestravo's frame time and this one is what
// generating the meshes afresh, and sending them vertex by vertex, costs.
//
// The scene's numbers (sizes, distances, speeds, colours) are display()'s own, from
// src/scene/frame_constants.h.
#include "app/app.h"
#include "camera/camera.h"
#include "scene/frame_constants.h"
#include "scene/scene.h"

#include <GL/glut.h>

static const unsigned int DISPLAY_MODE = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
static const int WINDOW_WIDTH = 640;  // pixels
static const int WINDOW_HEIGHT = 480; // pixels
static const int WINDOW_X = 100;      // screen pixels from the left
static const int WINDOW_Y = 100;      // screen pixels from the top
static const char WINDOW_TITLE[] = "OpenGL Demo - Kestravo Floor";

// The display lists, one per piece of geometry.
enum { LIST_STAR_BOX, LIST_SUN_CORE, LIST_SUN_HALO, LIST_EARTH, LIST_MOON, LIST_COUNT };
static GLuint firstList;

// Records what draw() sends to GL into one list, without drawing it.
template <typename Draw> static void compileList(int list, Draw draw) {
    glNewList(firstList + list, GL_COMPILE);
    draw();
    glEndList();
}

static void compileLists() {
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
    float next = angle + step;
    if (next > FULL_TURN) {
        next -= FULL_TURN;
    }
    return next;
}

// display() of src/scene/frame.cpp, with each mesh replaced by its list.
static void displayFromLists() {
    earthSpin = advanceAngle(earthSpin, EARTH_SPIN_STEP);
    moonOrbit = advanceAngle(moonOrbit, MOON_ORBIT_STEP);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    applyViewRotation(cameraHeading, cameraPitch);

    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_STARS]);
    callList(LIST_STAR_BOX);

    glDisable(GL_TEXTURE_2D);
    glColor4f(SUN_COLOUR[0], SUN_COLOUR[1], SUN_COLOUR[2], SUN_COLOUR[3]);
    glPushMatrix();
    glTranslatef(-SUN_DISTANCE, 0.0f, 0.0f);
    callList(LIST_SUN_CORE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    callList(LIST_SUN_HALO);
    glDisable(GL_BLEND);
    glPopMatrix();

    glColor4f(WHITE[0], WHITE[1], WHITE[2], WHITE[3]);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);

    applyViewTranslation(cameraPos.x, cameraPos.y, cameraPos.z);
    const GLfloat sunDirection[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, sunDirection);

    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_EARTH]);
    glRotatef(EARTH_TILT, 0.0f, 0.0f, 1.0f);
    glRotatef(earthSpin, 0.0f, 1.0f, 0.0f);
    callList(LIST_EARTH);
    glPopMatrix();

    glRotatef(moonOrbit, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, -MOON_DISTANCE);
    glRotatef(MOON_TILT, 1.0f, 0.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, textureIds[TEX_MOON]);
    callList(LIST_MOON);

    glutSwapBuffers();
}

int main(int argc, char **argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(DISPLAY_MODE);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutCreateWindow(WINDOW_TITLE);

    initScene();
    compileLists();

    glutDisplayFunc(displayFromLists);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}
