// What the program shows the world, written out here once, in the tests' own words: the text
// it prints when it starts, to the byte, and its window's title, size and place as it opens.
// The tests compare the program with these, never with the program's own constants, so that a
// change to what the program shows fails them until it is made here too, on purpose. (The
// page's tests read them from here as well: tests/browser/expected_program.mjs.)
#pragma once

inline constexpr char EXPECTED_TITLE[] = "OpenGL Demo - Kestravo";
inline constexpr int EXPECTED_WINDOW_WIDTH = 640;  // pixels of drawing area
inline constexpr int EXPECTED_WINDOW_HEIGHT = 480; // pixels
inline constexpr int EXPECTED_WINDOW_X = 100;      // screen pixels from the left
inline constexpr int EXPECTED_WINDOW_Y = 100;      // screen pixels from the top

// Everything printed on standard output, one line of text to one line here.
inline constexpr char EXPECTED_CONTROLS_TEXT[] = "KESTRAVO DEMO\n"
                                                 "\n"
                                                 "Controls:\n"
                                                 "\n"
                                                 "Left mouse button - mouse movements change view\n"
                                                 "Right mouse button - move forward\n"
                                                 "W - move forward\n"
                                                 "S - move backward\n"
                                                 "A - turn left\n"
                                                 "D - turn right\n"
                                                 "Z - look down\n"
                                                 "X - look up\n";
