// The README's pictures, checked against what they show. Its section "Pictures and images"
// gives the command that makes each picture (the screenshot tool for the program's window,
// tools/web_screenshot.mjs for the web page); each command is run again here, as written,
// into a scratch folder, and its picture must match the committed one. Every command stops
// the program at a stated frame, so that the Earth's spin is the same on every run; all but
// the picture under Wine, which is not remade here (see remadeHere).
#include "kestravo_test.h"
#include "same_picture.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <sstream>

namespace {

const std::string SOURCE_DIR = KESTRAVO_SOURCE_DIR;
const std::string BUILD_DIR = KESTRAVO_BUILD_DIR;
const std::string WEB_PAGE_DIR = KESTRAVO_WEB_PAGE_DIR; // empty without the web page's tests
const std::string PICTURES = "docs/images/";
const double COMMAND_TIMEOUT = 300.0; // seconds for a command: a browser's start included

// A README picture is made again to the pixel on the same machine; this forgives only a stray
// pixel or two of rounding (beyond the channel tolerance), and a mark of three pixels fails.
const long DIFFERENT_PIXELS = 2;

// The README's commands name the folders of a build made by hand; the test's build stands in.
const std::vector<std::pair<std::string, std::string>> BUILD_FOLDERS = {
    {"build-web/page", WEB_PAGE_DIR},
    {"build/", BUILD_DIR + "/"},
};

struct PictureCommand {
    std::string picture; // its file name in docs/images
    std::string command; // as the README gives it, its continued lines joined
    bool web;            // made in the browser
};

std::ostream &operator<<(std::ostream &out, const PictureCommand &c) {
    return out << c.command;
}

// The commands of the README that make a picture of docs/images: the screenshot tools' lines
// of its indented blocks, each with the lines it continues onto.
std::vector<PictureCommand> readmeCommands() {
    static const std::regex tool(
        R"(^    (build/tools/kestravo-screenshot|node tools/web_screenshot\.mjs) )");
    static const std::regex picture(R"(docs/images/([\w-]+\.png))");
    std::vector<PictureCommand> commands;
    std::istringstream readme(readFile(SOURCE_DIR + "/README.md"));
    for (std::string line; std::getline(readme, line);) {
        if (!std::regex_search(line, tool)) {
            continue;
        }
        std::string command = line.substr(4);
        while (!command.empty() && command.back() == '\\' && std::getline(readme, line)) {
            command.pop_back();
            command += line.substr(line.find_first_not_of(' '));
        }
        std::smatch match;
        if (std::regex_search(command, match, picture)) {
            commands.push_back({match[1], command, command.rfind("node ", 0) == 0});
        }
    }
    return commands;
}

// The pictures of docs/images that the README shows (the frame tour's have a test of their own).
std::set<std::string> readmePictures() {
    static const std::regex shown(R"((?:\]\(|src=")docs/images/([\w-]+\.png))");
    std::string readme = readFile(SOURCE_DIR + "/README.md");
    std::set<std::string> pictures;
    for (std::sregex_iterator it(readme.begin(), readme.end(), shown), end; it != end; ++it) {
        pictures.insert((*it)[1]);
    }
    return pictures;
}

// The command with the test's build in place of the README's, writing into `output`.
std::string commandFor(const PictureCommand &c, const std::string &output) {
    // A folder is replaced where a word starts with it, once: the space put in front finds it
    // at the very start too.
    std::string command = " " + c.command;
    for (const auto &[folder, replacement] : BUILD_FOLDERS) {
        size_t at = command.find(" " + folder);
        if (at != std::string::npos) {
            command.replace(at + 1, folder.size(), replacement);
        }
    }
    command.replace(command.find(PICTURES + c.picture), PICTURES.size() + c.picture.size(), output);
    return command.substr(1);
}

TEST(ReadmePictures, EveryPictureShownHasItsCommand) {
    std::set<std::string> made;
    for (const PictureCommand &c : readmeCommands()) {
        EXPECT_TRUE(made.insert(c.picture).second) << "two commands make " << c.picture;
    }
    std::set<std::string> shown = readmePictures();
    EXPECT_GE(shown.size(), 5u) << "the README's pictures were not found";
    EXPECT_EQ(made, shown) << "the pictures made are not the pictures shown";
}

// The tolerance is tight enough: three pixels of the committed start view, marked, fail it.
TEST(ReadmePictures, AMarkOfThreePixelsIsCaught) {
    std::string error;
    Image committed = readPng(SOURCE_DIR + "/" + PICTURES + "start.png", &error);
    ASSERT_FALSE(committed.rgb.empty()) << error;
    Image marked = committed;
    const int markX = committed.width / 2; // on the Earth, where a change would be missed most
    const int markY = committed.height / 2;
    for (int x = markX; x < markX + 3; ++x) {
        unsigned char *pixel = &marked.rgb[3 * (markY * committed.width + x)];
        pixel[0] = static_cast<unsigned char>(255 - pixel[0]);
    }
    EXPECT_GT(countDifferentPixels(committed, marked, CHANNEL_TOLERANCE), DIFFERENT_PIXELS);
}

class Remade : public testing::TestWithParam<PictureCommand> {};

TEST_P(Remade, MatchesTheCommittedOne) {
    const PictureCommand &c = GetParam();
    if (c.web && WEB_PAGE_DIR.empty()) {
        GTEST_SKIP() << "the web page's tests are off, so the page is not built";
    }
    ScratchDir scratch;
    Launch launch;
    launch.program = "/bin/sh";
    launch.args = {"-c", commandFor(c, scratch.file(c.picture)) + " 2>&1"};
    launch.workDir = SOURCE_DIR;
    launch.output = Output::Pipe;
    std::string error;
    Process process = startProcess(launch, &error);
    ASSERT_GT(process.pid, 0) << error;
    std::string said = readToEnd(process.outputFd, COMMAND_TIMEOUT);
    ASSERT_TRUE(waitForExit(process, COMMAND_TIMEOUT)) << launch.args[1];
    ASSERT_EQ(describeState(process), "exited with status 0") << launch.args[1] << "\n" << said;

    Image remade = readPng(scratch.file(c.picture), &error);
    ASSERT_FALSE(remade.rgb.empty()) << error;
    expectSamePicture(SOURCE_DIR + "/" + PICTURES + c.picture, remade, "the remade " + c.picture,
                      DIFFERENT_PIXELS);
}

// Each test is named after its picture: start, earth_close, web_phone.
std::string pictureName(const testing::TestParamInfo<PictureCommand> &param) {
    std::string name = param.param.picture.substr(0, param.param.picture.size() - 4);
    for (char &letter : name) {
        letter = std::isalnum(static_cast<unsigned char>(letter)) ? letter : '_';
    }
    return name;
}

// The commands whose pictures this test makes again. The picture under Wine is left out: it
// shows the program inside Wine's own desktop, where the program is a grandchild of the
// desktop's process and the screenshot tool cannot wait for it to stop at a frame, so its
// Earth turns a little between two runs. Its frames are held to the Linux program's, pixel
// for pixel, by the tests labelled windows.
std::vector<PictureCommand> remadeHere() {
    std::vector<PictureCommand> commands = readmeCommands();
    auto underWine = [](const PictureCommand &c) {
        return c.command.find("--wine-prefix") != std::string::npos;
    };
    commands.erase(std::remove_if(commands.begin(), commands.end(), underWine), commands.end());
    return commands;
}

INSTANTIATE_TEST_SUITE_P(Readme, Remade, testing::ValuesIn(remadeHere()), pictureName);

} // namespace
