// The free-flying camera: its position and angles, the two halves of the view transform,
// the orientation math that turns the angles into a direction of travel, and the keyboard
// and mouse handlers that fly it.
#pragma once

#include "common/vecmath.h"

// --- Camera state -------------------------------------------------------------------------

// Where the camera is. The view translation passes z through un-negated, so the eye stands at
// world (cameraPos.x, cameraPos.y, -cameraPos.z); directions from viewDirection live in this
// same frame, so adding one to cameraPos moves the eye straight along its line of sight.
extern Vec3 cameraPos;

// The three camera angles in degrees, kept together (x = pitch, y = heading, z = roll) so that
// viewDirection can take them whole. They are never wrapped or clamped.
extern Vec3 cameraAngles;
extern float &cameraPitch;   // positive looks up
extern float &cameraHeading; // positive turns right
extern float &cameraRoll;    // no input changes it

// Gives the camera its starting place: at (-250, 0, 250) in the world, looking at the origin.
void resetCamera();

// The rotation half of the view: multiplies Rx(-pitch) * Ry(heading) onto the current matrix.
void applyViewRotation(float heading, float pitch);
// The translation half of the view: multiplies a translation by (-x, -y, z) onto the current
// matrix.
void applyViewTranslation(float x, float y, float z);

// --- Orientation math ---------------------------------------------------------------------

// Nine floats, read as three rows of three (row 0 is entries 0, 1, 2).
struct Mat3 {
    float m[9];
};

Vec3 addVec3(Vec3 a, Vec3 b);
Vec3 scaleVec3(Vec3 v, float s);
// The yaw-pitch-roll direction-cosine matrix of the camera angles (x = pitch, y = heading,
// z = roll); the pitch enters negated.
Mat3 rotationFromAngles(Vec3 angles);
// Maps v through m, each row read as (second, third, first) entry: the image of one axis.
Vec3 transformVec3(Vec3 v, Mat3 m);
// The unit direction of travel for the camera angles, in the camera's position frame.
Vec3 viewDirection(Vec3 angles);

// --- Input --------------------------------------------------------------------------------

extern int rightButtonDown; // 1 while the right mouse button is held
extern int lastMouseX;      // window position of the last mouse event, pixels
extern int lastMouseY;

// Moves the camera along its view direction by step world units.
void moveCamera(float step);

// GLUT callbacks.
void keyboard(unsigned char key, int x, int y);
void mouse(int button, int state, int x, int y);
void motion(int x, int y);
// The idle callback belongs with the input: it flies the camera while the right button is
// held, and asks for the next frame on every pass.
void idle();
