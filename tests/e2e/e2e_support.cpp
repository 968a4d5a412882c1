// The end-to-end tests' fixture and helpers; see e2e_support.h.
#include "e2e_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

// --- Files --------------------------------------------------------------------------------

std::string makeTempDir() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestravo-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return "";
    }
    return pattern;
}

void removeTempDir(const std::string &path) {
    if (path.empty()) {
        return;
    }
    DIR *dir = opendir(path.c_str());
    if (dir != nullptr) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                unlink((path + "/" + name).c_str());
            }
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool dataImagesPresent() {
    for (const char *name : {"stars.bmp", "earth.bmp", "moon.bmp"}) {
        if (access((std::string(KESTRAVO_DATA_DIR) + "/" + name).c_str(), R_OK) != 0) {
            return false;
        }
    }
    return true;
}

// Appends a little-endian number of the given byte count.
static void putLittleEndian(std::string *bytes, unsigned long value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

void writeBitmap(const std::string &path, const std::function<Rgb(int s, int t)> &colourAt) {
    const int size = 256;
    const unsigned long headerBytes = 54;
    const unsigned long pixelBytes = size * size * 3;
    std::string bytes = "BM";
    putLittleEndian(&bytes, headerBytes + pixelBytes, 4); // file size
    putLittleEndian(&bytes, 0, 4);                        // reserved
    putLittleEndian(&bytes, headerBytes, 4);              // offset of the pixels
    putLittleEndian(&bytes, 40, 4);                       // info header size
    putLittleEndian(&bytes, size, 4);                     // width
    putLittleEndian(&bytes, size, 4);                     // height: positive, bottom row first
    putLittleEndian(&bytes, 1, 2);                        // planes
    putLittleEndian(&bytes, 24, 2);                       // bits per pixel
    putLittleEndian(&bytes, 0, 4);                        // no compression
    putLittleEndian(&bytes, pixelBytes, 4);
    putLittleEndian(&bytes, 2835, 4); // 72 dots per inch, both ways
    putLittleEndian(&bytes, 2835, 4);
    putLittleEndian(&bytes, 0, 4); // colours used
    putLittleEndian(&bytes, 0, 4); // important colours
    for (int t = 0; t < size; ++t) {
        for (int s = 0; s < size; ++s) {
            Rgb colour = colourAt(s, t);
            bytes.push_back(static_cast<char>(colour.b));
            bytes.push_back(static_cast<char>(colour.g));
            bytes.push_back(static_cast<char>(colour.r));
        }
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeTestTextures(const std::string &dir) {
    writeBitmap(dir + "/stars.bmp", [](int, int) { return Rgb{0, 0, 0}; });
    writeBitmap(dir + "/earth.bmp", [](int s, int) {
        return Rgb{0, static_cast<unsigned char>(s), static_cast<unsigned char>(255 - s)};
    });
    writeBitmap(dir + "/moon.bmp", [](int, int) { return Rgb{255, 0, 0}; });
}

// --- Pictures -----------------------------------------------------------------------------

Rgb pixelAt(const Image &image, int x, int y) {
    const unsigned char *p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

Blob largestBlob(const Image &image, const std::function<bool(Rgb)> &belongs) {
    Blob best;
    std::vector<char> seen(static_cast<size_t>(image.width) * image.height, 0);
    std::vector<int> stack;
    for (int start = 0; start < image.width * image.height; ++start) {
        if (seen[start] || !belongs(pixelAt(image, start % image.width, start / image.width))) {
            continue;
        }
        // Flood-fill this patch, summing its pixels' positions.
        Blob blob;
        double sumX = 0.0, sumY = 0.0;
        seen[start] = 1;
        stack.push_back(start);
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            int x = at % image.width, y = at / image.width;
            ++blob.area;
            sumX += x;
            sumY += y;
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= image.width || ny[k] >= image.height) {
                    continue;
                }
                int next = ny[k] * image.width + nx[k];
                if (!seen[next] && belongs(pixelAt(image, nx[k], ny[k]))) {
                    seen[next] = 1;
                    stack.push_back(next);
                }
            }
        }
        if (blob.area > best.area) {
            blob.x = sumX / blob.area;
            blob.y = sumY / blob.area;
            best = blob;
        }
    }
    return best;
}

bool isEarthColour(Rgb pixel) {
    return pixel.r <= 8 && pixel.g + pixel.b >= 24;
}

bool isMoonColour(Rgb pixel) {
    return pixel.r >= 16 && pixel.g <= 8 && pixel.b <= 8;
}

double earthTurn(Rgb pixel) {
    return static_cast<double>(pixel.g) / (pixel.g + pixel.b);
}

double distanceToEarth(const Blob &earth) {
    // A sphere of radius R at distance d is seen as a disc of radius f R / sqrt(d^2 - R^2)
    // pixels, where f, the focal length in pixels, follows from the 45-degree vertical field
    // of view across the window's height.
    const double earthRadius = 10.0;
    const double pi = 3.14159265358979;
    double focal = (WINDOW_HEIGHT / 2.0) / std::tan(22.5 * pi / 180.0);
    double disc = std::sqrt(static_cast<double>(earth.area) / pi);
    return std::hypot(focal * earthRadius / disc, earthRadius);
}

// --- The running program ------------------------------------------------------------------

// One connection serves every test and stays open until the run ends. Were each test to close
// its own, the server would often be left without clients between two tests, and an X server
// resets itself then (unless started with -noreset), which takes time and state with it.
static Display *sharedDisplay(std::string *error) {
    static std::string openError;
    static Display *display = openDisplay(&openError);
    *error = openError;
    return display;
}

void KestravoTest::SetUp() {
    std::string error;
    display = sharedDisplay(&error);
    if (display == nullptr) {
        GTEST_SKIP() << "needs an X display with XTest (" << error
                     << "); scripts/test.sh starts Xvfb";
    }
}

void KestravoTest::TearDown() {
    if (display != nullptr && window != 0) {
        // Close it as a user would; a program that ignores that is ended all the same.
        closeWindow(display, window);
        if (!waitForExit(process, 5.0)) {
            ADD_FAILURE() << "kestravo did not end when its window was closed";
        }
    }
    killProcess(process);
    if (process.outputFd >= 0) {
        readToEnd(process.outputFd, 0.0);
    }
    // The server destroys the window of a dead client a moment later; the next test must not
    // find it.
    if (display != nullptr && window != 0) {
        waitForWindowGone(display, window, 5.0);
    }
    for (const std::string &dir : tempDirs) {
        removeTempDir(dir);
    }
}

std::string KestravoTest::tempDir() {
    std::string dir = makeTempDir();
    EXPECT_FALSE(dir.empty()) << "cannot make a temporary directory";
    tempDirs.push_back(dir);
    return dir;
}

void KestravoTest::start(const std::string &dir, const std::vector<std::string> &args,
                         Output output, const std::string &outputFile) {
    // A window left on the screen by some other kestravo has the same title: only a new one
    // is this test's.
    std::vector<Window> before = listWindows(display, KESTRAVO_WINDOW_TITLE);
    if (!before.empty()) {
        std::cerr << "note: another kestravo window is on this screen and may cover this one\n";
    }
    Launch launch;
    launch.program = KESTRAVO_BINARY;
    launch.args = args;
    launch.workDir = dir;
    launch.output = output;
    launch.outputFile = outputFile;
    std::string error;
    process = startProcess(launch, &error);
    ASSERT_GT(process.pid, 0) << error;

    window = waitForWindow(display, KESTRAVO_WINDOW_TITLE, before, WAIT_TIMEOUT);
    ASSERT_NE(window, 0u) << "no window appeared; kestravo " << describeState(process);
    ASSERT_FALSE(waitForPicture(display, window, WAIT_TIMEOUT).rgb.empty())
        << "the window stayed black";
    focusWindow(display, window);
}

void KestravoTest::startWithTestTextures() {
    std::string dir = tempDir();
    writeTestTextures(dir);
    start(dir);
}

bool KestravoTest::settle() {
    const int frames = 5;
    return waitForFrames(display, window, frames, WAIT_TIMEOUT) == frames;
}

Blob KestravoTest::earth() {
    return largestBlob(grabWindow(display, window), isEarthColour);
}
