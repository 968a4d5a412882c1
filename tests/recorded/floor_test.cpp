// The floor benchmark's frame (bench/floor_frame.cpp) against the program's own: the floor
// copies display()'s sequence and replays the meshes from display lists, so that the gap
// between the two frame times is what drawing the meshes afresh costs. That only holds while
// the copy draws the program's frame. Here each glCallList of the floor's frame is replaced by
// the calls that its list was compiled from, and the result must be display()'s calls exactly,
// whatever the camera and the animation angles.
#include "camera/camera.h"
#include "scene/scene.h"

#include "floor.h"
#include "recording.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// The calls compiled into each list, by the list's name, from a recording of the compilation.
std::map<double, std::vector<std::string>> listsOf(const std::vector<GlCall> &compiled) {
    std::map<double, std::vector<std::string>> lists;
    std::vector<std::string> *into = nullptr;
    for (const GlCall &call : compiled) {
        if (call.name == "glNewList") {
            EXPECT_EQ(into, nullptr) << "a list begun inside another";
            into = &lists[call.args[0]];
        } else if (call.name == "glEndList") {
            into = nullptr;
        } else if (into != nullptr) {
            into->push_back(describe(call));
        } else if (call.name != "glGenLists") {
            ADD_FAILURE() << "a call outside every list: " << describe(call);
        }
    }
    return lists;
}

// The calls, with every glCallList replaced by its list's calls.
std::vector<std::string> expanded(const std::vector<GlCall> &calls,
                                  const std::map<double, std::vector<std::string>> &lists) {
    std::vector<std::string> out;
    for (const GlCall &call : calls) {
        if (call.name != "glCallList") {
            out.push_back(describe(call));
            continue;
        }
        auto list = lists.find(call.args[0]);
        if (list == lists.end()) {
            ADD_FAILURE() << "a call of a list never compiled: " << describe(call);
            continue;
        }
        out.insert(out.end(), list->second.begin(), list->second.end());
    }
    return out;
}

struct FrameCase {
    const char *name;
    Vec3 position;        // cameraPos
    float heading, pitch; // degrees
    float spin, orbit;    // earthSpin and moonOrbit before the frame, degrees
};

// Puts the camera and the animation where the case says.
void placeScene(const FrameCase &c) {
    resetCamera();
    cameraPos = c.position;
    cameraHeading = c.heading;
    cameraPitch = c.pitch;
    earthSpin = c.spin;
    moonOrbit = c.orbit;
}

TEST(Floor, DrawsTheProgramsFrameListByList) {
    textureIds[TEX_STARS] = 11;
    textureIds[TEX_EARTH] = 12;
    textureIds[TEX_MOON] = 13;
    const std::map<double, std::vector<std::string>> lists = listsOf(recordOf(compileLists));
    ASSERT_EQ(lists.size(), 5u) << "the star box and four spheres, a list each";

    const FrameCase cases[] = {
        {"the starting view", {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a moved and turned camera", {-10.5f, 3.25f, 7.0f}, 30.0f, -12.5f, 45.0f, 200.0f},
        // 359 + 1 is exactly 360, which stays for a frame; the Moon's orbit passes 360.
        {"the Earth reaching a full turn, the Moon passing one",
         {1.0f, 2.0f, 3.0f},
         -400.0f,
         725.0f,
         359.0f,
         359.99f},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        placeScene(c);
        std::vector<std::string> program = callsOf(display);
        const float programSpin = earthSpin, programOrbit = moonOrbit;

        placeScene(c);
        std::vector<std::string> floor = expanded(recordOf(displayFromLists), lists);
        EXPECT_EQ(floor, program);
        EXPECT_EQ(earthSpin, programSpin);
        EXPECT_EQ(moonOrbit, programOrbit);
    }
}

} // namespace
