// The controls, driven through the X server as a person would drive them and judged by where
// the Earth's disc ends up. Turning moves the whole scene across the window the other way:
// turning right slides the Earth to the left, looking up slides it down. Flying toward the
// Earth makes its disc larger. Each case starts a fresh program, so the camera starts at its
// place 353.55 units from the Earth, looking straight at it.
#include "e2e_support.h"

#include <cmath>

namespace {

// Where a point straight ahead appears after the view turns by the given degrees: the focal
// length times the tangent.
double screenShift(double degrees) {
    const double pi = 3.14159265358979;
    return focalLength() * std::tan(degrees * pi / 180.0);
}

// --- Turning ------------------------------------------------------------------------------

struct Drag {
    int x, y;   // start, window pixels
    int dx, dy; // movement, pixels
    unsigned int button;
};

const int MID_X = EXPECTED_WINDOW_WIDTH / 2;
const int MID_Y = EXPECTED_WINDOW_HEIGHT / 2;
const unsigned int LEFT = 1, MIDDLE = 2, RIGHT = 3;

struct TurnCase {
    const char *name;
    std::string keys;
    std::vector<Drag> drags;
    double heading; // expected turn, degrees: positive is to the right
    double pitch;   // positive is up
};

// Names the case in messages, instead of dumping its bytes.
void PrintTo(const TurnCase &tested, std::ostream *out) {
    *out << tested.name;
}

class Turning : public SceneTest, public testing::WithParamInterface<TurnCase> {};

TEST_P(Turning, MovesTheEarthAcrossTheWindow) {
    const TurnCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
    Blob before = earth();
    ASSERT_NEAR(before.x, CENTRE_X, 3.0);
    ASSERT_NEAR(before.y, CENTRE_Y, 3.0);

    // Held still while the input is sent, the program takes all of it between two frames. A
    // drag with the right button, which also flies forward on every frame while it is down,
    // then flies not at all, and only its turn is judged.
    pause();
    ASSERT_TRUE(typeText(display, c.keys));
    for (const Drag &drag : c.drags) {
        dragInWindow(display, window, drag.x, drag.y, drag.dx, drag.dy, drag.button);
    }
    resume();
    ASSERT_TRUE(settle());

    // Turning right slides the scene left; looking up slides it down the window.
    Blob after = earth();
    ASSERT_GT(after.area, 100) << "the Earth left the view";
    EXPECT_NEAR(after.x, CENTRE_X - screenShift(c.heading), 20.0);
    EXPECT_NEAR(after.y, CENTRE_Y + screenShift(c.pitch), 20.0);
}

// Four key presses of 5 degrees and a drag of 20 pixels at a degree each turn alike.
INSTANTIATE_TEST_SUITE_P(
    Controls, Turning,
    testing::Values(
        TurnCase{"KeyDTurnsRight", "dddd", {}, 20, 0},
        TurnCase{"KeyATurnsLeft", "aaaa", {}, -20, 0}, TurnCase{"KeyXLooksUp", "xxxx", {}, 0, 20},
        TurnCase{"KeyZLooksDown", "zzzz", {}, 0, -20}, TurnCase{"UpperCaseD", "DDDD", {}, 20, 0},
        TurnCase{"UpperCaseA", "AAAA", {}, -20, 0}, TurnCase{"UpperCaseX", "XXXX", {}, 0, 20},
        TurnCase{"UpperCaseZ", "ZZZZ", {}, 0, -20}, TurnCase{"TurnsAddUp", "dadxxzdd", {}, 15, 5},
        TurnCase{"DragRightTurnsRight", "", {{MID_X, MID_Y, 20, 0, LEFT}}, 20, 0},
        TurnCase{"DragLeftTurnsLeft", "", {{MID_X, MID_Y, -20, 0, LEFT}}, -20, 0},
        TurnCase{"DragDownLooksUp", "", {{MID_X, MID_Y, 0, 20, LEFT}}, 0, 20},
        TurnCase{"DragUpLooksDown", "", {{MID_X, MID_Y, 0, -20, LEFT}}, 0, -20},
        TurnCase{"DragWithMiddleButton", "", {{MID_X, MID_Y, 20, 0, MIDDLE}}, 20, 0},
        TurnCase{"DragWithRightButton", "", {{MID_X, MID_Y, 0, 20, RIGHT}}, 0, 20},
        // A drag counts from where its button went down, wherever the last ended.
        TurnCase{"DragsFromElsewhereAddUp",
                 "",
                 {{MID_X, MID_Y, 10, 0, LEFT}, {100, 100, 10, 0, LEFT}},
                 20,
                 0},
        TurnCase{"KeysAndDragsAgree", "dd", {{MID_X, MID_Y, 10, 0, LEFT}}, 20, 0}),
    [](const testing::TestParamInfo<TurnCase> &tested) { return tested.param.name; });

// --- Flying -------------------------------------------------------------------------------

struct FlyCase {
    const char *name;
    char key;
    double distance; // expected change of the distance to the Earth, world units
};

// Names the case in messages, instead of dumping its bytes.
void PrintTo(const FlyCase &tested, std::ostream *out) {
    *out << tested.name;
}

class Flying : public SceneTest, public testing::WithParamInterface<FlyCase> {};

TEST_P(Flying, HalfAUnitPerKeyAlongTheView) {
    const FlyCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
    double before = distanceToEarth(earth());

    // Half a unit is too little to see against 353; three hundred presses make 150 units.
    ASSERT_TRUE(typeText(display, std::string(300, c.key)));
    ASSERT_TRUE(settle());

    Blob after = earth();
    EXPECT_NEAR(distanceToEarth(after) - before, c.distance, 20.0);
    // Straight along the view, the Earth stays where it was on the screen.
    EXPECT_NEAR(after.x, CENTRE_X, 3.0);
    EXPECT_NEAR(after.y, CENTRE_Y, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Flying,
    testing::Values(FlyCase{"KeyWForward", 'w', -150}, FlyCase{"KeySBackward", 's', +150},
                    FlyCase{"UpperCaseW", 'W', -150}, FlyCase{"UpperCaseS", 'S', +150}),
    [](const testing::TestParamInfo<FlyCase> &tested) { return tested.param.name; });

TEST_F(Flying, RightButtonHeldFliesHalfAUnitAFrameUntilReleased) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
    const double before = distanceToEarth(earth());

    // The camera moves half a unit on every frame drawn while the button is down. The program
    // is held still at the press and at the release, so it sees them between two counted
    // frames, and the flight is judged by the frames drawn in between, however fast or slowly
    // this machine draws them.
    const long heldFrames = 200; // half a unit each: 100 units, well short of the Earth
    pause();
    pressButton(display, RIGHT);
    const long pressed = framesSwapped();
    resume();
    ASSERT_TRUE(waitForFramesSwapped(pressed + heldFrames)) << "kestravo " << state();
    pause();
    releaseButton(display, RIGHT);
    const long released = framesSwapped();
    resume();
    ASSERT_TRUE(settle());

    Blob flown = earth();
    ASSERT_GT(flown.area, 100) << "the Earth left the view";
    const double distance = distanceToEarth(flown);
    EXPECT_NEAR(before - distance, 0.5 * (released - pressed), 5.0)
        << released - pressed << " frames drawn while the button was down";
    EXPECT_NEAR(flown.x, CENTRE_X, 3.0) << "the flight left the line of sight";
    EXPECT_NEAR(flown.y, CENTRE_Y, 3.0) << "the flight left the line of sight";

    // Released, the camera stays put however many frames go by.
    const long stillFrames = 30;
    ASSERT_TRUE(waitForMoreFrames(stillFrames));
    EXPECT_NEAR(distanceToEarth(earth()), distance, 2.0);
}

// --- Everything else ----------------------------------------------------------------------

class OtherInput : public SceneTest {
  protected:
    // Checks that the Earth's disc is still as it was at the start.
    void expectCameraUnchanged(const std::string &what) {
        ASSERT_TRUE(isRunning(process)) << what << " ended kestravo: " << describeState(process);
        ASSERT_TRUE(settle()) << what;
        Blob now = earth();
        EXPECT_NEAR(now.x, startDisc.x, 1.5) << what;
        EXPECT_NEAR(now.y, startDisc.y, 1.5) << what;
        EXPECT_NEAR(distanceToEarth(now), startDistance, 2.0) << what;
    }

