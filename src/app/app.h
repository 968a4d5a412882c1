// The application shell: the window's projection. The entry point itself lives in main.cpp.
#pragma once

// GLUT reshape callback: the viewport and the perspective projection for a drawing area of
// width by height pixels. Leaves the modelview matrix current, as the frame expects.
void reshape(int width, int height);
