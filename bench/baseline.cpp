// The baseline: kestravo's window with nothing in it. The same size, place, display mode and
// kind of title, the same idle callback that asks for the next frame at once, and a frame that
// only clears the colour and depth buffers and swaps. What it costs per frame is what every
// frame of the demo pays before drawing anything: the clear, the swap (with a software
// renderer, copying the picture to the X server) and the trip through GLUT's main loop.
#include <GL/glut.h>

static const unsigned int DISPLAY_MODE = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
static const int WINDOW_WIDTH = 640;  // pixels
static const int WINDOW_HEIGHT = 480; // pixels
static const int WINDOW_X = 100;      // screen pixels from the left
static const int WINDOW_Y = 100;      // screen pixels from the top
static const char WINDOW_TITLE[] = "OpenGL Demo - Kestravo Baseline";

static void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

static void reshape(int width, int height) {
    glViewport(0, 0, width, height);
}

static void idle() {
    glutPostRedisplay();
}

int main(int argc, char **argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(DISPLAY_MODE);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutCreateWindow(WINDOW_TITLE);

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}
