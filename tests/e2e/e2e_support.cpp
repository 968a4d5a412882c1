// The end-to-end tests' fixture and helpers; see e2e_support.h.
#include "e2e_support.h"

#include <cmath>
#include <iterator>
#include <sstream>
#include <unistd.h>

// Used to turn degrees into radians in focalLength and to take a disc's radius from its area in
// distanceToEarth.
static const double PI = 3.14159265358979;

// --- Files --------------------------------------------------------------------------------

bool dataImagesPresent() {
    // Stops at the first image that cannot be read, so true means every name in IMAGE_FILES is
    // readable under KESTRAVO_DATA_DIR.
    for (const char *name : IMAGE_FILES) {
        if (access((std::string(KESTRAVO_DATA_DIR) + "/" + name).c_str(), R_OK) != 0) {
            return false;
        }
    }
    return true;
}

void writeTestTextures(const std::string &dir) {
    // Texel column s runs once around the Earth's axis.
    std::vector<unsigned char> earth = makeBitmap([](int s, int) {
        return Rgb{0, static_cast<unsigned char>(s), static_cast<unsigned char>(255 - s)};
    });
    // The black sky, the Earth's gradient and the solid red Moon, which the colour tests below
    // tell apart.
    writeSceneImages(dir, {solidBitmap(Rgb{0, 0, 0}), earth, solidBitmap(Rgb{255, 0, 0})});
}

// --- Pictures -----------------------------------------------------------------------------

Blob largestBlob(const Image &image, const std::function<bool(Rgb)> &belongs) {
    Blob best;
    // The element count is multiplied as size_t, so a large picture cannot overflow int here.
    std::vector<char> seen(static_cast<size_t>(image.width) * image.height, 0);
    std::vector<int> stack;
    // Pixels are scanned in row order, and an index is y * width + x: with a width of 800, index
    // 1605 is x 5, y 2.
    for (int start = 0; start < image.width * image.height; ++start) {
        if (seen[start] || !belongs(pixelAt(image, start % image.width, start / image.width))) {
            continue;
        }
        // Flood-fill this patch, summing its pixels' positions.
        Blob blob;
        double sumX = 0.0, sumY = 0.0;
        // A pixel is marked when it is pushed rather than when it is popped, so no pixel enters
        // the stack twice and each is counted in one patch only.
        seen[start] = 1;
        stack.push_back(start);
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            int x = at % image.width, y = at / image.width;
            ++blob.area;
            sumX += x;
            sumY += y;
            // Left, right, up and down only: pixels that touch at a corner alone join no patch.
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
        // Only a strictly larger patch replaces the best, so on a tie the first found in row order
        // wins. With no matching pixel the result keeps area 0 and centre 0, 0.
        if (blob.area > best.area) {
            blob.x = sumX / blob.area;
            blob.y = sumY / blob.area;
            best = blob;
        }
    }
    return best;
}

bool isEarthColour(Rgb pixel) {
    // Red up to 8 allows for blending at the disc's edge. Green + blue is summed as int, so it
    // cannot wrap, and at least 24 keeps the dim night side while leaving out the near-black sky.
    return pixel.r <= 8 && pixel.g + pixel.b >= 24;
}

bool isMoonColour(Rgb pixel) {
    return pixel.r >= 16 && pixel.g <= 8 && pixel.b <= 8;
}

double earthTurn(Rgb pixel) {
    // Column s gives s / 255: green 51 and blue 204 give 0.2, under any light that scales both
    // alike. Earth-coloured pixels have green + blue of at least 24, so the divisor is never zero.
    return static_cast<double>(pixel.g) / (pixel.g + pixel.b);
}

double focalLength() {
    const double halfField = 22.5 * PI / 180.0; // radians, half the vertical field of view
    // tan(22.5°) is about 0.4142, so a window H pixels high has a focal length of about 1.207 H.
    return (EXPECTED_WINDOW_HEIGHT / 2.0) / std::tan(halfField);
}

double distanceToEarth(const Blob &earth) {
    // A sphere of radius R at distance d is seen as a disc of radius f R / sqrt(d^2 - R^2)
    // pixels, where f is the focal length.
    const double earthRadius = 10.0;
    // The disc's radius, taken as if the patch were a circle: an area of 1257 gives about 20
    // pixels.
    double disc = std::sqrt(static_cast<double>(earth.area) / PI);
    // From r = f R / sqrt(d² - R²) it follows that d = hypot(f R / r, R): if f R / r is 353.4,
    // then d is about 353.54.
    return std::hypot(focalLength() * earthRadius / disc, earthRadius);
}

// --- The window as the desktop knows it ---------------------------------------------------

// A field of the desktop entry's main group; empty if it has none.
static std::string desktopEntryField(const std::string &name) {
    // The first line that begins with name= wins, wherever it lies in the file.
    std::istringstream entry(readFile(std::string(KESTRAVO_DATA_DIR) + "/kestravo.desktop"));
    for (std::string line; std::getline(entry, line);) {
        // Matching the name together with its '=' keeps Exec from matching a line such as
        // ExecFoo=.
        if (line.compare(0, name.size() + 1, name + "=") == 0) {
            return line.substr(name.size() + 1);
        }
    }
    return "";
}

