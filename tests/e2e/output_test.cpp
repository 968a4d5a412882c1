// What kestravo prints. The controls text must reach whoever reads the program's standard
// output, whole, by the time the window is on the screen: a pipe or a file is fully buffered,
// and the program usually ends inside the toolkit (a window close, a signal), where anything
// still buffered is lost. After the text it prints nothing at all, missing images included.
#include "e2e_support.h"

#include <csignal>

namespace {

enum class Ending {
    KilledOnceShown, // SIGKILL as soon as the first frame is on the screen
    ClosedAfterRun,  // a run of many frames, then the window is closed
};

// Frames the program draws before its window is closed: long enough for the toolkit to have
// written anything it was going to.
const long RUN_FRAMES = 100;

struct OutputCase {
    const char *name;
    Output output;
    Ending ending;
    std::vector<std::string> args;
};

// Names the case in messages, instead of dumping its bytes.
void PrintTo(const OutputCase &tested, std::ostream *out) {
    *out << tested.name;
}

class ControlsText : public KestravoTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(ControlsText, IsPrintedWholeAndAlone) {
    const OutputCase &c = GetParam();
    KestravoLaunch how;
    how.args = c.args;
    how.output = c.output;
    how.outputFile = scratchDir() + "/stdout.txt";
    // Started in an empty folder: none of the images is there.
    ASSERT_NO_FATAL_FAILURE(start(scratchDir(), how));

    if (c.ending == Ending::KilledOnceShown) {
        killProcess(process, SIGKILL);
    } else {
        ASSERT_TRUE(waitForMoreFrames(RUN_FRAMES)) << "kestravo " << state();
        ASSERT_TRUE(close()) << "kestravo did not end when closed";
    }
    EXPECT_EQ(output(), controlsText());
}

INSTANTIATE_TEST_SUITE_P(
    Output, ControlsText,
    testing::Values(OutputCase{"PipeKilledOnceShown", Output::Pipe, Ending::KilledOnceShown, {}},
                    OutputCase{"FileKilledOnceShown", Output::File, Ending::KilledOnceShown, {}},
                    OutputCase{"PipeClosedAfterRun", Output::Pipe, Ending::ClosedAfterRun, {}},
                    OutputCase{"FileClosedAfterRun", Output::File, Ending::ClosedAfterRun, {}},
                    OutputCase{"PipeWithUnknownOption",
                               Output::Pipe,
                               Ending::ClosedAfterRun,
                               {"--no-such-option"}}),
    [](const testing::TestParamInfo<OutputCase> &tested) { return tested.param.name; });

} // namespace
