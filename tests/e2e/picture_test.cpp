// What the window shows with nobody at the controls: the Earth straight ahead, lit from the
// sun's side, the Moon nearby, the sun's glow where the light comes from, a plain white sky when
// the images are missing, and a picture that keeps moving by itself. The scene is drawn with
// the test textures, whose flat colours tell each body apart from the black sky.
#include "e2e_support.h"

#include <cmath>

namespace {

// From the eye at (-250, 0, 250) to the Earth at the origin.
const double START_DISTANCE = 353.55;

bool isWhite(Rgb pixel) {
    return pixel.r == 255 && pixel.g == 255 && pixel.b == 255;
}

bool isBlackPixel(Rgb pixel) {
    return pixel.r == 0 && pixel.g == 0 && pixel.b == 0;
}

std::vector<Rgb> corners(const Image &image) {
    return {pixelAt(image, 0, 0), pixelAt(image, image.width - 1, 0),
            pixelAt(image, 0, image.height - 1), pixelAt(image, image.width - 1, image.height - 1)};
}

// The mean brightness of the Earth's pixels on one side of the disc's centre.
double meanEarthBrightness(const Image &image, const Blob &earth, bool leftSide) {
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Rgb pixel = pixelAt(image, x, y);
            if (isEarthColour(pixel) && (x < earth.x) == leftSide) {
                sum += pixel.g + pixel.b;
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : 0.0;
}

using Picture = SceneTest;

TEST_F(Picture, StartsFacingTheEarthWithTheMoonBeside) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
    Image image = picture();

    Blob earth = largestBlob(image, isEarthColour);
    EXPECT_NEAR(earth.x, CENTRE_X, 3.0);
    EXPECT_NEAR(earth.y, CENTRE_Y, 3.0);
    EXPECT_NEAR(distanceToEarth(earth), START_DISTANCE, 15.0);

    // The Moon is in view and red, as its image is: the files' blue-green-red bytes were read
    // in their order, or it would be blue.
    Blob moon = largestBlob(image, isMoonColour);
    EXPECT_GT(moon.area, 5);
    EXPECT_GT(std::hypot(moon.x - earth.x, moon.y - earth.y), 50.0) << "the Moon is not apart";

    for (Rgb corner : corners(image)) {
        EXPECT_TRUE(isBlackPixel(corner)) << "the star image is black";
    }
}

TEST_F(Picture, TheEarthIsLitFromTheLeftWhereTheSunLies) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
    Image image = picture();
    Blob earth = largestBlob(image, isEarthColour);
    ASSERT_GT(earth.area, 100);

    // The sun lies toward world -x, behind the eye and to its left: the left of the disc is in
    // full light and its right edge in the night.
    double left = meanEarthBrightness(image, earth, true);
    double right = meanEarthBrightness(image, earth, false);
    EXPECT_GT(left, right + 30.0) << "left " << left << ", right " << right;
}

TEST_F(Picture, FacingWorldMinusXShowsTheSunAndItsGlow) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
    // 27 turns of 5 degrees to the left take the view from the Earth to world -x.
    ASSERT_TRUE(typeText(display, std::string(27, 'a')));

    // Nothing moves that way, so no change of picture tells when the frame has come: wait for
    // the light at the centre instead.
    int cx = EXPECTED_WINDOW_WIDTH / 2, cy = EXPECTED_WINDOW_HEIGHT / 2;
    Image image;
    waitUntilPicture([&](const Image &p) { return pixelAt(p, cx, cy).g >= 240; }, &image);

    // 500 units away, the core (radius 5) covers about 6 pixels around the centre and the halo
    // (radius 10) about 12. The core is pale yellow with the halo's glow added over it, which
    // brings it to white; around it, the glow alone adds 0.3 of the sun's colour to the black.
    Rgb core = pixelAt(image, cx, cy);
    Rgb halo = pixelAt(image, cx + 9, cy);
    Rgb sky = pixelAt(image, cx + 20, cy);
    EXPECT_GE(core.r, 240);
    EXPECT_GE(core.g, 240);
    EXPECT_GE(core.b, 220);
    EXPECT_NEAR(halo.r, 77, 6);
    EXPECT_NEAR(halo.g, 77, 6);
    EXPECT_NEAR(halo.b, 69, 6);
    EXPECT_LT(halo.b, halo.r) << "the glow is yellowish";
    EXPECT_TRUE(isBlackPixel(sky));
    EXPECT_LT(largestBlob(image, isEarthColour).area, 1) << "the Earth is behind the eye";
}

