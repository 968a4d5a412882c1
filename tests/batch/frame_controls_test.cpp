// The frame's controls (web/frame_controls.h) in the call layer: one frame of the real scene,
// recorded on the stand-in, is made again to the batcher with a control set, and what reaches
// GL must be the frame's own calls with exactly the one change that the control stands for.
// Each control changed back gives the untouched frame's calls again, once the start-up state
// that it changed has been set back.
#include "batch_support.h"

#include "camera/camera.h"
#include "frame_controls.h"
#include "scene/scene.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const int BODIES = 5; // the star box, the sun's core, its halo, the Earth, the Moon

std::string call(const char *name, std::vector<double> args = {}) {
    return describe(glCall(name, std::move(args)));
}

class FrameControls : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        cameraPos = Vec3{12.5f, -3.0f, 40.0f};
        frame = recordOf(display);
    }
    void SetUp() override {
        untouched = batchedFrame();
    }
    // Every control back at its default, and a frame drawn, which sets back what they changed.
    void TearDown() override {
        setFrameControl(FRAME_STAGE, FINISHED_STAGE);
        for (int control = FRAME_STAGE + 1; control < FRAME_CONTROL_COUNT; ++control) {
            setFrameControl(control, 0);
        }
        batchedFrame();
    }

    // The frame's calls made to the batcher: what reaches GL, each draw as "draw N".
    static std::vector<std::string> batchedFrame() {
        return outline(recordOf([] {
            for (const GlCall &recorded : frame) {
                callBatcher(recorded);
            }
        }));
    }

    // The untouched frame with `inserted` put in before the call `before`.
    std::vector<std::string> with(const std::vector<std::string> &inserted,
                                  const std::string &before) const {
        std::vector<std::string> calls = untouched;
        auto at = std::find(calls.begin(), calls.end(), before);
        EXPECT_NE(at, calls.end()) << before << " is not in the frame";
        calls.insert(at, inserted.begin(), inserted.end());
        return calls;
    }

    // The untouched frame without its one call `left out`.
    std::vector<std::string> without(const std::string &leftOut) const {
        std::vector<std::string> calls = untouched;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), leftOut), 1) << leftOut;
        calls.erase(std::find(calls.begin(), calls.end(), leftOut));
        return calls;
    }

    static std::vector<GlCall> frame;   // display()'s calls, as the program makes them
    std::vector<std::string> untouched; // the frame through the batcher, no control changed
};

std::vector<GlCall> FrameControls::frame;

TEST_F(FrameControls, DrawTheFrameUpToAStageLeavingOutTheLaterBodiesAndNoOtherCall) {
    auto isDraw = [](const std::string &entry) { return entry.rfind("draw ", 0) == 0; };
    ASSERT_EQ(std::count_if(untouched.begin(), untouched.end(), isDraw), BODIES);
    for (int stage = FIRST_STAGE; stage <= FINISHED_STAGE; ++stage) {
        // Stage N keeps the first N - 1 draws, one a body, and every other call.
        std::vector<std::string> expected;
        int draws = 0;
        for (const std::string &entry : untouched) {
            if (!isDraw(entry) || ++draws < stage) {
                expected.push_back(entry);
            }
        }
        ASSERT_EQ(setFrameControl(FRAME_STAGE, stage), 1);
        EXPECT_EQ(batchedFrame(), expected) << "stage " << stage;
    }
}

// A switch, and what it changes in the first frame after it is turned on and in the first
// after it is turned off: a start-up state is set once, and set back once; a call of the
// frame is left out of every frame while the switch is on.
struct SwitchCase {
    FrameControl control;
    const char *name;
    std::vector<std::string> onChange;  // put in before the frame's glClear when turned on
    std::vector<std::string> offChange; // ... when turned off again
    std::string leftOut;                // the frame's call left out while on, if any
};

