// A long run of the real kestravo under random input: keys, drags with every button, the right
// button held to fly, and window resizes (there is no window manager on the test display, so a
// resize takes effect at once). The input comes from a fixed seed, so every run sends the same
// sequence. The program's resident memory is read every second: after the warm-up it may not
// grow by more than the bound below. The process must live throughout and, at the end, still
// answer a turn with a new picture.
//
// KESTRAVO_SOAK_SECONDS sets the length of the run (150 by default); a longer one by hand looks
// for slower growth.
#include "kestravo_test.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double DEFAULT_RUN = 150.0; // seconds
constexpr double WARM_UP = 20.0;      // seconds before the baseline is taken
constexpr unsigned SEED = 20240517;

// Every sample is taken with the window at its starting size, so that the window's buffers
// weigh the same in all of them. What may still move is the allocator: once a large buffer has
// been freed, glibc serves later ones of that size from its heap, where freed ones can stay
// resident. The most it can hold back that way is one set of the largest window's buffers
// (800 by 600 pixels, 4 bytes a pixel for each of two colour buffers and the depth buffer:
// 5.5 MiB). Runs of this test have grown by 2 to 5 MiB in their first two and a half minutes,
// levelling off below 7 MiB after five, all of it in anonymous memory (the driver's and the
// allocator's). 8 MiB covers that and is still well below what a leak in the frame would add:
// one kilobyte a frame, at a hundred frames a second, is 12 MiB in two minutes.
constexpr long GROWTH_LIMIT_KIB = 8 * 1024;

constexpr int MAX_WIDTH = 800;
constexpr int MAX_HEIGHT = 600;

double runSeconds() {
    const char *text = std::getenv("KESTRAVO_SOAK_SECONDS");
    double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : DEFAULT_RUN;
}

// The process's resident memory from /proc, in KiB; -1 once it is gone.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// Sends one random piece of input, as a restless user would.
void randomInput(Display *display, Window window, std::mt19937 &random) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    int kind = pick(0, 99);
    if (kind < 45) {
        // The six control keys in both cases, and a few that mean nothing to the program.
        static const std::string keys = "wsadzxWSADZXq 1.";
        typeText(display, std::string(1, keys[static_cast<size_t>(pick(0, keys.size() - 1))]));
    } else if (kind < 65) {
        Geometry geometry;
        if (windowGeometry(display, window, &geometry) && geometry.width > 2 &&
            geometry.height > 2) {
            dragInWindow(display, window, pick(0, geometry.width - 1), pick(0, geometry.height - 1),
                         pick(-150, 150), pick(-150, 150), static_cast<unsigned>(pick(1, 3)));
        }
    } else if (kind < 75) {
        const unsigned rightButton = 3;
        pressButton(display, rightButton);
        sleepSeconds(pick(50, 500) / 1000.0);
        releaseButton(display, rightButton);
    } else if (kind < 85) {
        // Now and then a sliver of a window, which the projection must survive.
        bool sliver = pick(0, 9) == 0;
        resizeWindow(display, window, sliver ? pick(1, 3) : pick(1, MAX_WIDTH),
                     sliver ? pick(1, 3) : pick(1, MAX_HEIGHT));
    } else {
        sleepSeconds(pick(20, 100) / 1000.0);
    }
    sleepSeconds(pick(5, 30) / 1000.0);
}

// The star image: red across and green up, so that any turn moves a pattern across the
// window. The Earth and the Moon are flat colours, so their spinning changes little.
void writeSoakImages(const std::string &dir) {
    writeSceneImages(
        dir,
        {makeBitmap([](int column, int row) {
             return Rgb{static_cast<unsigned char>(column), static_cast<unsigned char>(row), 60};
         }),
         solidBitmap(Rgb{0, 0, 220}), solidBitmap(Rgb{160, 160, 160})});
}

using Soak = KestravoTest;

