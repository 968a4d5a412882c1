// kestravo meeting image files that are not the one shape it reads, run as the real program on
// a private X display. Each case starts it in a fresh directory where one, two or all three of
// stars.bmp, earth.bmp and moon.bmp are bad, the others good. Whatever the files hold, the
// window opens, the scene is drawn and answers the keys, nothing but the controls is printed,
// and the program keeps running until its window is closed, then ends cleanly.
#include "kestravo_test.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The good images: one flat colour each, so that the picture can be read without knowing what
// the bad files turn into.
constexpr Rgb STARS = {40, 0, 110};
constexpr Rgb EARTH = {0, 160, 0};
constexpr Rgb MOON = {200, 0, 0};

// What the bad files hold.
enum class Bad {
    FirstBytes,  // the first `length` bytes of a good bitmap
    Png,         // a real PNG file
    ThirtyTwo,   // a 256 by 256 bitmap of 32 bits per pixel
    Palette,     // a 256 by 256 bitmap of 8-bit palette indices
    TopDown,     // a 256 by 256, 24-bit bitmap with its rows stored top-down
    Huge,        // a 4096 by 4096, 24-bit bitmap (48 MiB)
    Folder,      // a directory of that name
    LinkDevZero, // a symbolic link to /dev/zero
};

struct Case {
    const char *name;
    Bad bad;
    long length; // for FirstBytes
    bool stars;  // which of the three names hold the bad file
    bool earth;
    bool moon;
};

const Case CASES[] = {
    {"Empty", Bad::FirstBytes, 0, true, true, true},
    {"OneByte", Bad::FirstBytes, 1, true, true, true},
    {"HeadersLessOneByte", Bad::FirstBytes, 53, true, true, true},
    {"HeadersOnly", Bad::FirstBytes, 54, true, true, true},
    {"HeadersAndOneByte", Bad::FirstBytes, 55, true, true, true},
    {"PngRenamed", Bad::Png, 0, false, true, true},
    {"ThirtyTwoBitsPerPixel", Bad::ThirtyTwo, 0, true, true, true},
    {"EightBitPalette", Bad::Palette, 0, false, true, true},
    {"RowsTopDown", Bad::TopDown, 0, true, true, true},
    {"FourThousandPixelsSquare", Bad::Huge, 0, false, true, false},
    {"FolderForEarth", Bad::Folder, 0, false, true, false},
    {"LinksToDevZero", Bad::LinkDevZero, 0, true, false, true},
};

// The case's name stands for it in test names and messages.
void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

// A picture for the bitmaps, blue-green with red growing across. Its green stays below half,
// so no part of it looks like the sun.
Rgb gradient(int column, int row) {
    return Rgb{static_cast<unsigned char>(column & 255), static_cast<unsigned char>(row / 2 & 127),
               77};
}

void writeBadFile(const std::string &path, const Case &c) {
    switch (c.bad) {
    case Bad::FirstBytes:
        writeFile(path, bitmapFile(256, 256, 24, gradient));
        ASSERT_EQ(truncate(path.c_str(), c.length), 0);
        break;
    case Bad::Png: {
        Image picture;
        picture.width = 16;
        picture.height = 16;
        for (int i = 0; i < picture.width * picture.height; ++i) {
            picture.rgb.insert(picture.rgb.end(), {static_cast<unsigned char>(i), 90, 30});
        }
        std::string error;
        ASSERT_TRUE(writePng(path, picture, &error)) << error;
        break;
    }
    case Bad::ThirtyTwo:
        writeFile(path, bitmapFile(256, 256, 32, gradient));
        break;
    case Bad::Palette:
        writeFile(path, bitmapFile(256, 256, 8, gradient));
        break;
    case Bad::TopDown:
        writeFile(path, bitmapFile(256, -256, 24, gradient));
        break;
    case Bad::Huge:
        writeFile(path, bitmapFile(4096, 4096, 24, gradient));
        break;
    case Bad::Folder:
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        break;
    case Bad::LinkDevZero:
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        break;
    }
}

void prepare(const std::string &dir, const Case &c) {
    const struct {
        const char *name;
        bool bad;
        Rgb good;
    } images[] = {{IMAGE_FILES[TEX_STARS], c.stars, STARS},
                  {IMAGE_FILES[TEX_EARTH], c.earth, EARTH},
                  {IMAGE_FILES[TEX_MOON], c.moon, MOON}};
    for (const auto &image : images) {
        if (image.bad) {
            ASSERT_NO_FATAL_FAILURE(writeBadFile(dir + "/" + image.name, c));
        } else {
            ASSERT_NO_FATAL_FAILURE(writeFile(dir + "/" + image.name, solidBitmap(image.good)));
        }
    }
}

// The sun: its opaque core, lit by nothing and untextured, is pale yellow, and its halo adds to
// that; whatever the images are, nothing else is so bright in all three channels.
bool looksLikeSun(Rgb c) {
    return c.r >= 240 && c.g >= 240 && c.b >= 200;
}

// The sun's disc at the centre of the picture and nowhere near the sides: a turn toward it has
// been made and drawn.
bool sunAtCentre(const Image &picture) {
    const int x = picture.width / 2, y = picture.height / 2;
    const int away = 80; // pixels: well outside the halo's radius of about 12
    return looksLikeSun(pixelAt(picture, x, y)) && !looksLikeSun(pixelAt(picture, x - away, y)) &&
           !looksLikeSun(pixelAt(picture, x + away, y));
}

class BadImages : public KestravoTest, public testing::WithParamInterface<Case> {};

TEST_P(BadImages, OpensDrawsAnswersAndRunsUntilClosed) {
    const Case &c = GetParam();
    std::string dir = scratchDir();
    ASSERT_NO_FATAL_FAILURE(prepare(dir, c));
    ASSERT_NO_FATAL_FAILURE(start(dir));

    Image shown;
    if (!c.stars) {
        // With good stars around it, the Earth must stand out at the centre of the first view,
        // whatever its own image became.
        auto starsDrawn = [](const Image &p) { return near(pixelAt(p, 8, 8), STARS, 2); };
        ASSERT_TRUE(waitUntilPicture(starsDrawn, &shown))
            << "the star box never showed its image; corner " << pixelAt(shown, 8, 8)
            << ", kestravo " << state();
        Rgb centre = pixelAt(shown, shown.width / 2, shown.height / 2);
        EXPECT_FALSE(near(centre, STARS, 24)) << "no Earth at the centre: " << centre;
    }

    // The sun lies 135 degrees to the left of the starting view: 27 turns of 5 degrees bring
    // it to the centre.
    ASSERT_TRUE(typeText(display, std::string(27, 'a')));
    EXPECT_TRUE(waitUntilPicture(sunAtCentre, &shown))
        << "the turn to the sun never showed; centre "
        << pixelAt(shown, shown.width / 2, shown.height / 2) << ", kestravo " << state();
    ASSERT_TRUE(running()) << "kestravo " << state();

    ASSERT_TRUE(close()) << "kestravo did not end when its window was closed";
    EXPECT_TRUE(exitedCleanly()) << "kestravo " << state();
    EXPECT_EQ(output(), controlsText());
}

INSTANTIATE_TEST_SUITE_P(Files, BadImages, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case> &test) {
                             return std::string(test.param.name);
                         });

} // namespace
