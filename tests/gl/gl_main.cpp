// Entry point of the real-GL tests: one GLUT window gives every test a current OpenGL context
// (Mesa's llvmpipe), on a private X display of the test process's own.
#include "app/app.h"
#include "gl_context.h"
#include "kestravo_test.h"

#include <GL/glut.h>
#include <cstdio>
#include <gtest/gtest.h>

bool glContextReady = false;

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests, as CTest does to find them, needs no display.
    bool listingOnly = GTEST_FLAG_GET(list_tests);
    if (!listingOnly) {
        std::string error;
        if (!usePrivateDisplay(&error)) {
            std::fprintf(stderr, "gl_tests: %s\n", error.c_str());
            return 1;
        }
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(EXPECTED_WINDOW_WIDTH, EXPECTED_WINDOW_HEIGHT);
        glutCreateWindow("kestravo gl tests");
        glContextReady = true;
    }
    return RUN_ALL_TESTS();
}
