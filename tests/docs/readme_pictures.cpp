// The README's pictures and the commands that make them: see readme_pictures.h.
#include "readme_pictures.h"

#include "same_picture.h"

#include <regex>
#include <sstream>

namespace {

const std::string SOURCE_DIR = KESTRAVO_SOURCE_DIR;
const std::string PICTURES = "docs/images/";
const double COMMAND_TIMEOUT = 300.0; // seconds for a command: a browser's or Wine's start

// A desktop's and its user's own settings, "NAME=value" each (tests/support/desktop): other
// fonts, language and time zone. Every command runs under them, as on a contributor's desktop,
// and its picture must come out as the committed one all the same.
std::vector<std::string> desktopSettings() {
    std::vector<std::string> settings;
    std::istringstream lines(KESTRAVO_DESKTOP);
    for (std::string line; std::getline(lines, line);) {
        settings.push_back(line);
    }
    return settings;
}

// The command with the test's folders in place of the README's, writing into `output`.
std::string commandFor(const PictureCommand &c, const FolderSwaps &folders,
                       const std::string &output) {
    // A folder is replaced wherever a word starts with it: the space put in front finds it at
    // the very start too.
    std::string command = " " + c.command;
    for (const auto &[folder, replacement] : folders) {
        for (size_t at = command.find(" " + folder); at != std::string::npos;
             at = command.find(" " + folder, at + 1 + replacement.size())) {
            command.replace(at + 1, folder.size(), replacement);
        }
    }
    command.replace(command.find(PICTURES + c.picture), PICTURES.size() + c.picture.size(), output);
    return command.substr(1);
}

} // namespace

std::ostream &operator<<(std::ostream &out, const PictureCommand &c) {
    return out << c.command;
}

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

std::set<std::string> readmePictures() {
    static const std::regex shown(R"((?:\]\(|src=")docs/images/([\w-]+\.png))");
    std::string readme = readFile(SOURCE_DIR + "/README.md");
    std::set<std::string> pictures;
    for (std::sregex_iterator it(readme.begin(), readme.end(), shown), end; it != end; ++it) {
        pictures.insert((*it)[1]);
    }
    return pictures;
}

bool runsUnderWine(const PictureCommand &c) {
    return c.command.find("--wine-prefix") != std::string::npos;
}

void expectRemadeAsCommitted(const PictureCommand &c, const FolderSwaps &folders) {
    ScratchDir scratch;
    Launch launch;
    launch.program = "/bin/sh";
    launch.args = {"-c", commandFor(c, folders, scratch.file(c.picture)) + " 2>&1"};
    launch.workDir = SOURCE_DIR;
    launch.environment = desktopSettings();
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
                      README_DIFFERENT_PIXELS);
}
