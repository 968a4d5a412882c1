// What kestravo prints. The controls text must reach whoever reads the program's standard
// output, whole, by the time the window is on the screen: a pipe or a file is fully buffered,
// and the program usually ends inside the toolkit (a window close, a signal), where anything
// still buffered is lost. After the text it prints nothing at all, missing images included.
#include "e2e_support.h"

#include <csignal>

namespace {

enum class Ending {
    KilledOnceShown, // SIGKILL as soon as the first frame is on the screen
    ClosedAfterRun,  // a few seconds of running, then the window is closed
};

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
    std::string workDir = tempDir(); // empty: none of the images is there
    std::string outputPath = tempDir() + "/stdout.txt";
    ASSERT_NO_FATAL_FAILURE(start(workDir, c.args, c.output, outputPath));

    if (c.ending == Ending::KilledOnceShown) {
        killProcess(process, SIGKILL);
    } else {
        sleepSeconds(3.0);
        ASSERT_TRUE(isRunning(process)) << "kestravo " << describeState(process);
        closeWindow(display, window);
        ASSERT_TRUE(waitForExit(process, WAIT_TIMEOUT)) << "kestravo did not end when closed";
    }

    std::string printed =
        c.output == Output::Pipe ? readToEnd(process.outputFd, WAIT_TIMEOUT) : readFile(outputPath);
    EXPECT_EQ(printed, KESTRAVO_CONTROLS_TEXT);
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
