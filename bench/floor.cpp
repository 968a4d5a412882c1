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
// src/scene/frame_constants.h. The frame itself is in floor_frame.cpp; a recorded test
// (tests/recorded/floor_test.cpp) checks that it still draws display()'s frame.
#include "app/app.h"
#include "camera/camera.h"
#include "floor.h"
#include "scene/scene.h"

#include <GL/glut.h>

static const unsigned int DISPLAY_MODE = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
static const char WINDOW_TITLE[] = "OpenGL Demo - Kestravo Floor";

int main(int argc, char **argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(DISPLAY_MODE);
    glutInitWindowSize(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    glutInitWindowPosition(MAIN_WINDOW_X, MAIN_WINDOW_Y);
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