TEST_F(FrameControls, EachSwitchChangesItsOneCallAndChangedBackGivesTheUntouchedFrame) {
    const std::string clear = call("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT});
    const std::vector<SwitchCase> cases = {
        {SUN_CORE_TEXTURED, "texturing left on", {}, {}, call("glDisable", {GL_TEXTURE_2D})},
        {HALO_NOT_BLENDED, "the halo unblended", {}, {}, call("glEnable", {GL_BLEND})},
        {LIGHTING_OFF, "lighting off", {}, {}, call("glEnable", {GL_LIGHTING})},
        {TEXTURE_REPLACES_COLOUR,
         "GL_REPLACE",
         {call("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE})},
         {call("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE})},
         ""},
        {FRONT_FACES_CULLED,
         "front faces culled",
         {call("glCullFace", {GL_FRONT})},
         {call("glCullFace", {GL_BACK})},
         ""},
        {DEPTH_TEST_OFF,
         "no depth test",
         {call("glDisable", {GL_DEPTH_TEST})},
         {call("glEnable", {GL_DEPTH_TEST})},
         ""},
    };
    for (const SwitchCase &c : cases) {
        std::vector<std::string> whileOn = c.leftOut.empty() ? untouched : without(c.leftOut);
        ASSERT_EQ(setFrameControl(c.control, 1), 1) << c.name;
        std::vector<std::string> first = batchedFrame();
        std::vector<std::string> second = batchedFrame();
        std::vector<std::string> expectedFirst = whileOn;
        expectedFirst.insert(std::find(expectedFirst.begin(), expectedFirst.end(), clear),
                             c.onChange.begin(), c.onChange.end());
        EXPECT_EQ(first, expectedFirst) << c.name << ", the first frame on";
        EXPECT_EQ(second, whileOn) << c.name << ", the next frame on";

        ASSERT_EQ(setFrameControl(c.control, 0), 1) << c.name;
        EXPECT_EQ(batchedFrame(), with(c.offChange, clear)) << c.name << ", the first frame off";
        EXPECT_EQ(batchedFrame(), untouched) << c.name << ", the next frame off";
    }
}

TEST_F(FrameControls, TheStarBoxFollowingTheEyeIsDrawnUnderTheViewsTranslationToo) {
    // The star box is the frame's first draw; the translation is the program's own, as its
    // applyViewTranslation makes it for the Earth.
    std::string starBox = *std::find_if(untouched.begin(), untouched.end(), [](const auto &entry) {
        return entry.rfind("draw ", 0) == 0;
    });
    std::vector<std::string> moved = {call("glPushMatrix")};
    for (const std::string &translation :
         outline(recordOf([] { applyViewTranslation(cameraPos.x, cameraPos.y, cameraPos.z); }))) {
        moved.push_back(translation);
    }
    std::vector<std::string> expected = with(moved, starBox);
    expected.insert(std::find(expected.begin(), expected.end(), starBox) + 1, call("glPopMatrix"));

    ASSERT_EQ(setFrameControl(STAR_BOX_FOLLOWS_EYE, 1), 1);
    EXPECT_EQ(batchedFrame(), expected);
    ASSERT_EQ(setFrameControl(STAR_BOX_FOLLOWS_EYE, 0), 1);
    EXPECT_EQ(batchedFrame(), untouched);
}

TEST_F(FrameControls, AValueOutOfRangeOrAnUnknownControlIsRefusedAndChangesNothing) {
    const std::pair<int, int> refused[] = {
        {-1, 1},
        {FRAME_CONTROL_COUNT, 1},
        {FRAME_STAGE, FIRST_STAGE - 1},
        {FRAME_STAGE, FINISHED_STAGE + 1},
        {HALO_NOT_BLENDED, 2},
        {DEPTH_TEST_OFF, -1},
    };
    for (const auto &[control, value] : refused) {
        EXPECT_EQ(setFrameControl(control, value), 0) << control << " = " << value;
    }
    EXPECT_EQ(batchedFrame(), untouched);
}

} // namespace
