// The baseline: kestravo's window with nothing in it. The same size, place, display mode and
// kind of title, the same idle callback that asks for the next frame at once, and a frame that
// only clears the colour and depth buffers and swaps. What it costs per frame is what every
// frame of the demo pays before drawing anything: the clear, the swap (with a software
// renderer, copying the picture to the X server) and the trip through GLUT's main loop. Only
// the window's size and place come from the program (app/app.h).
#include "app/app.h"

#include <GL/glut.h>

static const unsigned int DISPLAY_MODE = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
static const char WINDOW_TITLE[] = "OpenGL Demo - Kestravo Baseline";

static void displayNothing() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

static void viewportOnly(int width, int height) {
    glViewport(0, 0, width, height);
}

static void redrawAtOnce() {
    glutPostRedisplay();
}

int main(int argc, char **argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(DISPLAY_MODE);
    glutInitWindowSize(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    glutInitWindowPosition(MAIN_WINDOW_X, MAIN_WINDOW_Y);
    glutCreateWindow(WINDOW_TITLE);

    glutDisplayFunc(displayNothing);
    glutReshapeFunc(viewportOnly);
    glutIdleFunc(redrawAtOnce);
    glutMainLoop();
    return 0;
}
