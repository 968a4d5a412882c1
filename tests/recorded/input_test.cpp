// The keyboard and mouse handlers and the idle callback: how each input moves or turns the
// camera, starting from the camera's initial state.
#include "camera/camera.h"

#include "recording.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

namespace {

// Each test starts from the camera's initial state, (-250, 0, -250) with heading 45 and pitch 0,
// and with no button held or mouse position recorded. The looping tests call SetUp again for each
// case.
class Input : public testing::Test {
  protected:
    void SetUp() override {
        resetCamera();
        rightButtonDown = 0;
        lastMouseX = 0;
        lastMouseY = 0;
    }
    static void press(unsigned char key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            keyboard(key, 17, 23);
        }
    }
};

// EXPECT_FLOAT_EQ allows a few units in the last place, because the positions come from sines and
// cosines.
void expectPosition(Vec3 expected) {
    EXPECT_FLOAT_EQ(cameraPos.x, expected.x);
    EXPECT_FLOAT_EQ(cameraPos.y, expected.y);
    EXPECT_FLOAT_EQ(cameraPos.z, expected.z);
}

} // namespace

TEST_F(Input, WAndSMoveHalfAUnitAlongTheViewInEitherCase) {
    for (unsigned char forward : {'w', 'W'}) {
        for (unsigned char backward : {'s', 'S'}) {
            SetUp();
            press(forward);
            // A step of 0.5 at heading 45 moves x by 0.5·sin 45 ≈ 0.35355. Since the world z is
            // -cameraPos.z, cameraPos.z also rises by 0.35355. The backward step returns to
            // exactly -250.
            expectPosition({-249.64645f, 0.0f, -249.64645f});
            EXPECT_EQ(cameraHeading, 45.0f);
            EXPECT_EQ(cameraPitch, 0.0f);
            press(backward);
            expectPosition({-250.0f, 0.0f, -250.0f});
        }
    }
}

TEST_F(Input, TurningKeysChangeHeadingAndPitchByFiveWithoutWrapping) {
    struct Case {
        unsigned char key;
        int times;
        float heading, pitch;
    };
    // 'a' and 'z' subtract 5 and 'd' and 'x' add 5. For example, ten presses of 'a' take the
    // heading from 45 to -5, and nineteen of 'x' take the pitch from 0 to 95, with no wrap or
    // clamp applied.
    const Case cases[] = {
        {'a', 4, 25.0f, 0.0f},     {'A', 4, 25.0f, 0.0f},   {'a', 10, -5.0f, 0.0f},
        {'d', 63, 360.0f, 0.0f},   {'D', 64, 365.0f, 0.0f}, {'z', 3, 45.0f, -15.0f},
        {'Z', 20, 45.0f, -100.0f}, {'x', 19, 45.0f, 95.0f}, {'X', 1, 45.0f, 5.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " x" << c.times);
        SetUp();
        press(c.key, c.times);
        EXPECT_EQ(cameraHeading, c.heading);
        EXPECT_EQ(cameraPitch, c.pitch);
        EXPECT_EQ(cameraRoll, 0.0f);
        expectPosition({-250.0f, 0.0f, -250.0f});
    }
}

TEST_F(Input, OtherKeysChangeNothingAndNoKeyRequestsARedisplay) {
    std::vector<std::string> calls = callsOf([] {
        for (int key = 0; key < 256; ++key) {
            // Every other key code from 0 to 255 passes through keyboard. The empty recording
            // shows that no key, not even 'w', posts a redisplay; redraws come from idle.
            if (std::string("wWsSaAdDzZxX").find(char(key)) == std::string::npos) {
                keyboard(static_cast<unsigned char>(key), 0, 0);
            }
        }
    });
    expectPosition({-250.0f, 0.0f, -250.0f});
    EXPECT_EQ(cameraHeading, 45.0f);
    EXPECT_EQ(cameraPitch, 0.0f);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(callsOf([] { press('w'); }).empty());
}

