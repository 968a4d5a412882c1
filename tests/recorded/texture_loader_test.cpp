// The bitmap loader's GL calls (src/scene/bitmap.cpp) through the recording stand-in: the
// upload of a read image, and no call at all for a missing file.
#include "scene/scene.h"

#include "helpers.h"
#include "recording.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

TEST(TextureLoader, UploadsTheImageWithRepeatAndLinearFiltering) {
    ScratchDir dir;
    writeFile(dir.file("image.bmp"), solidBitmap(Rgb{200, 100, 50}));
    textureIds[TEX_EARTH] = 42;
    std::vector<std::string> calls =
        callsOf([&] { loadBitmapTexture(dir.file("image.bmp").c_str(), TEX_EARTH); });
    const std::vector<std::string> expected = {
        "glBindTexture(3553, 42)",
        "glTexParameteri(3553, 10242, 10497)", // wrap s: repeat
        "glTexParameteri(3553, 10243, 10497)", // wrap t: repeat
        "glTexParameteri(3553, 10240, 9729)",  // magnification: linear
        "glTexParameteri(3553, 10241, 9729)",  // minification: linear
        "glTexImage2D(3553, 0, 6407, 256, 256, 0, 6407, 5121)",
    };
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(lastTexImage().size(), 196608u);
    EXPECT_EQ(lastTexImage()[0], 200);
    EXPECT_EQ(lastTexImage()[1], 100);
    EXPECT_EQ(lastTexImage()[196607], 50);
}

TEST(TextureLoader, AMissingFileMakesNoCall) {
    ScratchDir dir;
    EXPECT_TRUE(
        callsOf([&] { loadBitmapTexture(dir.file("absent.bmp").c_str(), TEX_MOON); }).empty());
}
