// The program on GNOME's desktop, as most people run it on Debian and Ubuntu: an X client of
// Xwayland, under GNOME's own compositor, mutter, which manages, decorates and places its
// window. Each test runs on a private GNOME desktop of its own (xdrive.h), never the user's,
// and checks what a person there would see: the window with its title, tied to the desktop
// entry by its class and showing its icon, the scene moving and answering the keys, and the
// program ending as the window does, whether the window manager closes it or another program
// destroys it.
#include "e2e_support.h"

namespace {

class UnderGnome : public SceneTest {
  protected:
    bool useDisplay(std::string *error) override {
        return usePrivateGnomeDesktop(error);
    }
};

TEST_F(UnderGnome, TheWindowIsTheDesktopEntrysWithItsTitleAndIcon) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());

    Geometry geometry;
    ASSERT_NO_FATAL_FAILURE(expectOneWindowTitledAndSized(display, window, &geometry));
    // The window manager places it, below its title bar: wholly on the screen.
    EXPECT_GE(geometry.x, 0);
    EXPECT_GE(geometry.y, 0);
    EXPECT_LE(geometry.x + geometry.width, PRIVATE_SCREEN_WIDTH);
    EXPECT_LE(geometry.y + geometry.height, PRIVATE_SCREEN_HEIGHT);

    expectTheDesktopEntrysClass(display, window);
    expectTheInstalledIcon(display, window);
}

TEST_F(UnderGnome, ThePictureMovesAndTheKeysTurnTheViewToTheSun) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());

    const int changes = 3;
    EXPECT_EQ(waitForPictureChanges(display, window, changes, WAIT_TIMEOUT), changes)
        << "the spinning Earth does not move the picture";

    // 27 turns of 5 degrees to the left take the view from the Earth to the sun, whose white
    // core then lies at the centre of the window and the Earth behind the eye.
    ASSERT_TRUE(typeText(display, std::string(27, 'a')));
    const int cx = EXPECTED_WINDOW_WIDTH / 2, cy = EXPECTED_WINDOW_HEIGHT / 2;
    Image image;
    EXPECT_TRUE(waitUntilPicture(
        [&](const Image &p) {
            const Rgb core = pixelAt(p, cx, cy);
            return core.r >= 240 && core.g >= 240 && core.b >= 220;
        },
        &image))
        << "the sun never came to the centre; kestravo " << state();
    EXPECT_EQ(largestBlob(image, isEarthColour).area, 0) << "the Earth is still in view";
}

TEST_F(UnderGnome, TheWindowManagersCloseEndsItWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());

    // As the close button or Alt+F4 does: mutter asks the program to close its window.
    askWindowManagerToClose(display, window);
    ASSERT_TRUE(waitForExit(process, WAIT_TIMEOUT)) << "kestravo did not end when closed";
    EXPECT_EQ(state(), "exited with status 0");
    EXPECT_TRUE(waitForWindowGone(display, window, WAIT_TIMEOUT));
}

TEST_F(UnderGnome, ADestroyedWindowEndsIt) {
    KestravoLaunch how;
    how.errorFile = scratchDir() + "/stderr.txt";
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures(how));

    expectTheEndWhenTheWindowIsDestroyed(how.errorFile);
}

} // namespace