TEST_F(Input, PastStraightUpForwardStillMeansTowardTheCentreOfThePicture) {
    press('x', 19); // pitch 95: over the top, looking up and backward
    Vec3 before = cameraPos;
    press('w');
    // The eye looks along (sin H cos P, sin P, -cos H cos P) in the world, and its world z is
    // -cameraPos.z: the step must follow that line.
    float cosP = static_cast<float>(cosDeg(95.0f)), sinP = static_cast<float>(sinDeg(95.0f));
    float sinH = static_cast<float>(sinDeg(45.0f)), cosH = static_cast<float>(cosDeg(45.0f));
    // At pitch 95, cos P ≈ -0.0872, so the x step is about 0.5·0.7071·-0.0872 ≈ -0.031.
    EXPECT_NEAR(cameraPos.x - before.x, 0.5f * sinH * cosP, 1e-5);
    EXPECT_NEAR(cameraPos.y - before.y, 0.5f * sinP, 1e-5);
    EXPECT_NEAR(-(cameraPos.z - before.z), 0.5f * -cosH * cosP, 1e-5);
    EXPECT_LT(cameraPos.x - before.x, 0.0f) << "past the top, forward leans back";
}

TEST_F(Input, ADragTurnsOneDegreePerPixelFromWhereItBegan) {
    // Each motion turns the view by its offset from the previous position. From (310, 210) to
    // (290, 250), the offset of -20 across and +40 down gives heading 35 and pitch 50.
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 200);
    motion(310, 210); // 10 right, 10 down
    EXPECT_EQ(cameraHeading, 55.0f);
    EXPECT_EQ(cameraPitch, 10.0f);
    motion(310, 210); // no movement
    EXPECT_EQ(cameraHeading, 55.0f);
    EXPECT_EQ(cameraPitch, 10.0f);
    motion(290, 250);
    EXPECT_EQ(cameraHeading, 35.0f);
    EXPECT_EQ(cameraPitch, 50.0f);
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 290, 250);
    expectPosition({-250.0f, 0.0f, -250.0f});
    EXPECT_EQ(cameraRoll, 0.0f);
}

TEST_F(Input, EveryButtonRecordsThePositionButOnlyTheRightOneSetsTheFlag) {
    struct Case {
        int button, state;
        int flagAfter;
    };
    const Case cases[] = {
        {GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0}, {GLUT_LEFT_BUTTON, GLUT_DOWN, 0},
        {GLUT_RIGHT_BUTTON, GLUT_DOWN, 1},  {GLUT_LEFT_BUTTON, GLUT_UP, 1},
        {GLUT_RIGHT_BUTTON, GLUT_UP, 0},    {3, GLUT_DOWN, 0}, // the wheel
    };
    int x = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " state " << c.state);
        // Every event, including releases and the wheel, records its coordinates. Only a
        // right-button press sets the flag, and only a right-button release clears it; a left
        // release leaves it set.
        mouse(c.button, c.state, x, x + 5);
        EXPECT_EQ(rightButtonDown, c.flagAfter);
        EXPECT_EQ(lastMouseX, x);
        EXPECT_EQ(lastMouseY, x + 5);
        x += 10;
    }
    // A middle-button drag still turns the view, measured from its press.
    mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 100);
    motion(103, 100);
    // The heading is still the initial 45 here, so 3 pixels right gives 48.
    EXPECT_EQ(cameraHeading, 48.0f);
}

TEST_F(Input, TheRightButtonHeldFliesForwardOnEveryIdlePass) {
    std::vector<std::string> idleCalls = callsOf(idle);
    EXPECT_EQ(idleCalls, (std::vector<std::string>{"glutPostRedisplay()"}));
    expectPosition({-250.0f, 0.0f, -250.0f});

    mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 50, 50);
    // Each idle pass while the right button is held steps 0.5 along the view, as 'w' does, and
    // always posts one redisplay. After two passes, x and z have moved 0.70711 from -250.
    idle();
    expectPosition({-249.64645f, 0.0f, -249.64645f});
    EXPECT_EQ(callsOf(idle), (std::vector<std::string>{"glutPostRedisplay()"}));
    expectPosition({-249.29289f, 0.0f, -249.29289f});

    mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 50, 50);
    Vec3 stopped = cameraPos;
    idle();
    expectPosition(stopped);
}
