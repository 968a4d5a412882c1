// The scene's set-up and teardown (src/scene/setup.cpp) through the recording stand-in: the
// camera placed, the three images loaded in order and the state that holds for the run.
#include "camera/camera.h"
#include "scene/scene.h"

#include "helpers.h"
#include "recording.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

// The camera is set to values initScene must overwrite, and the three images are written with a
// solid colour for it to load.
TEST(SceneSetup, PlacesTheCameraLoadsStarsEarthMoonAndSetsTheFixedState) {
    ScratchDir dir;
    for (const char *name : {"stars.bmp", "earth.bmp", "moon.bmp"}) {
        writeFile(dir.file(name), solidBitmap(Rgb{1, 2, 3}));
    }
    // The images are found through this working directory while the test runs.
    WorkingDirectory inside(dir.path);
    cameraPos = Vec3{1, 2, 3};
    cameraAngles = Vec3{4, 5, 6};

    std::vector<std::string> calls = callsOf(initScene);
    auto upload = [](int name) {
        return std::vector<std::string>{"glBindTexture(3553, " + std::to_string(name) + ")",
                                        "glTexParameteri(3553, 10242, 10497)",
                                        "glTexParameteri(3553, 10243, 10497)",
                                        "glTexParameteri(3553, 10240, 9729)",
                                        "glTexParameteri(3553, 10241, 9729)",
                                        "glTexImage2D(3553, 0, 6407, 256, 256, 0, 6407, 5121)"};
    };
    // One glGenTextures for three slots, then an identical upload for each name in slot order.
    std::vector<std::string> expected = {"glGenTextures(3)"};
    for (int name : {1, 2, 3}) { // the stand-in hands out 1, 2, 3 in slot order
        std::vector<std::string> more = upload(name);
        expected.insert(expected.end(), more.begin(), more.end());
    }
    std::vector<std::string> fixedState = {
        "glMaterialfv(1028, 5634, 0.80000001192092896, 0.80000001192092896, "
        "0.80000001192092896, 1)",
        "glLightModelfv(2899, 0.10000000149011612, 0.10000000149011612, 0.10000000149011612, 1)",
        "glLightfv(16384, 4608, 0.10000000149011612, 0.10000000149011612, "
        "0.10000000149011612, 1)",
        "glEnable(16384)", // light 0
        "glEnable(2896)",  // lighting
        "glEnable(2884)",  // face culling
        "glCullFace(1029)",
        "glEnable(2929)", // depth test
        "glEnable(3553)", // 2-D texturing
        "glTexEnvf(8960, 8704, 8448)",
    };
    expected.insert(expected.end(), fixedState.begin(), fixedState.end());
    EXPECT_EQ(calls, expected);

    // Each slot holds the name generated for it, in order: stars 1, earth 2, moon 3.
    EXPECT_EQ(textureIds[TEX_STARS], 1u);
    EXPECT_EQ(textureIds[TEX_EARTH], 2u);
    EXPECT_EQ(textureIds[TEX_MOON], 3u);
    // The camera must end up at (−250, 0, −250) with heading 45, pitch 0 and roll 0, replacing the
    // values set above.
    EXPECT_EQ(cameraPos.x, -250.0f);
    EXPECT_EQ(cameraPos.y, 0.0f);
    EXPECT_EQ(cameraPos.z, -250.0f);
    EXPECT_EQ(cameraPitch, 0.0f);
    EXPECT_EQ(cameraHeading, 45.0f);
    EXPECT_EQ(cameraRoll, 0.0f);

    // deleteTextures frees all three names in one call, in slot order.
    EXPECT_EQ(callsOf(deleteTextures), (std::vector<std::string>{"glDeleteTextures(3, 1, 2, 3)"}));
}
