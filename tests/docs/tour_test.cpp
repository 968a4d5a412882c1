// The frame tour, docs/frame.md, checked against what it shows. The tour is made again, from a
// fresh recording of the real program, in a folder of the build (the test docs.tour_regenerates,
// which runs before these); then:
//   - every committed picture must match the fresh one, give or take a little noise;
//   - the committed text must be what the generator writes today, and every block of code it
//     quotes must stand in src/scene/frame.cpp exactly as quoted;
//   - the finished frame must be what the running program shows in its window, in the same view
//     at the same animation step.
#include "kestravo_test.h"
#include "same_picture.h"

#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sstream>

namespace {

const std::string SOURCE_DIR = KESTRAVO_SOURCE_DIR;
const std::string COMMITTED = SOURCE_DIR + "/docs";
const std::string FRESH = KESTRAVO_TOUR_DIR;
const std::string PICTURES = "/images/frame/";
const std::string LAST_STAGE = "6-moon.png";

// A mark of a few pixels across is caught.
const long DIFFERENT_PIXELS = 10; // pixels beyond the channel tolerance, in a picture or a crop

std::set<std::string> picturesIn(const std::string &dir) {
    std::set<std::string> names;
    if (DIR *folder = opendir(dir.c_str())) {
        while (dirent *entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
                names.insert(name);
            }
        }
        closedir(folder);
    }
    return names;
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// The blocks of C++ in a Markdown text, each as its lines.
std::vector<std::vector<std::string>> codeBlocks(const std::string &markdown) {
    std::vector<std::vector<std::string>> blocks;
    bool inBlock = false;
    for (const std::string &line : lines(markdown)) {
        if (!inBlock && line == "```cpp") {
            blocks.emplace_back();
            inBlock = true;
        } else if (inBlock && line == "```") {
            inBlock = false;
        } else if (inBlock) {
            blocks.back().push_back(line);
        }
    }
    return blocks;
}

// True if the block's lines follow one another in the source, each one the source's line with
// the same indent taken off all of them.
bool quotedFrom(const std::vector<std::string> &block, const std::vector<std::string> &source) {
    for (size_t start = 0; start + block.size() <= source.size(); ++start) {
        const std::string &first = source[start];
        size_t indent = first.size() - block[0].size();
        if (first.size() < block[0].size() || first.compare(indent, std::string::npos, block[0])) {
            continue;
        }
        bool all = true;
        for (size_t i = 1; i < block.size() && all; ++i) {
            const std::string &line = source[start + i];
            all = block[i].empty() ? line.find_first_not_of(' ') == std::string::npos
                                   : line.size() >= indent && line.substr(indent) == block[i] &&
                                         line.find_first_not_of(' ') >= indent;
        }
        if (all) {
            return true;
        }
    }
    return false;
}

std::string joined(const std::vector<std::string> &block) {
    std::string text;
    for (const std::string &line : block) {
        text += line + "\n";
    }
    return text;
}

// --- The pictures and the text --------------------------------------------------------------

TEST(TourPictures, EachCommittedPictureMatchesTheFreshOne) {
    std::set<std::string> committed = picturesIn(COMMITTED + PICTURES);
    std::set<std::string> fresh = picturesIn(FRESH + PICTURES);
    ASSERT_FALSE(fresh.empty()) << "the tour was not made again in " << FRESH;
    EXPECT_EQ(committed, fresh) << "the committed pictures are not the ones the tour makes";
    for (const std::string &name : fresh) {
        if (committed.count(name) == 0) {
            continue;
        }
        std::string error;
        Image image = readPng(FRESH + PICTURES + name, &error);
        ASSERT_FALSE(image.rgb.empty()) << error;
        expectSamePicture(COMMITTED + PICTURES + name, image, "the fresh " + name,
                          DIFFERENT_PIXELS);
    }
}

TEST(TourDocument, IsWhatTheGeneratorWritesToday) {
    std::string fresh = readFile(FRESH + "/frame.md");
    ASSERT_FALSE(fresh.empty()) << "the tour was not made again in " << FRESH;
    EXPECT_EQ(readFile(COMMITTED + "/frame.md"), fresh)
        << "docs/frame.md is out of date: run tools/frame_tour.py";
}

TEST(TourDocument, QuotesFrameCppAsItStands) {
    std::vector<std::string> source = lines(readFile(SOURCE_DIR + "/src/scene/frame.cpp"));
    std::vector<std::vector<std::string>> blocks = codeBlocks(readFile(COMMITTED + "/frame.md"));
    ASSERT_GE(blocks.size(), 6u) << "fewer blocks of code than stages";
    for (const std::vector<std::string> &block : blocks) {
        ASSERT_FALSE(block.empty());
        EXPECT_TRUE(quotedFrom(block, source)) << "not in src/scene/frame.cpp as quoted:\n"
                                               << joined(block);
    }
}

// The quote check itself, on a small source: a quote holds only while every line of it is
// there, in order, with its indent.
TEST(TourDocument, QuoteCheckTellsAStaleQuote) {
    const std::vector<std::string> source = {"void f() {", "    a();", "", "    b(1);", "}"};
    const struct {
        std::vector<std::string> block;
        bool quoted;
    } cases[] = {
        {{"a();", "", "b(1);"}, true},            // indent taken off, blank line kept
        {{"void f() {", "    a();"}, true},       // from the left margin
        {{"a();", "b(1);"}, false},               // a line left out
        {{"a();", "", "b(2);"}, false},           // a line changed
        {{"b(1);", "a();"}, false},               // out of order
        {{"a();", "", "  b(1);"}, false},         // one line indented differently
        {{"a();", "", "b(1);", "}", "x"}, false}, // runs past the end
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quotedFrom(c.block, source), c.quoted) << joined(c.block);
    }
}

// --- The running program --------------------------------------------------------------------

// The frame's number and the keys of its view, as the generator has them.
void tourView(long *frame, std::string *keys) {
    Launch launch;
    launch.program = KESTRAVO_PYTHON;
    launch.args = {SOURCE_DIR + "/tools/frame_tour.py", "--print-view"};
    launch.output = Output::Pipe;
    std::string error;
    Process process = startProcess(launch, &error);
    ASSERT_GT(process.pid, 0) << error;
    std::istringstream view(readToEnd(process.outputFd, WAIT_TIMEOUT));
    ASSERT_TRUE(waitForExit(process, WAIT_TIMEOUT));
    ASSERT_TRUE(view >> *frame >> *keys) << "frame_tour.py --print-view said nothing useful";
}

using TourFrame = KestravoTest;

TEST_F(TourFrame, FinishedFrameIsWhatTheWindowShows) {
    long frame = 0;
    std::string keys;
    ASSERT_NO_FATAL_FAILURE(tourView(&frame, &keys));
    // The swap clock stops the program once that frame is on the screen.
    KestravoLaunch how;
    how.environment = {"KESTRAVO_SWAP_STOP_AT=" + std::to_string(frame)};
    ASSERT_NO_FATAL_FAILURE(start(SOURCE_DIR + "/data", how));

    // Held still, the program gets every key at once, between two frames.
    pause();
    ASSERT_TRUE(typeText(display, keys));
    // The frame drawn now, and the one after it, may still miss the keys.
    ASSERT_LT(framesSwapped() + 2, frame) << "the program reached the frame before the keys";
    resume();

    ASSERT_TRUE(waitForStopAt(frame)) << "kestravo " << state() << " at frame " << framesSwapped();
    expectSamePicture(COMMITTED + PICTURES + LAST_STAGE, picture(), "the window", DIFFERENT_PIXELS);
}

} // namespace
