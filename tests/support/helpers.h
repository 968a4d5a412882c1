// Small helpers shared by every kind of test: the controls text the program must print,
// colours, bitmap files made to order and the scene's three images written under the program's
// names, files written and read whole, a scratch folder that cleans up after itself, and a
// change of the current folder for the length of a test. The program reads its images from its
// current folder, so most tests need the last two. (The fixture that runs the real program is
// in kestravo_test.h.)
#pragma once

#include "expected_program.h"
#include "scene/scene.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Everything the program must print when it starts, in one piece (expected_program.h).
inline std::string controlsText() {
    return EXPECTED_CONTROLS_TEXT;
}

struct Rgb {
    unsigned char r, g, b;
};

inline bool operator==(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

std::ostream &operator<<(std::ostream &out, Rgb c);

// --- Bitmap files -------------------------------------------------------------------------

// The bytes of a Windows bitmap as an image editor writes it: the 14-byte file header and the
// 40-byte info header, a palette of 256 entries when bitsPerPixel is 8, then the rows, each
// padded to a multiple of four bytes. A positive height stores the rows bottom-up, a negative
// one top-down. colourAt gets the column and the row in file order, which for a bottom-up file
// counts from the bottom of the picture. At 8 bits per pixel the colour's red is the palette
// index, and palette entry i is the colour (i, 255 - i, 128).
std::vector<unsigned char> bitmapFile(int width, int height, int bitsPerPixel,
                                      const std::function<Rgb(int column, int row)> &colourAt);

// The one shape the program reads (BITMAP_SIZE pixels square, 24 bits per pixel, bottom-up).
std::vector<unsigned char> makeBitmap(const std::function<Rgb(int column, int row)> &colourAt);
std::vector<unsigned char> solidBitmap(Rgb colour);

// The scene's three image files, by the names the program reads them under. An empty one is
// not written, so that the program finds that file missing.
struct SceneImages {
    std::vector<unsigned char> stars;
    std::vector<unsigned char> earth;
    std::vector<unsigned char> moon;
};
void writeSceneImages(const std::string &dir, const SceneImages &images);

// --- Files and folders --------------------------------------------------------------------

// Writes bytes to a new file; the test fails if that cannot be done.
void writeFile(const std::string &path, const std::vector<unsigned char> &bytes);
// The whole content of a file; empty if it cannot be read.
std::string readFile(const std::string &path);

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Symbolic links in it are removed, never followed.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    std::string file(const std::string &name) const {
        return path + "/" + name;
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
};

// Runs the test body with the process's current folder switched, and switches back.
struct WorkingDirectory {
    std::string previous;
    explicit WorkingDirectory(const std::string &path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;
};
