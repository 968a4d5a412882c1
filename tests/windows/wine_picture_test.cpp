// The picture of the program under Wine, made again by its own command in docs/pictures.md and
// held to the committed one, as the docs tests hold the other pictures (with the same code,
// tests/docs/picture_commands.h). The command runs the zip's program in Wine's desktop,
// stopped at a stated frame; here the zip is the one the zip's test unpacked, and the Wine
// prefix the one these tests share.
#include "picture_commands.h"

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

} // namespace
