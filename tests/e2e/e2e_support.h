// Shared pieces of the end-to-end tests: a fixture that runs the real kestravo in its own
// window and cleans up after it, the test textures, and the measures by which the tests judge
// the picture (where the Earth's disc is and how large it looks).
#pragma once

#include "program_facts.h"
#include "xdrive/xdrive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The window's size and place, as the program asks for them.
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
constexpr int WINDOW_X = 100;
constexpr int WINDOW_Y = 100;

// The longest any single wait may take before the test gives up on it.
constexpr double WAIT_TIMEOUT = 20.0; // seconds

// --- Files --------------------------------------------------------------------------------

// A new empty directory under the system's temporary directory.
std::string makeTempDir();
// Deletes a directory made by makeTempDir and the files in it.
void removeTempDir(const std::string &path);
std::string readFile(const std::string &path);
bool dataImagesPresent(); // stars.bmp, earth.bmp and moon.bmp all in the repository's data/

struct Rgb {
    unsigned char r, g, b;
};

// Writes a 256 by 256, 24-bit, bottom-up bitmap, the shape the program reads. colourAt gets
// texel coordinates (s to the right, t upward, both 0..255).
void writeBitmap(const std::string &path, const std::function<Rgb(int s, int t)> &colourAt);

// The test textures: black stars, a red Moon, and an Earth whose colour runs from blue to
// green once around its axis (green + blue is always 255, with no red), so that its spin shows
// at every pixel. Every body is told apart by colour alone.
void writeTestTextures(const std::string &dir);

// --- Pictures -----------------------------------------------------------------------------

// A connected patch of pixels: how many, and where their centre of mass lies.
struct Blob {
    long area = 0;
    double x = 0.0; // window pixels from the left
    double y = 0.0; // window pixels from the top
};

// The largest 4-connected patch of pixels for which belongs(r, g, b) holds.
Blob largestBlob(const Image &image, const std::function<bool(Rgb)> &belongs);

// Colour tests for the scene drawn with the test textures. Even the Earth's night side, lit by
// the ambient light alone, is far from the black sky.
bool isEarthColour(Rgb pixel); // green and blue, no red
bool isMoonColour(Rgb pixel);  // red only
// Where an Earth pixel lies around the Earth's axis, as a fraction of a turn (0 up to 1). The
// light scales green and blue alike, so this does not depend on the lighting.
double earthTurn(Rgb pixel);

// How far the eye is from the Earth's centre, in world units, judged from the size of its disc.
double distanceToEarth(const Blob &earth);

Rgb pixelAt(const Image &image, int x, int y);

// --- The running program ------------------------------------------------------------------

// Each test has the display connection, starts kestravo at most once and is cleaned up after:
// the window is closed, the process ended and its window gone before the next test begins.
class KestravoTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts kestravo in dir and waits for its window and its first frame. Use it through
    // ASSERT_NO_FATAL_FAILURE.
    void start(const std::string &dir, const std::vector<std::string> &args = {},
               Output output = Output::Pipe, const std::string &outputFile = "");
    // Like start, in a new temporary directory holding the test textures.
    void startWithTestTextures();
    // A new temporary directory, removed after the test.
    std::string tempDir();

    // Waits until the picture has changed a few times, so that input sent before it shows.
    // False if the picture stopped changing.
    bool settle();
    // The Earth's disc as it is now, drawn with the test textures.
    Blob earth();

    Display *display = nullptr;
    Process process;
    Window window = 0;

  private:
    std::vector<std::string> tempDirs;
};
