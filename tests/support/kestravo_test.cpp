// The fixture that runs the real kestravo; see kestravo_test.h.
#include "kestravo_test.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

// Frames to wait after input for it to show: the frame being drawn when the input came may
// not have it yet, the next one has, and two more let the server's copy of it catch up.
static const int SETTLE_FRAMES = 5;
// Frames to wait for after the window appears: the first is drawn as soon as it is mapped,
// the others make sure that the server shows it.
static const int FIRST_FRAMES = 3;

// --- The private display ------------------------------------------------------------------

namespace {

// The process's own X server, asked to end when the process ends, after every handler that
// might still talk to it (those are registered later, so they run first).
struct ProcessDisplay {
    PrivateDisplay server;
    std::string error;
    bool ready = false;
    ProcessDisplay() {
        ready = startPrivateDisplay(&server, WAIT_TIMEOUT, &error);
        if (ready) {
            setenv("DISPLAY", server.name.c_str(), 1);
        }
    }
    ~ProcessDisplay() {
        stopPrivateDisplay(&server);
    }
};

// The process's own GNOME desktop, ended when the process ends, like the display above.
struct ProcessDesktop {
    PrivateDesktop desktop;
    std::string error;
    bool ready = false;
    ProcessDesktop() {
        ready = startPrivateDesktop(&desktop, WAIT_TIMEOUT, &error);
        if (ready) {
            setenv("DISPLAY", desktop.name.c_str(), 1);
            setenv("XAUTHORITY", desktop.authority.c_str(), 1);
        }
    }
    ~ProcessDesktop() {
        stopPrivateDesktop(&desktop);
    }
};

// The one connection of this process to its display, open until the process ends.
Display *sharedConnection(std::string *error) {
    static std::string openError;
    static Display *connection = openDisplay(&openError);
    *error = openError;
    return connection;
}

} // namespace

bool usePrivateDisplay(std::string *error) {
    static ProcessDisplay display;
    *error = display.error;
    return display.ready;
}

bool usePrivateGnomeDesktop(std::string *error) {
    static ProcessDesktop desktop;
    *error = desktop.error;
    return desktop.ready;
}

// --- Starting and ending ------------------------------------------------------------------

bool KestravoTest::useDisplay(std::string *error) {
    return usePrivateDisplay(error);
}

void KestravoTest::SetUp() {
    std::string error;
    ASSERT_TRUE(useDisplay(&error)) << error;
    display = sharedConnection(&error);
    ASSERT_NE(display, nullptr) << error;
}

void KestravoTest::TearDown() {
    if (display != nullptr && window != 0 && running()) {
        resume(); // in case the test stopped while the program was paused
        // Closed as a user closes it; a program that ignores that is ended all the same.
        closeWindow(display, window);
        if (!waitForExit(process, WAIT_TIMEOUT)) {
            ADD_FAILURE() << "kestravo did not end when its window was closed";
        }
    }
    killProcess(process);
    if (process.outputFd >= 0) {
        readToEnd(process.outputFd, 0.0);
    }
    // The server destroys a dead client's window a moment later; a later test in this process
    // must not find it.
    if (display != nullptr && window != 0) {
        waitForWindowGone(display, window, WAIT_TIMEOUT);
    }
    if (!how_.winePrefix.empty()) {
        endWinePrefix(how_.winePrefix, WAIT_TIMEOUT);
    }
    scratchDirs_.clear();
}

std::string KestravoTest::scratchDir() {
    scratchDirs_.push_back(std::make_unique<ScratchDir>());
    return scratchDirs_.back()->path;
}

