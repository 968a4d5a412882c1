// Kestravo: a small fixed-function OpenGL demo. A textured Earth spins on its tilted axis, the
// Moon circles it, a glowing sun lights them both, and stars surround the eye. The user flies
// a free camera through the scene:
//
//   W / S               move forward / backward along the view
//   A / D               turn left / right
//   Z / X               look down / up
//   drag, any button    turn the view (right drag turns right, down drag looks up)
//   right button held   move forward
//
// The program reads stars.bmp, earth.bmp and moon.bmp from the current directory at start and
// runs until its window is closed.
#include "app/app.h"
#include "camera/camera.h"
#include "scene/scene.h"

#include <GL/glut.h>
#include <cstdio>

static const unsigned int DISPLAY_MODE = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;

int main(int argc, char **argv) {
    // Before anything allocates: without it, the frames stutter every eight or nine (see
    // heap.cpp).
    keepDriverBuffersOnHeap();

    for (const char *text : CONTROLS_TEXTS) {
        std::printf("%s", text);
    }
    // The program usually ends inside the toolkit, by a window close or a signal, where a
    // buffered pipe or file would lose the text: hand it over before anything else happens.
    std::fflush(stdout);

    // GLUT takes out the options it knows; the program has none of its own.
    glutInit(&argc, argv);
    glutInitDisplayMode(DISPLAY_MODE);
    glutInitWindowSize(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    glutInitWindowPosition(MAIN_WINDOW_X, MAIN_WINDOW_Y);
    glutCreateWindow(MAIN_WINDOW_TITLE);
#if defined(KESTRAVO_X11_WINDOW)
    // What GLUT does not tell the X11 desktop: the window's class and icon, and the program's
    // end when the window is destroyed from outside.
    setUpX11Window();
#endif

    // The window's GL context is current now, and the scene must be ready before the first
    // reshape and display arrive.
    initScene();

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutIdleFunc(idle);

    // With GLUT's default behaviour this never returns: closing the window ends the process.
    glutMainLoop();

    deleteTextures();
    return 0;
}
