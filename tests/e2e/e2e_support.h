// Shared pieces of the end-to-end tests: the fixture with the test textures, and the measures
// by which the tests judge the picture (where the Earth's disc is and how large it looks).
#pragma once

#include "kestravo_test.h"

#include <functional>
#include <string>

bool dataImagesPresent(); // stars.bmp, earth.bmp and moon.bmp all in the repository's data/

// The test textures: black stars, a red Moon, and an Earth whose colour runs from blue to
// green once around its axis (green + blue is always 255, with no red), so that its spin shows
// at every pixel. Every body is told apart by colour alone.
void writeTestTextures(const std::string &dir);

// --- Pictures -----------------------------------------------------------------------------

// The centre of the picture, window pixels from the left and from the top: whatever lies
// straight ahead of the eye appears there.
constexpr double CENTRE_X = (EXPECTED_WINDOW_WIDTH - 1) / 2.0;
constexpr double CENTRE_Y = (EXPECTED_WINDOW_HEIGHT - 1) / 2.0;

// The focal length in pixels: the 45-degree vertical field of view across the window's
// height. A point seen at an angle a off the line of sight is focalLength() * tan(a) pixels
// from the centre.
double focalLength();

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

// --- The window as the desktop knows it ---------------------------------------------------

// Checks that the program's window is the only one with its title and has the program's size,
// and puts where it stands in `geometry`, for the caller to check against the window manager
// it runs under.
void expectOneWindowTitledAndSized(Display *display, Window window, Geometry *geometry);

// Checks the window's WM_CLASS against the desktop entry (data/kestravo.desktop): the instance
// is the command it runs, the class the one it names as StartupWMClass, so that a desktop ties
// the window to the entry, its name and its icon.
void expectTheDesktopEntrysClass(Display *display, Window window);
// Checks the window's icon: a picture of each size a window list draws (16, 32 and 48
// pixels), opaque, each the installed icon of that size, or the largest one scaled down.
void expectTheInstalledIcon(Display *display, Window window);

// --- The running program ------------------------------------------------------------------

// What the program says, alone on its last line, when its window is destroyed from outside.
constexpr char WINDOW_DESTROYED_MESSAGE[] =
    "kestravo: the window was destroyed by another program\n";

// The program's fixture, with the scene drawn in the test textures.
class SceneTest : public KestravoTest {
  protected:
    // Starts kestravo in a new scratch folder holding the test textures.
    void startWithTestTextures(const KestravoLaunch &how = {});
    // The Earth's disc as it is now.
    Blob earth();
    // Destroys the window from outside, as `xdotool windowclose` does, and checks that the
    // program ends at once, with status 1 and its message on standard error, which it was
    // started to write into errorFile.
    void expectTheEndWhenTheWindowIsDestroyed(const std::string &errorFile);
};