TEST_F(Soak, RandomInputForMinutesNeitherCrashesNorGrowsAndStillAnswers) {
    std::string dir = scratchDir();
    ASSERT_NO_FATAL_FAILURE(writeSoakImages(dir));
    ASSERT_NO_FATAL_FAILURE(start(dir));

    // The largest and the smallest window first, each drawn in, so that the baseline already
    // holds buffers of the largest size.
    resizeWindow(display, window, MAX_WIDTH, MAX_HEIGHT);
    ASSERT_TRUE(settle());
    resizeWindow(display, window, 1, 1);
    ASSERT_TRUE(settle());
    resizeWindow(display, window, EXPECTED_WINDOW_WIDTH, EXPECTED_WINDOW_HEIGHT);

    std::mt19937 random(SEED);
    const double run = runSeconds();
    const double began = nowSeconds();
    double nextSample = began + 1.0;
    long baseline = -1, highest = -1, lowest = -1, last = -1;
    int samples = 0;
    std::vector<long> trace; // KiB, one a second after the warm-up
    while (nowSeconds() - began < run) {
        randomInput(display, window, random);
        if (nowSeconds() < nextSample) {
            continue;
        }
        nextSample += 1.0;
        ASSERT_TRUE(running()) << "kestravo " << state() << " after " << nowSeconds() - began
                               << " s";
        // Every sample is taken at the starting size, once a few frames have been drawn at
        // it, so that the window's buffers weigh the same in all of them.
        resizeWindow(display, window, EXPECTED_WINDOW_WIDTH, EXPECTED_WINDOW_HEIGHT);
        ASSERT_TRUE(settle()) << "kestravo " << state();
        last = residentKiB(process.pid);
        ASSERT_GT(last, 0);
        if (nowSeconds() - began < WARM_UP) {
            continue;
        }
        if (baseline < 0) {
            baseline = lowest = last;
        }
        trace.push_back(last);
        highest = std::max(highest, last);
        lowest = std::min(lowest, last);
        ++samples;
        ASSERT_LE(last - baseline, GROWTH_LIMIT_KIB)
            << "resident memory grew from " << baseline << " KiB to " << last << " KiB after "
            << nowSeconds() - began << " s";
    }
    std::cout << "resident memory after the warm-up: " << baseline << " KiB; lowest " << lowest
              << ", highest " << highest << ", last " << last << " KiB over " << samples
              << " samples\nevery tenth sample (KiB):";
    for (size_t i = 0; i < trace.size(); i += 10) {
        std::cout << " " << trace[i];
    }
    std::cout << "\n";
    ASSERT_GT(samples, 0) << "the run was shorter than the warm-up";

    // Still answering: a half turn changes the picture by far more than the animation alone.
    const unsigned rightButton = 3;
    releaseButton(display, rightButton);
    resizeWindow(display, window, EXPECTED_WINDOW_WIDTH, EXPECTED_WINDOW_HEIGHT);
    focusWindow(display, window);
    Image before, after;
    ASSERT_TRUE(waitUntilPicture(
        [](const Image &p) {
            return p.width == EXPECTED_WINDOW_WIDTH && p.height == EXPECTED_WINDOW_HEIGHT;
        },
        &before));
    // Frames at the new size, then two pictures as many frames apart as the turn is given.
    // Where the random flight ended near the Moon's orbit, the Moon sweeping past can change
    // as much as a turn does for a moment; the Moon moves on, so such a try is made again.
    const long pauseFrames = 20;
    const int tolerance = 24;
    const int tries = 3;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        ASSERT_TRUE(waitForMoreFrames(pauseFrames));
        before = picture();
        ASSERT_TRUE(waitForMoreFrames(pauseFrames));
        Image settled = picture();
        const long byAnimation = countDifferentPixels(before, settled, tolerance);
        ASSERT_TRUE(typeText(display, std::string(36, 'd'))); // 36 turns of 5 degrees
        const long enough =
            std::max(3 * byAnimation, long{EXPECTED_WINDOW_WIDTH * EXPECTED_WINDOW_HEIGHT / 4});
        bool answered = waitUntilPicture(
            [&](const Image &p) { return countDifferentPixels(settled, p, tolerance) > enough; },
            &after);
        const long byTurn = countDifferentPixels(settled, after, tolerance);
        std::cout << "try " << attempt << ": pixels changed: " << byAnimation
                  << " by the animation, " << byTurn << " by the half turn\n";
        if (answered) {
            break;
        }
        EXPECT_LT(attempt, tries) << "a half turn changed " << byTurn
                                  << " pixels; the animation alone " << byAnimation;
    }

    ASSERT_TRUE(close()) << "kestravo did not end when its window was closed";
    EXPECT_TRUE(exitedCleanly()) << "kestravo " << state();
    EXPECT_EQ(output(), controlsText());
}

} // namespace
