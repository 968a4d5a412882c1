// The application shell: the allocator's set-up and the window's projection. The entry point
// itself lives in main.cpp.
#pragma once

// Sets the C library's allocator up so that the GL driver's large vertex buffers, freed and
// asked for again every few frames, are reused from the heap rather than mapped afresh each
// time. Called first thing in main, before the driver allocates anything.
void keepDriverBuffersOnHeap();

// GLUT reshape callback: the viewport and the perspective projection for a drawing area of
// width by height pixels. Leaves the modelview matrix current, as the frame expects.
void reshape(int width, int height);
