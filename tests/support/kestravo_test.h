// The fixture of every test that runs the real kestravo and drives it as an X client.
//
// Each test process has an X display of its own, a private Xvfb, so tests run side by side
// and nothing ever reaches the screen of the person at the machine: no window appears there
// and no synthetic key lands in their editor. The program is started with the swap clock
// loaded, so the test counts the frames it draws and waits for frames, never for time. Time
// comes in only as a generous timeout on each wait. However the test ends, the program is
// ended, its window is gone and its scratch folders are removed before the next test begins.
#pragma once

#include "expected_program.h"
#include "helpers.h"
#include "xdrive/xdrive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The longest any one wait may take before the test gives up on it. Generous, because a
// machine busy with other work draws slowly under the sanitizers, and slow is not wrong.
constexpr double WAIT_TIMEOUT = 60.0; // seconds

// Points DISPLAY at a private X display, started on the first call in this process and ended
// with the process. False, with the reason, if none could be started.
bool usePrivateDisplay(std::string *error);
// The same on a private GNOME desktop: Xwayland under GNOME's compositor (xdrive.h). A process
// uses one kind of display or the other, never both.
bool usePrivateGnomeDesktop(std::string *error);

// How the fixture starts kestravo: what xdrive's Launch says for any program, in the terms a
// test needs.
struct KestravoLaunch {
    std::string program;             // the program to run; empty for the kestravo built here
    std::string winePrefix;          // for a Windows program: the Wine prefix to run it in
    std::vector<std::string> args;   // the program's own arguments
    std::vector<std::string> runner; // a command to run it under (valgrind and its options)
    Output output = Output::Pipe;    // where its standard output goes
    std::string outputFile;          // for Output::File
    std::string errorFile;           // where its standard error goes; empty for ours
    double timeout = WAIT_TIMEOUT;   // for its window and its first frames
    // "NAME=value" settings for it, beside the swap clock's own (KESTRAVO_SWAP_STOP_AT...)
    std::vector<std::string> environment;
};

class KestravoTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Points DISPLAY at the display the test runs on: a private Xvfb, unless a fixture says
    // otherwise.
    virtual bool useDisplay(std::string *error);

    // Starts kestravo in dir, waits for its window and its first frames, and gives the window
    // the keyboard focus and the pointer. Use it through ASSERT_NO_FATAL_FAILURE. A test may
    // start another program once the one before has ended (see close()).
    void start(const std::string &dir, const KestravoLaunch &how = {});
    // A new scratch folder, removed after the test.
    std::string scratchDir();

    // --- Frames ---------------------------------------------------------------------------
    // Counted by the swap clock (see xdrive.h). The frames the program has swapped to the
    // screen so far.
    long framesSwapped();
    // Waits until the program has swapped `total` frames since it started; false at the
    // timeout, or at once if it ended.
    bool waitForFramesSwapped(long total, double timeout = WAIT_TIMEOUT);
    // Waits for `frames` more frames than it has swapped so far.
    bool waitForMoreFrames(long frames, double timeout = WAIT_TIMEOUT);
    // Waits for a few more frames, so that the input sent so far shows in the window.
    bool settle();
    // Stops the program where it is, and lets it go on: input sent in between reaches it all
    // at once, between two frames.
    void pause();
    void resume();
    // For a program started with KESTRAVO_SWAP_STOP_AT=frame: waits until it has stopped itself
    // there, with that frame on the screen. False at the timeout, or if it ended instead.
    bool waitForStopAt(long frame, double timeout = WAIT_TIMEOUT);

    // --- The picture ----------------------------------------------------------------------
    Image picture();
    // Grabs the window until the picture satisfies wanted; returns whether it did, with the
    // last picture grabbed in *last. False at the timeout, or at once if the program ended.
    bool waitUntilPicture(const std::function<bool(const Image &)> &wanted, Image *last,
                          double timeout = WAIT_TIMEOUT);

    // --- Its end --------------------------------------------------------------------------
    // Sends WM_DELETE_WINDOW, as a window manager does, and waits for the process to end.
    bool close(double timeout = WAIT_TIMEOUT);
    bool running();
    // After its end: true if it ended by exit(0).
    bool exitedCleanly();
    // "running", "exited with status N"..., for messages.
    std::string state();
    // Everything the program printed; call it once the process ended.
    std::string output();

    Display *display = nullptr;
    Process process;
    Window window = 0;

  private:
    std::vector<std::unique_ptr<ScratchDir>> scratchDirs_;
    KestravoLaunch how_;
    std::string swapLog_; // the swap clock's log of the frames
    std::string printed_; // what came through the pipe
};

// --- Pictures -----------------------------------------------------------------------------

Rgb pixelAt(const Image &image, int x, int y);
// True when every channel of a and b is within tolerance of each other.
bool near(Rgb a, Rgb b, int tolerance);
// The number of pixels of two pictures of one size that differ by more than tolerance in some
// channel; every pixel when the sizes differ.
long countDifferentPixels(const Image &a, const Image &b, int tolerance);
