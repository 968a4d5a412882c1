// The camera's state and the view transform built from it. The frame applies the view in two
// halves: the rotation first, so that the star box and the sun can be drawn centred on the
// eye, then the translation, after which everything is in world coordinates.
#include "camera/camera.h"

#include <GL/gl.h>

// Starting place: 250 units back along -x and +z from the Earth, turned 45 degrees right, so
// the view looks straight at the world origin from 353.55 units away.
static const Vec3 CAMERA_START_POS = {-250.0f, 0.0f, -250.0f}; // position frame, world units
static const float CAMERA_START_PITCH = 0.0f;                  // degrees
static const float CAMERA_START_HEADING = 45.0f;               // degrees
static const float CAMERA_START_ROLL = 0.0f;                   // degrees

Vec3 cameraPos;
Vec3 cameraAngles;
float &cameraPitch = cameraAngles.x;
float &cameraHeading = cameraAngles.y;
float &cameraRoll = cameraAngles.z;

void resetCamera() {
    cameraPos = CAMERA_START_POS;
    cameraPitch = CAMERA_START_PITCH;
    cameraHeading = CAMERA_START_HEADING;
    cameraRoll = CAMERA_START_ROLL;
}

void applyViewRotation(float heading, float pitch) {
    // The heading turns the world about its vertical axis and the pitch then tilts the result
    // about the eye's horizontal axis; the rotation given last acts on the vertices first, so
    // the pitch is given first.
    glRotatef(-pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(heading, 0.0f, 1.0f, 0.0f);
}

void applyViewTranslation(float x, float y, float z) {
    // z is passed through as it stands: the camera's position frame has its z axis mirrored
    // against the world's, which is why the eye sits at world (x, y, -z).
    glTranslatef(-x, -y, z);
}
