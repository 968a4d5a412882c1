// The Windows program from the zip, run under Wine on the test's private display, against the
// Linux program built here. Wine hands the program's OpenGL calls to this machine's own Mesa,
// so the two draw with the same renderer: stopped by the swap clock at the same frame, after
// the same keys and drags, they must show the very same pixels. That holds the Windows
// program's picture, and its controls, to the Linux program's, which the other tests check.
// Beyond the picture: the controls text, the window as the X server sees it, and the end by a
// window manager's close.
#include "e2e_support.h"

#include <algorithm>

namespace {

const std::string WINDOWS_DIR = KESTRAVO_WINDOWS_DIR; // the unpacked zip
const std::string WINE_PREFIX = KESTRAVO_WINE_PREFIX;

// A frame well past the start and the keys sent at it, where both programs are stopped.
const long COMPARED_FRAME = 100;
// Frames drawn before the window is closed.
const long RUN_FRAMES = 50;

enum class Build { Linux, Windows };

// A drag from the window's centre.
struct Drag {
    int dx, dy; // pixels: right and down
    unsigned int button;
};
const unsigned int LEFT = 1, RIGHT = 3;

const char *buildName(Build build) {
    return build == Build::Linux ? "the Linux program" : "the Windows program";
}

class UnderWine : public SceneTest {
  protected:
    // How to start the one or the other build.
    static KestravoLaunch launchOf(Build build) {
        KestravoLaunch how;
        if (build == Build::Windows) {
            how.program = WINDOWS_DIR + "/kestravo.exe";
            how.winePrefix = WINE_PREFIX;
        }
        return how;
    }

    // Starts the build in dir, stopped at COMPARED_FRAME by the swap clock, sends it the keys
    // and then the drags while it is held still, and returns its picture at that frame. The
    // program is then closed, so that the other build can be started.
    Image pictureAtComparedFrame(Build build, const std::string &dir, const std::string &keys,
                                 const std::vector<Drag> &drags) {
        KestravoLaunch how = launchOf(build);
        how.environment = {"KESTRAVO_SWAP_STOP_AT=" + std::to_string(COMPARED_FRAME)};
        start(dir, how);
        if (HasFatalFailure()) {
            return {};
        }
        pause();
        EXPECT_TRUE(typeText(display, keys));
        for (const Drag &drag : drags) {
            dragInWindow(display, window, EXPECTED_WINDOW_WIDTH / 2, EXPECTED_WINDOW_HEIGHT / 2,
                         drag.dx, drag.dy, drag.button);
        }
        // The input needs a few frames to be taken: the frame being drawn may miss them.
        EXPECT_LT(framesSwapped() + 10, COMPARED_FRAME) << "the input came too late";
        resume();
        EXPECT_TRUE(waitForStopAt(COMPARED_FRAME)) << buildName(build) << " " << state();
        Image image = picture();
        resume();
        EXPECT_TRUE(close()) << buildName(build) << " did not end when closed";
        return image;
    }
};

// --- What it prints, and its end -----------------------------------------------------------

TEST_F(UnderWine, PrintsTheControlsAndEndsWithStatusZeroWhenClosed) {
    KestravoLaunch how = launchOf(Build::Windows);
    how.output = Output::Pipe;
    ASSERT_NO_FATAL_FAILURE(start(scratchDir(), how));
    ASSERT_TRUE(waitForMoreFrames(RUN_FRAMES)) << "kestravo " << state();

    // Closed as a window manager closes it: there is none on this screen, and Wine waits a
    // moment for one before it passes the close on to the program.
    ASSERT_TRUE(close()) << "kestravo did not end when closed";
    EXPECT_EQ(state(), "exited with status 0");

    // Windows' C runtime writes a line end as CR LF; the text is otherwise the same.
    std::string printed = output();
    std::string lines;
    for (size_t i = 0; i < printed.size(); ++i) {
        if (!(printed[i] == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n')) {
            lines += printed[i];
        }
    }
    EXPECT_EQ(lines, controlsText());
    EXPECT_EQ(printed.size() - lines.size(), std::count(lines.begin(), lines.end(), '\n'))
        << "every line ends in CR LF";
}

// --- The window ------------------------------------------------------------------------------

TEST_F(UnderWine, OpensOneWindowTitledAndSizedAsOnLinux) {
    ASSERT_NO_FATAL_FAILURE(start(scratchDir(), launchOf(Build::Windows)));

    Geometry geometry;
    ASSERT_NO_FATAL_FAILURE(expectOneWindowTitledAndSized(display, window, &geometry));
    // Windows puts the window's frame, its border and title bar, at the place asked for; the X
    // window that Wine makes is the drawing area inside it, a border's width to the right and
    // a title bar's height lower.
    const int frameMost = 40; // pixels: more than any border or title bar of Wine's
    EXPECT_GE(geometry.x, EXPECTED_WINDOW_X);
    EXPECT_LE(geometry.x, EXPECTED_WINDOW_X + frameMost);
    EXPECT_GT(geometry.y, EXPECTED_WINDOW_Y) << "no room for the title bar";
    EXPECT_LE(geometry.y, EXPECTED_WINDOW_Y + frameMost);
}

// --- The same picture as the Linux program's -------------------------------------------------

struct ViewCase {
    const char *name;
    std::string keys;        // typed at the start
    std::vector<Drag> drags; // then dragged
};

// Names the case in messages, instead of dumping its bytes.
void PrintTo(const ViewCase &tested, std::ostream *out) {
    *out << tested.name;
}

class SameViewAsLinux : public UnderWine, public testing::WithParamInterface<ViewCase> {};

TEST_P(SameViewAsLinux, PixelForPixel) {
    // The program's own images, from the zip, for both: the zip must hold the right ones.
    const ViewCase &c = GetParam();
    Image onLinux = pictureAtComparedFrame(Build::Linux, WINDOWS_DIR, c.keys, c.drags);
    ASSERT_FALSE(HasFatalFailure());
    Image onWine = pictureAtComparedFrame(Build::Windows, WINDOWS_DIR, c.keys, c.drags);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(onWine.width, onLinux.width);
    ASSERT_EQ(onWine.height, onLinux.height);
    EXPECT_FALSE(isBlack(onWine));
    EXPECT_EQ(countDifferentPixels(onWine, onLinux, 0), 0) << "pixels differ from Linux's";
}

INSTANTIATE_TEST_SUITE_P(
    Views, SameViewAsLinux,
    testing::Values(ViewCase{"Start", "", {}},
                    // 27 turns of 5 degrees face world -x, where the sun is.
                    ViewCase{"Sun", std::string(27, 'a'), {}},
                    // Flown close to the Earth, with every key that turns.
                    ViewCase{"KeysFlyAndTurn", std::string(300, 'w') + "dxxzaS", {}},
                    // Dragged with either button: right and up, then left and down.
                    ViewCase{"Drags", "", {{40, -30, LEFT}, {-25, 10, RIGHT}}}),
    [](const testing::TestParamInfo<ViewCase> &tested) { return tested.param.name; });

} // namespace
