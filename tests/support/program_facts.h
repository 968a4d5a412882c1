// What the program shows the outside world, as every kind of test expects to find it.
#pragma once

inline constexpr char KESTRAVO_WINDOW_TITLE[] = "OpenGL Demo - Kestravo";

// Everything the program ever prints, in one piece.
inline constexpr char KESTRAVO_CONTROLS_TEXT[] = "KESTRAVO DEMO\n"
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