    Blob startDisc;
    double startDistance = 0.0;
};

// Each key is pressed ten times: a key that moved the camera by even one step each time would
// shift or resize the disc beyond what the Earth's spin does to it; one that quit would end it.
TEST_F(OtherInput, LeavesTheCameraWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(startWithTestTextures());
    startDisc = earth();
    startDistance = distanceToEarth(startDisc);

    for (const char *text : {"q", "Q", "e", "c", "1", "0", " ", "+", "-", "<", ",", "."}) {
        ASSERT_TRUE(typeText(display, std::string(10, text[0])));
        ASSERT_NO_FATAL_FAILURE(expectCameraUnchanged(std::string("key '") + text + "'"));
    }
    for (const char *key : {"Escape", "Return", "Tab", "BackSpace", "Left", "Right", "Up", "Down",
                            "Page_Up", "Page_Down", "Home", "F1"}) {
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(tapKey(display, key)) << key;
        }
        ASSERT_NO_FATAL_FAILURE(expectCameraUnchanged(std::string("key ") + key));
    }

    // Moving the mouse with no button down turns nothing.
    Geometry geometry;
    ASSERT_TRUE(windowGeometry(display, window, &geometry));
    for (int step = 0; step <= 40; ++step) {
        int along = step <= 20 ? step : 40 - step;
        movePointer(display, geometry.x + MID_X + 10 * along, geometry.y + MID_Y + 5 * along);
        sleepSeconds(0.005);
    }
    ASSERT_NO_FATAL_FAILURE(expectCameraUnchanged("moving the mouse with no button down"));
}

} // namespace