TEST_F(Picture, WithoutImagesTheSkyIsWhiteAndTheBodiesPlain) {
    ASSERT_NO_FATAL_FAILURE(start(scratchDir()));
    Image image = picture();

    for (Rgb corner : corners(image)) {
        EXPECT_TRUE(isWhite(corner));
    }
    // The untextured, lit Earth is grey, never quite white, and still straight ahead.
    Blob earth = largestBlob(image, [](Rgb pixel) { return !isWhite(pixel); });
    EXPECT_NEAR(earth.x, CENTRE_X, 3.0);
    EXPECT_NEAR(earth.y, CENTRE_Y, 3.0);
    EXPECT_NEAR(distanceToEarth(earth), START_DISTANCE, 15.0);
    Rgb middle = pixelAt(image, static_cast<int>(earth.x), static_cast<int>(earth.y));
    EXPECT_EQ(middle.r, middle.g);
    EXPECT_EQ(middle.g, middle.b);
}

// --- Animation ----------------------------------------------------------------------------

enum class Images { Test, None, Shipped };

struct SceneCase {
    const char *name;
    Images images;
};

// Names the case in messages, instead of dumping its bytes.
void PrintTo(const SceneCase &tested, std::ostream *out) {
    *out << tested.name;
}

class Animation : public SceneTest, public testing::WithParamInterface<SceneCase> {};

TEST_P(Animation, PictureKeepsChangingWithoutInput) {
    switch (GetParam().images) {
    case Images::Test:
        ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
        break;
    case Images::None:
        ASSERT_NO_FATAL_FAILURE(start(scratchDir()));
        break;
    case Images::Shipped:
        if (!dataImagesPresent()) {
            GTEST_SKIP() << "the images are not in " << KESTRAVO_DATA_DIR;
        }
        ASSERT_NO_FATAL_FAILURE(start(KESTRAVO_DATA_DIR));
        break;
    }

    Image first = picture();
    const int changes = 20;
    ASSERT_EQ(waitForPictureChanges(display, window, changes, WAIT_TIMEOUT), changes)
        << "the picture stopped changing";
    Image last = picture();

    // More than a flicker between two pictures: the scene has moved on.
    EXPECT_GE(countDifferentPixels(first, last, 0), 20);
}

INSTANTIATE_TEST_SUITE_P(Images, Animation,
                         testing::Values(SceneCase{"TestTextures", Images::Test},
                                         SceneCase{"NoImages", Images::None},
                                         SceneCase{"ShippedImages", Images::Shipped}),
                         [](const testing::TestParamInfo<SceneCase> &tested) {
                             return tested.param.name;
                         });

// The mean turn, as a fraction of a full turn, between the Earth's colours in two pictures,
// over the pixels that are Earth in both. Going round past 1 counts as coming back to 0.
double meanEarthTurn(const Image &before, const Image &after) {
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            Rgb a = pixelAt(before, x, y), b = pixelAt(after, x, y);
            if (isEarthColour(a) && isEarthColour(b)) {
                double turn = std::fabs(earthTurn(a) - earthTurn(b));
                sum += std::min(turn, 1.0 - turn);
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : 0.0;
}

TEST_F(Animation, EarthSpinsInPlaceAndTheMoonMovesOn) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
    // Each frame turns the Earth by a degree. The program is held still while each picture is
    // taken, so the frames between the two are known: a few of them, far from a whole turn.
    const long spinFrames = 5;
    pause();
    const long firstFrame = framesSwapped();
    Image first = picture();
    resume();
    Blob earthBefore = largestBlob(first, isEarthColour);
    Blob moonBefore = largestBlob(first, isMoonColour);
    ASSERT_GT(moonBefore.area, 5) << "the Moon is not in view";

    ASSERT_TRUE(waitForFramesSwapped(firstFrame + spinFrames));
    pause();
    const long turned = framesSwapped() - firstFrame;
    Image spun = picture();
    resume();
    ASSERT_LT(turned, 90) << "too many frames to tell the turn from none";
    Blob earthAfter = largestBlob(spun, isEarthColour);
    EXPECT_GT(meanEarthTurn(first, spun), 0.005) << "the Earth's surface did not turn";
    EXPECT_NEAR(earthAfter.x, earthBefore.x, 1.0);
    EXPECT_NEAR(earthAfter.y, earthBefore.y, 1.0);
    EXPECT_NEAR(static_cast<double>(earthAfter.area), static_cast<double>(earthBefore.area),
                earthBefore.area * 0.05);

    // The Moon goes round far more slowly: thirty frames take it a good three pixels on.
    const long moonFrames = 30;
    ASSERT_TRUE(waitForMoreFrames(moonFrames)) << "kestravo " << state();
    Blob moonAfter = largestBlob(picture(), isMoonColour);
    ASSERT_GT(moonAfter.area, 5) << "the Moon left the view";
    EXPECT_GT(std::hypot(moonAfter.x - moonBefore.x, moonAfter.y - moonBefore.y), 2.0);
}

} // namespace
