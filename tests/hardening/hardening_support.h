// Shared pieces of the hardening tests: scratch directories, bitmap files of any shape, and the
// real kestravo in a window of its own, started through a command of the test's choosing (the
// program itself, or the program under valgrind) and closed as a user closes it.
#pragma once

#include "program_facts.h"
#include "xdrive/xdrive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The longest any single wait may take before a test gives up on it.
constexpr double WAIT_LIMIT = 30.0; // seconds

// --- Files --------------------------------------------------------------------------------

// A new directory under $TMPDIR (or /tmp), removed with everything in it when the object goes.
// Symbolic links in it are removed, never followed.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    const std::string &path() const {
        return path_;
    }
    std::string file(const std::string &name) const {
        return path_ + "/" + name;
    }

  private:
    std::string path_;
};

struct Colour {
    unsigned char r, g, b;
};

// Writes a Windows bitmap: the 14-byte file header and the 40-byte info header, a palette of
// 256 entries when bitsPerPixel is 8, then the rows, each padded to a multiple of four bytes.
// A negative height stores the rows top-down, as the format allows. colourAt gets the column
// and the row in file order. At 8 bits per pixel the colour's red is taken as the palette
// index, and palette entry i is the colour (i, 255 - i, 128).
void writeBmp(const std::string &path, int width, int height, int bitsPerPixel,
              const std::function<Colour(int column, int row)> &colourAt);

// The same picture in the one shape kestravo reads: 256 by 256, 24 bits, bottom-up.
void writeSolidBmp(const std::string &path, Colour colour);

// Writes bytes to a new file; fails the test if it cannot.
void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes);

// --- The running program ------------------------------------------------------------------

// The kestravo binary under test.
std::string kestravoBinary();

// One start of the program. The destructor ends a process that is still running and waits
// until its window is gone, so that the next test finds a clean screen.
class RunningKestravo {
  public:
    explicit RunningKestravo(Display *display) : display_(display) {}
    ~RunningKestravo();
    RunningKestravo(const RunningKestravo &) = delete;
    RunningKestravo &operator=(const RunningKestravo &) = delete;

    // Runs command (its first word is the executable) in dir with its standard output in a
    // pipe, and waits for a new kestravo window to be on the screen. False, with the reason,
    // if none appears within `timeout` seconds.
    bool start(const std::vector<std::string> &command, const std::string &dir, double timeout,
               std::string *why);

    // Sends WM_DELETE_WINDOW, as a window manager does, and waits for the process to end.
    // False if it is still running after `timeout` seconds.
    bool close(double timeout);

    bool running() {
        return isRunning(process_);
    }
    // After close: true if the process ended by exit(0).
    bool exitedCleanly() const;
    std::string describe() {
        return describeState(process_);
    }
    // Everything the program wrote to its standard output; call it once the process ended.
    std::string output();

    Window window() const {
        return window_;
    }
    pid_t pid() const {
        return process_.pid;
    }

    // Gives the window the keyboard focus and puts the pointer on it.
    void focus();
    // Grabs the window until the picture satisfies wanted; returns the last picture grabbed and
    // whether it did.
    bool waitForPicture(const std::function<bool(const Image &)> &wanted, double timeout,
                        Image *last);

  private:
    Display *display_;
    Process process_;
    Window window_ = 0;
    std::string output_;
};

// Base of the tests that need the X display: opens it, or skips the test without one.
class OnScreen : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    Display *display = nullptr;
};

// --- Pictures -----------------------------------------------------------------------------

Colour pixelAt(const Image &image, int x, int y);
// True when every channel of a and b is within tolerance of each other.
bool near(Colour a, Colour b, int tolerance);
// The number of pixels of two pictures of one size that differ by more than tolerance in some
// channel.
long countDifferentPixels(const Image &a, const Image &b, int tolerance);

std::ostream &operator<<(std::ostream &out, Colour c);
