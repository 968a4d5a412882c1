// The loader's reading step, fed with bitmap files made to order: channel order, orientation,
// what a short or a long file gives, and a file that is not there.
#include "scene/scene.h"

#include "helpers.h"

#include <gtest/gtest.h>

namespace {

// The texel at (column, row) of the loaded image, row 0 being the file's first row.
Rgb texel(const std::vector<unsigned char> &image, int column, int row) {
    int at = 3 * (BITMAP_SIZE * row + column);
    return Rgb{image[at], image[at + 1], image[at + 2]};
}

// Reads the given bytes as a bitmap file; the image starts out filled with a marker so that
// a byte the reader failed to write shows up.
std::vector<unsigned char> readBytes(const std::vector<unsigned char> &bytes) {
    ScratchDir dir;
    writeFile(dir.file("image.bmp"), bytes);
    std::vector<unsigned char> image(BITMAP_IMAGE_BYTES, 0xA5);
    EXPECT_TRUE(readBitmapPixels(dir.file("image.bmp").c_str(), image.data()));
    return image;
}

std::vector<unsigned char> truncated(std::vector<unsigned char> bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

} // namespace

TEST(BitmapReading, ColoursKeepTheirChannelsAndThePictureStaysUpright) {
    // Each corner of the picture its own pure colour, the rest grey.
    auto picture = makeBitmap([](int column, int row) {
        bool left = column == 0, right = column == 255, bottom = row == 0, top = row == 255;
        if (left && bottom) {
            return Rgb{255, 0, 0};
        }
        if (right && bottom) {
            return Rgb{0, 255, 0};
        }
        if (left && top) {
            return Rgb{0, 0, 255};
        }
        if (right && top) {
            return Rgb{255, 255, 0};
        }
        return Rgb{128, 128, 128};
    });
    auto image = readBytes(picture);
    EXPECT_EQ(texel(image, 0, 0), (Rgb{255, 0, 0})) << "bottom-left of the picture at t = 0, s = 0";
    EXPECT_EQ(texel(image, 255, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(texel(image, 0, 255), (Rgb{0, 0, 255}));
    EXPECT_EQ(texel(image, 255, 255), (Rgb{255, 255, 0}));
    EXPECT_EQ(texel(image, 100, 100), (Rgb{128, 128, 128}));
}

TEST(BitmapReading, AMissingFileReportsFailureAndLeavesTheImageAlone) {
    ScratchDir dir;
    std::vector<unsigned char> image(BITMAP_IMAGE_BYTES, 0xA5);
    EXPECT_FALSE(readBitmapPixels(dir.file("absent.bmp").c_str(), image.data()));
    EXPECT_EQ(image, std::vector<unsigned char>(BITMAP_IMAGE_BYTES, 0xA5));
}

TEST(BitmapReading, AFileEndingInsideThePixelsRepeatsThePixelDuringWhichItEnded) {
    // Every pixel distinct, so a repeat can only come from the end of the file.
    auto picture = makeBitmap([](int column, int row) {
        return Rgb{static_cast<unsigned char>(column), static_cast<unsigned char>(row), 7};
    });
    struct Case {
        std::size_t length; // bytes kept of the file
        int lastPixel;      // the pixel during whose reading the end is met
        Rgb colour;         // what that pixel and every later one become
    };
    // Pixel 10 is (10, 0, 7), stored blue 7, green 0, red 10; pixel 9 is (9, 0, 7).
    const Case cases[] = {
        // ends after pixel 9: pixel 10's first read meets the end, the holder keeps pixel 9's
        // green and red
        {BITMAP_HEADER_BYTES + 30, 10, Rgb{9, 0, 255}},
        // one byte of pixel 10 read: its blue, then the end
        {BITMAP_HEADER_BYTES + 31, 10, Rgb{9, 255, 7}},
        // two bytes of pixel 10 read: blue and green, then the end
        {BITMAP_HEADER_BYTES + 32, 10, Rgb{255, 0, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        auto image = readBytes(truncated(picture, c.length));
        EXPECT_EQ(texel(image, 9, 0), (Rgb{9, 0, 7})) << "the last complete pixel is intact";
        EXPECT_EQ(texel(image, c.lastPixel, 0), c.colour);
        EXPECT_EQ(texel(image, 11, 0), c.colour);
        EXPECT_EQ(texel(image, 255, 255), c.colour) << "the very last pixel repeats it too";
    }
}

TEST(BitmapReading, FilesTooShortToReachEveryHolderByteStillGiveAFullImage) {
    // Holder bytes that no read reaches are black; the byte whose read met the end is 255.
    auto picture = solidBitmap(Rgb{10, 20, 30});
    struct Case {
        std::size_t length;
        Rgb everyPixel;
    };
    const Case cases[] = {
        {55, Rgb{0, 255, 30}}, // blue read, green met the end, red never read
        {54, Rgb{0, 0, 255}},  // the first pixel read met the end at once
        {53, Rgb{0, 0, 0}},    // the end was met inside the headers: nothing read at all
        {1, Rgb{0, 0, 0}},     {0, Rgb{0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        auto image = readBytes(truncated(picture, c.length));
        EXPECT_EQ(texel(image, 0, 0), c.everyPixel);
        EXPECT_EQ(texel(image, 128, 77), c.everyPixel);
        EXPECT_EQ(texel(image, 255, 255), c.everyPixel);
    }
}

TEST(BitmapReading, ALongerFileUsesOnlyTheFirstImageBytes) {
    auto picture = makeBitmap([](int column, int row) {
        return Rgb{static_cast<unsigned char>(column), static_cast<unsigned char>(row), 1};
    });
    auto exact = readBytes(picture);
    auto longer = picture;
    longer.insert(longer.end(), 5000, 0xEE); // as if the bitmap were taller
    EXPECT_EQ(readBytes(longer), exact);
    EXPECT_EQ(texel(exact, 200, 100), (Rgb{200, 100, 1}));
}
