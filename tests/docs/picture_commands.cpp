// The documents' pictures and the commands that make them: see picture_commands.h.
#include "picture_commands.h"

#include "same_picture.h"

#include <filesystem>
#include <regex>
#include <sstream>

namespace {

const std::string SOURCE_DIR = KESTRAVO_SOURCE_DIR;
const std::string PICTURES = "docs/images/";
const std::string COMMANDS_PAGE = "docs/pictures.md"; // where each picture's command stands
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

// The command with the test's folders in place of the ones it names, writing into `output`.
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

std::vector<PictureCommand> pictureCommands() {
    static const std::regex tool(
        R"(^    (build/tools/kestravo-screenshot|node tools/web_screenshot\.mjs) )");
    static const std::regex picture(R"(docs/images/([\w-]+\.png))");
    std::vector<PictureCommand> commands;
    std::istringstream page(readFile(SOURCE_DIR + "/" + COMMANDS_PAGE));
    for (std::string line; std::getline(page, line);) {
        if (!std::regex_search(line, tool)) {
            continue;
        }
        std::string command = line.substr(4);
        while (!command.empty() && command.back() == '\\' && std::getline(page, line)) {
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

std::set<std::string> shownPictures() {
    // Each document with the way it names docs/images: the README from the top, the pages
    // beside the folder. A picture is shown as a Markdown image or an HTML one; a plain link
    // to it (as the commands' page has) shows nothing.
    std::vector<std::pair<std::string, std::string>> documents = {{"README.md", PICTURES}};
    for (const auto &entry : std::filesystem::directory_iterator(SOURCE_DIR + "/docs")) {
        if (entry.path().extension() == ".md") {
            documents.emplace_back("docs/" + entry.path().filename().string(), "images/");
        }
    }

    std::set<std::string> pictures;
    for (const auto &[document, prefix] : documents) {
        const std::regex shown(R"((?:!\[[^\]]*\]\(|<img [^>]*src="))" + prefix +
                               R"(([\w-]+\.png)[")])");
        std::string text = readFile(SOURCE_DIR + "/" + document);
        for (std::sregex_iterator it(text.begin(), text.end(), shown), end; it != end; ++it) {
            pictures.insert((*it)[1]);
        }
    }
    return pictures;
}

bool runsUnderWine(const PictureCommand &c) {
    return c.command.find("--wine-prefix") != std::string::npos;
}

CommandRun runCommand(const std::string &command, const std::vector<std::string> &environment,
                      double timeout) {
    Launch launch;
    launch.program = "/bin/sh";
    // The shell becomes the command, so that ending it by its id ends the command itself.
    launch.args = {"-c", "exec " + command + " 2>&1"};
    launch.workDir = SOURCE_DIR;
    launch.environment = environment;
    launch.output = Output::Pipe;
    CommandRun run;
    const double started = nowSeconds();
    std::string error;
    Process process = startProcess(launch, &error);
    if (process.pid <= 0) {
        ADD_FAILURE() << error;
        return run;
    }
    run.said = readToEnd(process.outputFd, timeout);
    if (!waitForExit(process, timeout - (nowSeconds() - started))) {
        ADD_FAILURE() << "still running after " << timeout << " s, so ended (process "
                      << process.pid << "): " << command;
        killProcess(process);
    }
    run.ended = describeState(process);
    run.seconds = nowSeconds() - started;
    return run;
}

void expectRemadeAsCommitted(const PictureCommand &c, const FolderSwaps &folders) {
    ScratchDir scratch;
    const std::string command = commandFor(c, folders, scratch.file(c.picture));
    CommandRun run = runCommand(command, desktopSettings(), COMMAND_TIMEOUT);
    ASSERT_EQ(run.ended, "exited with status 0") << command << "\n" << run.said;

    std::string error;
    Image remade = readPng(scratch.file(c.picture), &error);
    ASSERT_FALSE(remade.rgb.empty()) << error;
    expectSamePicture(SOURCE_DIR + "/" + PICTURES + c.picture, remade, "the remade " + c.picture,
                      PICTURE_DIFFERENT_PIXELS);
}
