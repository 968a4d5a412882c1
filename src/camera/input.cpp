// Keyboard and mouse handling: turns GLUT's input events into camera moves and turns, and
// keeps the scene redrawing from the idle callback. Nothing is scaled by time: every key
// event and every idle pass is one fixed step, so speeds follow the event and frame rates.
#include "camera/camera.h"

#include <GL/glut.h>

static const float MOVE_STEP = 0.5f; // world units per key press or idle pass
static const float TURN_STEP = 5.0f; // degrees per key press

int rightButtonDown;
int lastMouseX;
int lastMouseY;

void moveCamera(float step) {
    Vec3 travel = scaleVec3(viewDirection(cameraAngles), step);
    cameraPos = addVec3(cameraPos, travel);
}

void keyboard(unsigned char key, int, int) {
    if (key == 'w' || key == 'W') {
        moveCamera(+MOVE_STEP);
    } else if (key == 's' || key == 'S') {
        moveCamera(-MOVE_STEP);
    } else if (key == 'a' || key == 'A') {
        cameraHeading -= TURN_STEP;
    } else if (key == 'd' || key == 'D') {
        cameraHeading += TURN_STEP;
    } else if (key == 'z' || key == 'Z') {
        cameraPitch -= TURN_STEP;
    } else if (key == 'x' || key == 'X') {
        cameraPitch += TURN_STEP;
    }
}

void mouse(int button, int state, int x, int y) {
    if (button == GLUT_RIGHT_BUTTON) {
        if (state == GLUT_DOWN) {
            rightButtonDown = 1;
        } else if (state == GLUT_UP) {
            rightButtonDown = 0;
        }
    }
    // Every press and release is remembered, so a drag is measured from where it began and
    // the view does not jump.
    lastMouseX = x;
    lastMouseY = y;
}

void motion(int x, int y) {
    // One pixel is one degree. Window y grows downward, so dragging down tilts the view up.
    float dx = 0.0f;
    float dy = 0.0f;
    if (x != lastMouseX) {
        dx = static_cast<float>(x - lastMouseX);
        lastMouseX = x;
    }
    if (y != lastMouseY) {
        dy = static_cast<float>(y - lastMouseY);
        lastMouseY = y;
    }
    if (dx != 0.0f) {
        cameraHeading += dx;
    }
    if (dy != 0.0f) {
        cameraPitch += dy;
    }
}

void idle() {
    if (rightButtonDown != 0) {
        moveCamera(+MOVE_STEP);
    }
    glutPostRedisplay();
}
