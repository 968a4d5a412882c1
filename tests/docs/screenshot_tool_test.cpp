// The screenshot tool's stop at a frame, by which every picture of the program is made
// (tools/screenshot.cpp). The program stops itself at the frame asked for, and the picture is
// that frame's, however soon the program gets there: on a fast machine it may have drawn its
// first frames, or stopped already, before the tool has found its window. Only input that
// ends too late to show in the frame is refused.
#include "picture_commands.h"
#include "same_picture.h"

#include <sstream>
#include <unistd.h>

namespace {

const std::string TOOL = std::string(KESTRAVO_BUILD_DIR) + "/tools/kestravo-screenshot";
const double TOOL_TIMEOUT = 120.0; // seconds for one run: a display, the program, a few frames

// The tool's picture of the frame, after the given actions; empty, and the test failed, when
// the tool did not make one.
Image stoppedAt(long frame, const std::string &actions = "") {
    ScratchDir scratch;
    std::ostringstream command;
    command << TOOL << " --private-display " << actions << " --stop-at-frame " << frame << " "
            << scratch.file("frame.png");
    CommandRun run = runCommand(command.str(), {}, TOOL_TIMEOUT);
    EXPECT_EQ(run.ended, "exited with status 0") << command.str() << "\n" << run.said;
    std::string error;
    Image picture = readPng(scratch.file("frame.png"), &error);
    EXPECT_FALSE(picture.rgb.empty()) << command.str() << ": " << error;
    return picture;
}

// The earliest frames, which the program reaches before the tool has its window, or as soon:
// each picture is its own frame, the same on every run, and the Earth turns between them.
TEST(ScreenshotTool, TakesTheEarliestFramesWithoutInput) {
    const Image first = stoppedAt(1);
    const Image second = stoppedAt(2);
    const Image secondAgain = stoppedAt(2);
    const Image third = stoppedAt(3);
    for (const Image *picture : {&first, &second, &secondAgain, &third}) {
        ASSERT_EQ(picture->width, EXPECTED_WINDOW_WIDTH);
        ASSERT_EQ(picture->height, EXPECTED_WINDOW_HEIGHT);
        EXPECT_FALSE(isBlack(*picture));
    }
    EXPECT_EQ(countDifferentPixels(second, secondAgain, CHANNEL_TOLERANCE), 0);
    EXPECT_GT(countDifferentPixels(first, second, CHANNEL_TOLERANCE), 0);
    EXPECT_GT(countDifferentPixels(second, third, CHANNEL_TOLERANCE), 0);
}

// Waiting after the input is no input: the program may reach the frame while the tool waits.
TEST(ScreenshotTool, TakesTheFrameReachedWhileWaitingAfterTheInput) {
    const Image turned = stoppedAt(60, "--keys a --wait 2");
    EXPECT_FALSE(isBlack(turned));
}

// Keys typed once the program has stopped itself at the frame cannot show in it.
TEST(ScreenshotTool, RefusesInputThatEndsTooLateForTheFrame) {
    ScratchDir scratch;
    const std::string command =
        TOOL + " --private-display --keys a --stop-at-frame 1 " + scratch.file("frame.png");
    CommandRun run = runCommand(command, {}, TOOL_TIMEOUT);
    EXPECT_EQ(run.ended, "exited with status 2") << run.said;
    EXPECT_NE(run.said.find("too late for a picture of frame 1"), std::string::npos) << run.said;
    EXPECT_EQ(access(scratch.file("frame.png").c_str(), F_OK), -1) << "a picture was written";
}

} // namespace
