// The application shell: what the program shows the world (its window's title and the controls
// it prints), the allocator's set-up and the window's projection. The entry point itself lives
// in main.cpp. The tools and benchmarks read the title and the window's size and place from
// here too, so that they look for what the program really shows; the tests hold their own copy
// of all of it (tests/support/expected_program.h), so that a change here fails them.
#pragma once

inline constexpr char MAIN_WINDOW_TITLE[] = "OpenGL Demo - Kestravo";
// The window as it opens: the size of its drawing area and where its top-left corner goes.
inline constexpr int MAIN_WINDOW_WIDTH = 640;  // pixels
inline constexpr int MAIN_WINDOW_HEIGHT = 480; // pixels
inline constexpr int MAIN_WINDOW_X = 100;      // screen pixels from the left
inline constexpr int MAIN_WINDOW_Y = 100;      // screen pixels from the top

// Everything the program ever prints, before its window opens: the controls, in the ten pieces
// it prints them in, one printf each.
inline constexpr const char *CONTROLS_TEXTS[] = {
    "KESTRAVO DEMO\n\n",
    "Controls:\n\n",
    "Left mouse button - mouse movements change view\n",
    "Right mouse button - move forward\n",
    "W - move forward\n",
    "S - move backward\n",
    "A - turn left\n",
    "D - turn right\n",
    "Z - look down\n",
    "X - look up\n",
};

// Sets the C library's allocator up so that the GL driver's large vertex buffers, freed and
// asked for again every few frames, are reused from the heap rather than mapped afresh each
// time. Called first thing in main, before the driver allocates anything.
void keepDriverBuffersOnHeap();

// On the X11 desktop: gives the window just created its class and icon, and ends the program,
// with a message and status 1, if another program destroys the window (x11_window.cpp). Called
// once, right after the window is created; the Windows and browser builds have no such call.
void setUpX11Window();

// GLUT reshape callback: the viewport and the perspective projection for a drawing area of
// width by height pixels. Leaves the modelview matrix current, as the frame expects.
void reshape(int width, int height);
