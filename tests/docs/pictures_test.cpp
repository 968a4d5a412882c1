// The pictures of the README and of docs/, checked against what they show. docs/pictures.md
// gives the command that makes each picture (the screenshot tool for the program's window,
// tools/web_screenshot.mjs for the web page); each command is run again here, as written,
// into a scratch folder, under a desktop's own fonts, language and time zone, and its picture
// must match the committed one, made on a machine with none of them. Every command stops
// the program at a stated frame, so that the Earth's spin is the same on every run. The
// picture under Wine is made again by the windows tests, which build the Windows program.
#include "picture_commands.h"
#include "same_picture.h"

#include <cctype>

namespace {

const std::string SOURCE_DIR = KESTRAVO_SOURCE_DIR;
const std::string BUILD_DIR = KESTRAVO_BUILD_DIR;
const std::string WEB_PAGE_DIR = KESTRAVO_WEB_PAGE_DIR; // empty without the web page's tests

// The commands name the folders of a build made by hand; the test's build stands in.
const FolderSwaps BUILD_FOLDERS = {
    {"build-web/page", WEB_PAGE_DIR},
    {"build/", BUILD_DIR + "/"},
};

TEST(Pictures, EveryPictureShownHasItsCommand) {
    std::set<std::string> made;
    for (const PictureCommand &c : pictureCommands()) {
        EXPECT_TRUE(made.insert(c.picture).second) << "two commands make " << c.picture;
    }
    std::set<std::string> shown = shownPictures();
    EXPECT_GE(shown.size(), 5u) << "the documents' pictures were not found";
    EXPECT_EQ(made, shown) << "the pictures made are not the pictures shown";
}

// The tolerance is tight enough: three pixels of the committed start view, marked, fail it.
TEST(Pictures, AMarkOfThreePixelsIsCaught) {
    std::string error;
    Image committed = readPng(SOURCE_DIR + "/docs/images/start.png", &error);
    ASSERT_FALSE(committed.rgb.empty()) << error;
    Image marked = committed;
    const int markX = committed.width / 2; // on the Earth, where a change would be missed most
    const int markY = committed.height / 2;
    for (int x = markX; x < markX + 3; ++x) {
        unsigned char *pixel = &marked.rgb[3 * (markY * committed.width + x)];
        pixel[0] = static_cast<unsigned char>(255 - pixel[0]);
    }
    EXPECT_GT(countDifferentPixels(committed, marked, CHANNEL_TOLERANCE), PICTURE_DIFFERENT_PIXELS);
}

class Remade : public testing::TestWithParam<PictureCommand> {};

TEST_P(Remade, MatchesTheCommittedOne) {
    const PictureCommand &c = GetParam();
    if (c.web && WEB_PAGE_DIR.empty()) {
        GTEST_SKIP() << "the web page's tests are off, so the page is not built";
    }
    // The picture under Wine needs the Windows program, which the windows tests build; they
    // make it again with this same code (tests/windows/wine_picture_test.cpp).
    if (runsUnderWine(c)) {
        GTEST_SKIP() << "made again by the windows tests: configure with "
                        "-DKESTRAVO_TEST_WINDOWS=ON and run ctest -L windows";
    }
    expectRemadeAsCommitted(c, BUILD_FOLDERS);
}

// Each test is named after its picture: start, earth_close, web_phone.
std::string pictureName(const testing::TestParamInfo<PictureCommand> &param) {
    std::string name = param.param.picture.substr(0, param.param.picture.size() - 4);
    for (char &letter : name) {
        letter = std::isalnum(static_cast<unsigned char>(letter)) ? letter : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pictures, Remade, testing::ValuesIn(pictureCommands()), pictureName);

} // namespace
