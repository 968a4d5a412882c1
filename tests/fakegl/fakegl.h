// A recording stand-in for the OpenGL, GLU and GLUT entry points that the program calls.
// Tests link it in place of the real libraries: every call is appended to a log with its
// arguments, so a test can check the exact sequence that a function issues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a draw from client-side arrays read for one vertex, from each array that was on; an
// array that was off leaves its part empty.
struct ArrayVertex {
    std::vector<float> normal;   // 3 values
    std::vector<float> texCoord; // 2 values
    std::vector<float> position; // 3 values
};
bool operator==(const ArrayVertex &one, const ArrayVertex &other);
std::string describe(const ArrayVertex &vertex);

struct GlCall {
    std::string name;         // the entry point, e.g. "glTranslatef"
    std::vector<double> args; // numeric arguments in order; arrays are spread out in place
    std::string text;         // a string argument (the window title)
    std::uintptr_t callback;  // a function-pointer argument (the GLUT callbacks), else 0
    std::vector<ArrayVertex> vertices = {}; // glDrawArrays: what it read, vertex by vertex
};

// The calls since the last reset, in order.
const std::vector<GlCall> &glCalls();
void resetGlCalls();

// When off, calls are not logged (for long runs whose log nobody reads). On by default.
void setGlRecording(bool on);

// The pixels of the most recent glTexImage2D call (width * height * 3 bytes).
const std::vector<unsigned char> &lastTexImage();

// The size of standard output's file at the moment glutInit and glutCreateWindow were
// called, or -1 when they were not: lets a test see what had been written by then.
long stdoutSizeAtGlutInit();
long stdoutSizeAtCreateWindow();

// Readable form of a call, e.g. "glTranslatef(-500, 0, 0)", for messages and comparisons.
std::string describe(const GlCall &call);
