// The end-to-end tests' fixture and helpers; see e2e_support.h.
#include "e2e_support.h"

#include <cmath>
#include <unistd.h>

static const double PI = 3.14159265358979;

// --- Files --------------------------------------------------------------------------------

bool dataImagesPresent() {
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
    writeSceneImages(dir, {solidBitmap(Rgb{0, 0, 0}), earth, solidBitmap(Rgb{255, 0, 0})});
}

// --- Pictures -----------------------------------------------------------------------------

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

double focalLength() {
    const double halfField = 22.5 * PI / 180.0; // radians, half the vertical field of view
    return (MAIN_WINDOW_HEIGHT / 2.0) / std::tan(halfField);
}

double distanceToEarth(const Blob &earth) {
    // A sphere of radius R at distance d is seen as a disc of radius f R / sqrt(d^2 - R^2)
    // pixels, where f is the focal length.
    const double earthRadius = 10.0;
    double disc = std::sqrt(static_cast<double>(earth.area) / PI);
    return std::hypot(focalLength() * earthRadius / disc, earthRadius);
}

// --- The running program ------------------------------------------------------------------

void SceneTest::startWithTestTextures() {
    std::string dir = scratchDir();
    writeTestTextures(dir);
    start(dir);
}

Blob SceneTest::earth() {
    return largestBlob(picture(), isEarthColour);
}
