// The projection, set anew whenever the window changes size. This is the only code that
// selects a matrix mode; it leaves the modelview matrix current for the frame to draw into.
#include "app/app.h"

#include <GL/glu.h>

static const double FIELD_OF_VIEW = 45.0; // vertical, degrees
static const double NEAR_PLANE = 2.0;     // world units from the eye
static const double FAR_PLANE = 5000.0;   // world units: beyond the star box's far corners

void reshape(int width, int height) {
    glViewport(0, 0, width, height);

    // The aspect is a floating-point quotient, so the horizontal field follows the window's
    // shape and nothing is stretched. A minimised window can report a height of 0: it is then
    // taken as one pixel, which keeps the projection finite until the next real size arrives.
    int safeHeight = height > 0 ? height : 1;
    double aspect = static_cast<double>(width) / static_cast<double>(safeHeight);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, aspect, NEAR_PLANE, FAR_PLANE);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
