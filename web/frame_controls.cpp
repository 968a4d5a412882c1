// The frame's controls (see frame_controls.h), as the batcher consults them. Like the batcher,
// this file makes the real GL calls: it is compiled without web/browser_gl.h.
#include "frame_controls.h"

#include "camera/camera.h"
#include "rephrased_gl.h"

// The page calls setFrameControl from its script: it must be kept, and exported, however
// little the program's own code uses it. The batcher's native tests call it directly.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define PAGE_CALLS_IT EMSCRIPTEN_KEEPALIVE
#else
#define PAGE_CALLS_IT
#endif

namespace {

constexpr int STAR_BOX = 1; // the frame's first body

// The controls' values, by FrameControl: all at their defaults until the page sets them.
int controls[FRAME_CONTROL_COUNT] = {/* FRAME_STAGE */ FINISHED_STAGE};

// The start-up state that controls change, as GL holds it now: as the program's start-up set
// it, until a control sets it otherwise.
GLenum textureMode = GL_MODULATE;
GLenum culledFaces = GL_BACK;
bool depthTest = true;

int body;          // the bodies begun since the frame's glClear, the one drawn included
bool inBody;       // the last call was part of a primitive
bool starBoxMoved; // the star box's own translation is on the matrix, to come off after it

} // namespace

extern "C" PAGE_CALLS_IT int setFrameControl(int control, int value) {
    if (control < 0 || control >= FRAME_CONTROL_COUNT) {
        return 0;
    }
    int lowest = control == FRAME_STAGE ? FIRST_STAGE : 0;
    int highest = control == FRAME_STAGE ? FINISHED_STAGE : 1;
    if (value < lowest || value > highest) {
        return 0;
    }
    controls[control] = value;
    return 1;
}

bool frameControlsTakeGeometry() {
    if (!inBody) {
        inBody = true;
        ++body;
        if (body == STAR_BOX && controls[STAR_BOX_FOLLOWS_EYE] &&
            controls[FRAME_STAGE] > STAR_BOX) {
            // The rest of the view, as applyViewTranslation puts it on for the Earth: the box is
            // then a box at the world's centre, which the eye can fly out of. Its call is made
            // here rather than through applyViewTranslation, whose calls would come back
            // through the call layer into the middle of the body being taken.
            glPushMatrix();
            glTranslatef(-cameraPos.x, -cameraPos.y, cameraPos.z);
            starBoxMoved = true;
        }
    }
    // Stage N shows the cleared buffer and the first N - 1 bodies; the finished frame, all.
    return controls[FRAME_STAGE] == FINISHED_STAGE || body < controls[FRAME_STAGE];
}

void frameControlsBetweenBodies() {
    inBody = false;
    if (starBoxMoved) {
        glPopMatrix();
        starBoxMoved = false;
    }
}

void frameControlsStartFrame() {
    body = 0;
    GLenum mode = controls[TEXTURE_REPLACES_COLOUR] ? GL_REPLACE : GL_MODULATE;
    if (mode != textureMode) {
        browserTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
        textureMode = mode;
    }
    GLenum faces = controls[FRONT_FACES_CULLED] ? GL_FRONT : GL_BACK;
    if (faces != culledFaces) {
        glCullFace(faces);
        culledFaces = faces;
    }
    bool depth = !controls[DEPTH_TEST_OFF];
    if (depth != depthTest) {
        if (depth) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        depthTest = depth;
    }
}

bool frameControlsLetCapability(bool enable, GLenum cap) {
    if (enable && cap == GL_BLEND) {
        return !controls[HALO_NOT_BLENDED];
    }
    if (enable && cap == GL_LIGHTING) {
        return !controls[LIGHTING_OFF];
    }
    if (!enable && cap == GL_TEXTURE_2D) {
        return !controls[SUN_CORE_TEXTURED];
    }
    return true;
}
