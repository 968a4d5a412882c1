// The shared test helpers; see helpers.h.
#include "helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::ostream &operator<<(std::ostream &out, Rgb c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// --- Bitmap files -------------------------------------------------------------------------

// Appends a number in little-endian order, the bitmap format's, in `count` bytes.
static void putLittleEndian(std::vector<unsigned char> *bytes, long value, int count) {
    // Each byte is taken from the value as an unsigned long, so a negative height is written in
    // two's complement: -256 over four bytes gives 00 FF FF FF.
    for (int i = 0; i < count; ++i) {
        bytes->push_back(
            static_cast<unsigned char>((static_cast<unsigned long>(value) >> (8 * i)) & 0xffu));
    }
}

std::vector<unsigned char> bitmapFile(int width, int height, int bitsPerPixel,
                                      const std::function<Rgb(int column, int row)> &colourAt) {
    // A negative height only marks top-down order; the number of rows is its size either way.
    const int rows = height < 0 ? -height : height;
    const int pixelBytes = bitsPerPixel / 8;
    // Rows are rounded up to a multiple of four bytes: width 5 at 24 bits gives 15 bytes, (15 + 3)
    // / 4 * 4 = 16.
    const long rowBytes = (static_cast<long>(width) * pixelBytes + 3) / 4 * 4;
    // At 8 bits the 256-entry palette of 4 bytes each sits between the headers and the pixels, so
    // the pixels start at 1078 instead of 54.
    const long paletteBytes = bitsPerPixel == 8 ? 256 * 4 : 0;
    const long offset = 54 + paletteBytes;
    const long imageBytes = rowBytes * rows;

    std::vector<unsigned char> file = {'B', 'M'};
    putLittleEndian(&file, offset + imageBytes, 4); // file size
    putLittleEndian(&file, 0, 4);                   // reserved
    putLittleEndian(&file, offset, 4);              // where the pixels start
    putLittleEndian(&file, 40, 4);                  // info header size
    putLittleEndian(&file, width, 4);
    putLittleEndian(&file, height, 4);
    putLittleEndian(&file, 1, 2); // planes
    putLittleEndian(&file, bitsPerPixel, 2);
    putLittleEndian(&file, 0, 4); // no compression
    putLittleEndian(&file, imageBytes, 4);
    putLittleEndian(&file, 2835, 4); // 72 dots per inch, both ways
    putLittleEndian(&file, 2835, 4);
    putLittleEndian(&file, bitsPerPixel == 8 ? 256 : 0, 4); // colours used
    putLittleEndian(&file, 0, 4);                           // all of them important
    // Entries are stored blue, green, red, unused, so entry i reads back as the colour (i, 255 -
    // i, 128).
    for (int i = 0; paletteBytes != 0 && i < 256; ++i) {
        file.insert(file.end(), {128, static_cast<unsigned char>(255 - i),
                                 static_cast<unsigned char>(i), 0}); // blue, green, red, unused
    }

    file.reserve(static_cast<size_t>(offset + imageBytes));
    // Rows go out in file order, and colourAt gets that row number, not the picture's.
    for (int row = 0; row < rows; ++row) {
        const size_t rowStart = file.size();
        for (int column = 0; column < width; ++column) {
            Rgb c = colourAt(column, row);
            // At 8 bits the colour's red byte is written as the palette index.
            if (bitsPerPixel == 8) {
                file.push_back(c.r);
                continue;
            }
            file.insert(file.end(), {c.b, c.g, c.r});
            if (bitsPerPixel == 32) {
                file.push_back(255); // alpha
            }
        }
        // Pads the row with zeros up to rowBytes, whatever the pixel size.
        file.resize(rowStart + static_cast<size_t>(rowBytes), 0);
    }
    return file;
}

std::vector<unsigned char> makeBitmap(const std::function<Rgb(int column, int row)> &colourAt) {
    return bitmapFile(BITMAP_SIZE, BITMAP_SIZE, 24, colourAt);
}

std::vector<unsigned char> solidBitmap(Rgb colour) {
    return makeBitmap([colour](int, int) { return colour; });
}

void writeSceneImages(const std::string &dir, const SceneImages &images) {
    // Indexed by the texture slot constants, so each image pairs with IMAGE_FILES at the same
    // slot.
    const std::vector<unsigned char> *bySlot[3] = {};
    bySlot[TEX_STARS] = &images.stars;
    bySlot[TEX_EARTH] = &images.earth;
    bySlot[TEX_MOON] = &images.moon;
    for (int slot = 0; slot < 3; ++slot) {
        if (!bySlot[slot]->empty()) {
            writeFile(dir + "/" + IMAGE_FILES[slot], *bySlot[slot]);
        }
    }
}

// --- Files and folders --------------------------------------------------------------------

void writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing before the check lets a write that fails only on the final flush still fail the
    // test.
    file.close();
    EXPECT_TRUE(file) << "cannot write " << path;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ScratchDir::ScratchDir() {
    // The standard library makes no unique names; mkdtemp makes one and the folder at once.
    std::string pattern = (fs::temp_directory_path() / "kestravo-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the pattern's own buffer, so the pattern then holds the new
    // folder's name.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a folder like " << pattern;
        // The path stays empty, and the destructor then removes nothing.
        return;
    }
    path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    // remove_all reports an error by returning the largest uintmax_t, with the reason in error.
    if (!path.empty() && fs::remove_all(path, error) == static_cast<std::uintmax_t>(-1)) {
        ADD_FAILURE() << "cannot remove " << path << ": " << error.message();
    }
}

// The old folder is kept before the switch; std::filesystem::current_path throws if either change
// fails.
WorkingDirectory::WorkingDirectory(const std::string &path) : previous(fs::current_path()) {
    fs::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
    fs::current_path(previous);
}
