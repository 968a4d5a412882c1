// Entry point of the real-GL tests: one GLUT window gives every test a current OpenGL context
// (Mesa's llvmpipe under Xvfb on a headless machine). Without an X display the tests skip.
#include "gl_context.h"

#include <GL/glut.h>
#include <cstdlib>
#include <gtest/gtest.h>

bool glContextReady = false;

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    bool listingOnly = GTEST_FLAG_GET(list_tests);
    if (!listingOnly && std::getenv("DISPLAY") != nullptr) {
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(640, 480);
        // Out of the way of the program's own window at (100, 100), which the end-to-end
        // tests read back from the screen while these run beside them.
        glutInitWindowPosition(1300, 1000);
        glutCreateWindow("kestravo gl tests");
        glContextReady = true;
    }
    return RUN_ALL_TESTS();
}
