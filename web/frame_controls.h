// The frame's controls: the page's switches that take the running frame apart (frame_controls.js
// shows them under the canvas). Each one changes how a call of the program's acts, or makes a
// call that its start-up made with another value, so that a learner sees what that call does
// in the frame: the frame drawn only up to one of its stages, texturing left on for the sun's
// core, the halo drawn without blending, and so on. They act in the call layer, as the batcher
// hands the program's calls on to GL; the program itself never learns of them.
//
// With every control at its default the call layer makes exactly the calls it makes without
// them. A control changed acts from the next glClear, the start of the next frame; a start-up
// state that one of them changed is set back there, once, when it is changed back.
#pragma once

#include <GL/gl.h>

// The controls, by the number the page gives them (frame_controls.js lists them in this order).
enum FrameControl {
    // How far the frame is drawn: stage 1 is the cleared buffer, each stage after it adds one
    // body (the star box, the sun's core, its halo, the Earth, the Moon), and stage 6 is the
    // finished frame, the default.
    FRAME_STAGE,
    SUN_CORE_TEXTURED,       // the frame's glDisable(GL_TEXTURE_2D) left out
    HALO_NOT_BLENDED,        // the frame's glEnable(GL_BLEND) left out
    TEXTURE_REPLACES_COLOUR, // GL_REPLACE for the start-up's GL_MODULATE
    FRONT_FACES_CULLED,      // GL_FRONT for the start-up's glCullFace(GL_BACK)
    DEPTH_TEST_OFF,          // the start-up's glEnable(GL_DEPTH_TEST) undone
    LIGHTING_OFF,            // the frame's glEnable(GL_LIGHTING) left out
    STAR_BOX_FOLLOWS_EYE,    // the star box drawn under the whole view, not its rotation alone
    FRAME_CONTROL_COUNT
};

constexpr int FIRST_STAGE = 1;    // the cleared buffer
constexpr int FINISHED_STAGE = 6; // the whole frame: the Moon's stage

// Sets a control, for the page: a stage from FIRST_STAGE to FINISHED_STAGE, or 1 (on) or 0
// (off) for a switch. Returns 1 if it took the value, 0 for an unknown control or a value out
// of its range, which changes nothing.
extern "C" int setFrameControl(int control, int value);

// --- What the batcher tells the controls --------------------------------------------------

// Before a call that is part of a primitive (glBegin, glNormal3f, glTexCoord2f, glVertex3f,
// glEnd). Returns false when the call is to be left out: its body lies beyond the stage shown.
bool frameControlsTakeGeometry();
// Before any other call, once what the batcher held back is drawn.
void frameControlsBetweenBodies();
// Before the frame's glClear: the start-up state that the controls change is set as they say.
void frameControlsStartFrame();
// Whether glEnable (enable true) or glDisable of cap is to be made as the program made it.
bool frameControlsLetCapability(bool enable, GLenum cap);
