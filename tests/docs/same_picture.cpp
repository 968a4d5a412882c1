// A picture held against its committed copy: see same_picture.h.
#include "same_picture.h"

void expectSamePicture(const std::string &expectedPath, const Image &actual,
                       const std::string &what, long differentPixels) {
    std::string error;
    Image expected = readPng(expectedPath, &error);
    // An empty buffer means the committed PNG could not be read, so this returns early with
    // readPng's error.
    ASSERT_FALSE(expected.rgb.empty()) << error;
    // Sizes are checked first, so pixels are only counted between pictures of equal width and
    // height.
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    EXPECT_LE(countDifferentPixels(expected, actual, CHANNEL_TOLERANCE), differentPixels)
        << what << " differs from " << expectedPath;
}
