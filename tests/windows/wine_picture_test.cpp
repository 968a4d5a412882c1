// The picture of the program under Wine, made again by its own command in docs/pictures.md and
// held to the committed one, as the docs tests hold the other pictures (with the same code,
// tests/docs/picture_commands.h). The command runs the zip's program in Wine's desktop,
// stopped at a stated frame; here the zip is the one the zip's test unpacked, and the Wine
// prefix the one these tests share. Beside it, the screenshot tool in Wine's desktop with a
// program that ends without a window.
#include "picture_commands.h"

#include <sys/stat.h>

namespace {

const std::string BUILD_DIR = KESTRAVO_BUILD_DIR;
const std::string WINDOWS_DIR = KESTRAVO_WINDOWS_DIR; // the unpacked zip
const std::string WINE_PREFIX = KESTRAVO_WINE_PREFIX;

// The command's folders, as ./scripts/windows.sh and unzip make them by hand, and the test's.
// The zip's folder is named with the version, which the command must follow.
const FolderSwaps BUILD_FOLDERS = {
    {"build-windows/unpacked/" KESTRAVO_ZIP_FOLDER, WINDOWS_DIR},
    {"build-windows/wine-prefix", WINE_PREFIX},
    {"build/", BUILD_DIR + "/"},
};

TEST(PictureUnderWine, MatchesTheCommittedOne) {
    std::vector<PictureCommand> underWine;
    for (const PictureCommand &c : pictureCommands()) {
        if (runsUnderWine(c)) {
            underWine.push_back(c);
        }
    }
    ASSERT_EQ(underWine.size(), 1u) << "docs/pictures.md should make one picture under Wine";
    const PictureCommand &c = underWine.front();
    // Without a stated frame, the Earth turns a little between two runs.
    EXPECT_NE(c.command.find("--stop-at-frame"), std::string::npos) << c;
    expectRemadeAsCommitted(c, BUILD_FOLDERS);
}

// In Wine's desktop the program is no child of the tool's; when it ends without a window (here
// Wine cannot even start it: its file is cut short), Wine ends its desktop, and the tool stops
// waiting then, long before the limit that a first start in a prefix is given.
TEST(ScreenshotToolUnderWine, StopsWaitingWhenTheProgramEndsWithoutAWindow) {
    ScratchDir scratch;
    const std::string folder = scratch.file("kestravo-cut-short");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string program = readFile(WINDOWS_DIR + "/kestravo.exe");
    ASSERT_GT(program.size(), 4096u);
    program.resize(4096);
    writeFile(folder + "/kestravo.exe", {program.begin(), program.end()});
    const std::string command =
        BUILD_DIR + "/tools/kestravo-screenshot --private-display --program " + folder +
        "/kestravo.exe --data " + folder + " --wine-prefix " + WINE_PREFIX +
        " --wine-desktop 760x620 --stop-at-frame 60 " + scratch.file("windows.png");
    CommandRun run = runCommand(command, {}, 2 * WINE_START_TIMEOUT);
    EXPECT_EQ(run.ended, "exited with status 2") << run.said;
    EXPECT_NE(run.said.find("no window appeared"), std::string::npos) << run.said;
    EXPECT_LT(run.seconds, WINE_START_TIMEOUT / 2) << "it waited for the window to its limit";
}

} // namespace
