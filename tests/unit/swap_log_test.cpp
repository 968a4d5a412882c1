// Reading the swap clock's log (tools/xdrive/frames.cpp), which every test that runs the
// program counts its frames by. The log is read while the program appends to it, so a line
// may be caught half written: it must never be counted before it is whole.
#include "helpers.h"
#include "xdrive/xdrive.h"

#include <gtest/gtest.h>

namespace {

std::vector<unsigned char> bytesOf(const std::string &text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A log of frames 1 to count, one line each, as the swap clock writes it.
std::string logOfFrames(long count) {
    std::string text;
    for (long frame = 1; frame <= count; ++frame) {
        text +=
            std::to_string(frame) + " " + std::to_string(1000000000LL + frame * 16666667LL) + "\n";
    }
    return text;
}

TEST(SwapLog, FramesSwappedIsTheLastWholeLine) {
    const struct {
        const char *name;
        std::string text;
        long frames;
    } cases[] = {
        {"an empty log, before the first frame", "", 0},
        {"the first frame", "1 1000\n", 1},
        {"a line still being written", "1 1000\n2 2000\n3 30", 2},
        {"the first line still being written", "1 10", 0},
        {"a log longer than the part read", logOfFrames(500), 500},
        {"a long log with its last line cut", logOfFrames(500) + "501 9", 500},
    };
    ScratchDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("swap.log"), bytesOf(c.text));
        EXPECT_EQ(framesSwapped(dir.file("swap.log")), c.frames);
    }
    EXPECT_EQ(framesSwapped(dir.file("missing.log")), 0);
}

TEST(SwapLog, ReadSwapLogGivesEveryWholeMarkInOrder) {
    ScratchDir dir;
    writeFile(dir.file("swap.log"), bytesOf("1 1000\n2 2500\n4 4000\n5 55"));
    std::vector<SwapMark> marks = readSwapLog(dir.file("swap.log"));
    ASSERT_EQ(marks.size(), 3u) << "a line still being written is no mark yet";
    EXPECT_EQ(marks[0].frame, 1);
    EXPECT_EQ(marks[0].nanoseconds, 1000);
    EXPECT_EQ(marks[2].frame, 4); // the clock may log every Nth frame only
    EXPECT_EQ(marks[2].nanoseconds, 4000);
    EXPECT_TRUE(readSwapLog(dir.file("missing.log")).empty());
}

} // namespace