void expectOneWindowTitledAndSized(Display *display, Window window, Geometry *geometry) {
    EXPECT_EQ(windowTitle(display, window), EXPECTED_TITLE);
    EXPECT_EQ(listWindows(display, EXPECTED_TITLE).size(), 1u) << "more than one window";
    ASSERT_TRUE(windowGeometry(display, window, geometry));
    EXPECT_EQ(geometry->width, EXPECTED_WINDOW_WIDTH);
    EXPECT_EQ(geometry->height, EXPECTED_WINDOW_HEIGHT);
}

void expectTheDesktopEntrysClass(Display *display, Window window) {
    const std::string command = desktopEntryField("Exec");
    const std::string entryClass = desktopEntryField("StartupWMClass");
    ASSERT_FALSE(entryClass.empty()) << "the desktop entry names no StartupWMClass";
    std::string instance, className;
    ASSERT_TRUE(windowClass(display, window, &instance, &className)) << "the window has no class";
    // The instance is the command's first word, so an Exec of "prog -f" gives "prog". With no
    // space, find gives npos and the whole field is taken.
    EXPECT_EQ(instance, command.substr(0, command.find(' ')));
    EXPECT_EQ(className, entryClass);
}

// The picture area-averaged down by a whole factor, rounded to the nearest value.
static Image reducedBy(const Image &image, int factor) {
    Image reduced;
    // Integer division drops any rows and columns left over.
    reduced.width = image.width / factor;
    reduced.height = image.height / factor;
    const int cell = factor * factor;
    for (int y = 0; y < reduced.height; ++y) {
        for (int x = 0; x < reduced.width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    Rgb p = pixelAt(image, x * factor + dx, y * factor + dy);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                }
            }
            for (int channel : sum) {
                // Adding half a cell before dividing rounds to the nearest value: with factor 8
                // the cell is 64, and a sum of 100 gives (100 + 32) / 64 = 2.
                reduced.rgb.push_back(static_cast<unsigned char>((channel + cell / 2) / cell));
            }
        }
    }
    return reduced;
}

void expectTheInstalledIcon(Display *display, Window window) {
    const int windowListSizes[] = {16, 32, 48}; // pixels
    const int largest = 256;                    // pixels: the largest installed icon
    std::string error;
    auto installed = [&](int size) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        return readPng(std::string(KESTRAVO_DATA_DIR) + "/icons/" + name + "/kestravo.png", &error);
    };
    const Image largestIcon = installed(largest);
    // Nothing can be compared without the largest icon, so a wrong width stops the test and shows
    // readPng's error.
    ASSERT_EQ(largestIcon.width, largest) << error;

    std::vector<IconPicture> icon = windowIcon(display, window);
    ASSERT_EQ(icon.size(), std::size(windowListSizes)) << "the window's icon has no picture of "
                                                          "each size a window list draws";
    // The i-th picture is judged against windowListSizes[i], so the pictures are expected smallest
    // first.
    for (size_t i = 0; i < icon.size(); ++i) {
        const int size = windowListSizes[i];
        SCOPED_TRACE("the icon of " + std::to_string(size) + " pixels");
        ASSERT_EQ(icon[i].image.width, size);
        ASSERT_EQ(icon[i].image.height, size);
        EXPECT_TRUE(icon[i].opaque);
        Image same = installed(size);
        // A size with no installed file is compared with the largest icon reduced by 256 / size,
        // which for 16 pixels is a factor of 16.
        if (same.rgb.empty()) {
            same = reducedBy(largestIcon, largest / size);
        }
        // The same picture: pixels apart only by the rounding of a reduction.
        EXPECT_EQ(countDifferentPixels(icon[i].image, same, 1), 0);
    }
}

// --- The running program ------------------------------------------------------------------

void SceneTest::startWithTestTextures(const KestravoLaunch &how) {
    // Each start gets a new scratch folder, so textures from one test never reach the next.
    std::string dir = scratchDir();
    writeTestTextures(dir);
    start(dir, how);
}

Blob SceneTest::earth() {
    return largestBlob(picture(), isEarthColour);
}

void SceneTest::expectTheEndWhenTheWindowIsDestroyed(const std::string &errorFile) {
    destroyWindow(display, window);
    ASSERT_TRUE(waitForExit(process, WAIT_TIMEOUT))
        << "kestravo runs on after its window was destroyed";
    EXPECT_EQ(state(), "exited with status 1");
    // Its last line, and only there: whatever the GL driver may have said before it is the
    // machine's.
    const std::string said = readFile(errorFile);
    const std::string message = WINDOW_DESTROYED_MESSAGE;
    // The size check keeps the subtraction from wrapping. Since find returns the first occurrence,
    // equality means the message appears only as the output's final text.
    EXPECT_TRUE(said.size() >= message.size() && said.find(message) == said.size() - message.size())
        << "kestravo said:\n"
        << said;
}
