// The window as any other X client sees it: its title, size and place on the screen, and a
// program that lives exactly as long as its window, ending when a window manager would close
// it. An option the program does not know must change none of this. A program that cannot
// open its window must be reported as soon as it ends, not after the whole wait for the window.
#include "e2e_support.h"

#include <gtest/gtest-spi.h>

namespace {

struct ArgsCase {
    const char *name;
    std::vector<std::string> args;
};

// Names the case in messages, instead of dumping its bytes.
void PrintTo(const ArgsCase &tested, std::ostream *out) {
    *out << tested.name;
}

// Frames the program draws before its window is closed.
const long RUN_FRAMES = 100;

class WindowSeenFromX : public KestravoTest, public testing::WithParamInterface<ArgsCase> {
  protected:
    // Starts kestravo with the case's arguments in an empty folder.
    void startWithArgs() {
        KestravoLaunch how;
        how.args = GetParam().args;
        start(scratchDir(), how);
    }
};

TEST_P(WindowSeenFromX, HasItsTitleSizeAndPlace) {
    ASSERT_NO_FATAL_FAILURE(startWithArgs());

    Geometry geometry;
    ASSERT_NO_FATAL_FAILURE(expectOneWindowTitledAndSized(display, window, &geometry));
    // No window manager moves it on this screen, so it lands where the program asked.
    EXPECT_EQ(geometry.x, EXPECTED_WINDOW_X);
    EXPECT_EQ(geometry.y, EXPECTED_WINDOW_Y);
}

TEST_P(WindowSeenFromX, RunsUntilTheWindowIsClosed) {
    ASSERT_NO_FATAL_FAILURE(startWithArgs());

    ASSERT_TRUE(waitForMoreFrames(RUN_FRAMES)) << "kestravo " << state();

    ASSERT_TRUE(close()) << "kestravo did not end when closed";
    EXPECT_EQ(state(), "exited with status 0");
    EXPECT_TRUE(waitForWindowGone(display, window, WAIT_TIMEOUT));
}

INSTANTIATE_TEST_SUITE_P(Args, WindowSeenFromX,
                         testing::Values(ArgsCase{"NoOptions", {}},
                                         ArgsCase{"UnknownOption", {"--no-such-option"}}),
                         [](const testing::TestParamInfo<ArgsCase> &tested) {
                             return tested.param.name;
                         });

// Without an X server to reach, kestravo ends at once. The fixture waits for its window with
// a limit far beyond any start, and must give up when the program ends, naming how it ended.
class NoDisplayToReach : public KestravoTest {};

TEST_F(NoDisplayToReach, TheWaitForTheWindowEndsWithTheProgram) {
    KestravoLaunch how;
    how.environment = {"DISPLAY="};
    how.timeout = 2 * WAIT_TIMEOUT; // far beyond any start, short of the ctest limit
    testing::TestPartResultArray failures;
    const double started = nowSeconds();
    {
        testing::ScopedFakeTestPartResultReporter intercepted(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        start(scratchDir(), how);
    }
    const double waited = nowSeconds() - started;

    ASSERT_EQ(failures.size(), 1) << "the start was expected to fail once";
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("no window appeared; kestravo exited with status "), std::string::npos)
        << message;
    EXPECT_LT(waited, how.timeout) << "the wait went on after the program had ended";
}

} // namespace

// What a desktop reads from the window beyond its title: the class that ties it to the
// installed desktop entry, and the icon that window lists show. And a window destroyed by
// another program, as `xdotool windowclose` does it, ends the program at once, saying so,
// rather than leaving it drawing into nothing.
using WindowOnTheDesktop = SceneTest;

TEST_F(WindowOnTheDesktop, CarriesTheEntrysClassAndTheInstalledIcon) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());

    expectTheDesktopEntrysClass(display, window);
    expectTheInstalledIcon(display, window);
}

TEST_F(WindowOnTheDesktop, DestroyedFromOutsideEndsTheProgram) {
    KestravoLaunch how;
    how.errorFile = scratchDir() + "/stderr.txt";
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures(how));

    expectTheEndWhenTheWindowIsDestroyed(how.errorFile);
}
