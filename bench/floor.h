// The floor benchmark's frame, apart from its entry point so that a recorded test can hold it
// against the program's: expanded list by list, its calls must be display()'s.
#pragma once

// Generates the star box and the four spheres once, with the program's own drawStarBox and
// drawSphere, into display lists. Needs a current GL context and the scene set up.
void compileLists();

// GLUT display callback: one animation step and one frame, with the state changes,
// transforms and camera of display() and each mesh replayed from its list.
void displayFromLists();