void KestravoTest::start(const std::string &dir, const KestravoLaunch &how) {
    how_ = how;
    swapLog_ = scratchDir() + "/frames.log";
    // Only a window that was not there before is this start's.
    std::vector<Window> before = listWindows(display, EXPECTED_TITLE);

    Launch launch;
    std::vector<std::string> command = how.runner;
    command.push_back(how.program.empty() ? KESTRAVO_BINARY : how.program);
    command.insert(command.end(), how.args.begin(), how.args.end());
    launch.program = command.front();
    launch.args.assign(command.begin() + 1, command.end());
    launch.workDir = dir;
    launch.output = how.output;
    launch.outputFile = how.outputFile;
    launch.errorFile = how.errorFile;
    launch.winePrefix = how.winePrefix;
    useSwapClock(&launch, swapLog_);
    launch.environment.insert(launch.environment.end(), how.environment.begin(),
                              how.environment.end());
    std::string error;
    process = startProcess(launch, &error);
    ASSERT_GT(process.pid, 0) << error;

    // Wine makes its prefix on the first start there, which takes far longer than any wait.
    const double timeout = how.winePrefix.empty() ? how.timeout : WINE_START_TIMEOUT;
    window = waitForWindow(display, EXPECTED_TITLE, before, timeout, &process);
    ASSERT_NE(window, 0u) << "no window appeared; kestravo " << state();
    ASSERT_TRUE(waitForFramesSwapped(FIRST_FRAMES, timeout))
        << "no frame was drawn; kestravo " << state();
    focusWindow(display, window);
}

bool KestravoTest::close(double timeout) {
    closeWindow(display, window);
    if (!waitForExit(process, timeout)) {
        return false;
    }
    output();
    return true;
}

bool KestravoTest::running() {
    return isRunning(process);
}

bool KestravoTest::exitedCleanly() {
    return !running() && process.exited && WIFEXITED(process.status) &&
           WEXITSTATUS(process.status) == 0;
}

std::string KestravoTest::state() {
    return describeState(process);
}

std::string KestravoTest::output() {
    if (how_.output == Output::File) {
        return readFile(how_.outputFile);
    }
    if (process.outputFd >= 0 && !running()) {
        printed_ = readToEnd(process.outputFd, WAIT_TIMEOUT);
    }
    return printed_;
}

// --- Frames -------------------------------------------------------------------------------

long KestravoTest::framesSwapped() {
    return ::framesSwapped(swapLog_);
}

bool KestravoTest::waitForFramesSwapped(long total, double timeout) {
    return ::waitForFramesSwapped(swapLog_, process, total, timeout);
}

bool KestravoTest::waitForMoreFrames(long frames, double timeout) {
    return ::waitForMoreFrames(swapLog_, process, frames, timeout);
}

bool KestravoTest::settle() {
    return waitForMoreFrames(SETTLE_FRAMES);
}

void KestravoTest::pause() {
    pauseProcess(process);
}

void KestravoTest::resume() {
    resumeProcess(process);
}

bool KestravoTest::waitForStopAt(long frame, double timeout) {
    return ::waitForStopAt(swapLog_, process, frame, timeout);
}

// --- The picture --------------------------------------------------------------------------

Image KestravoTest::picture() {
    return grabWindow(display, window);
}

bool KestravoTest::waitUntilPicture(const std::function<bool(const Image &)> &wanted, Image *last,
                                    double timeout) {
    double deadline = nowSeconds() + timeout;
    for (;;) {
        *last = picture();
        if (!last->rgb.empty() && wanted(*last)) {
            return true;
        }
        if (nowSeconds() > deadline || !running()) {
            return false;
        }
        sleepSeconds(0.02);
    }
}

// --- Pictures -----------------------------------------------------------------------------

Rgb pixelAt(const Image &image, int x, int y) {
    const unsigned char *p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

long countDifferentPixels(const Image &a, const Image &b, int tolerance) {
    if (a.width != b.width || a.height != b.height) {
        return static_cast<long>(a.width) * a.height;
    }
    long count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            count += near(pixelAt(a, x, y), pixelAt(b, x, y), tolerance) ? 0 : 1;
        }
    }
    return count;
}
