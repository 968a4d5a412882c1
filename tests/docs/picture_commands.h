// The documents' pictures and the commands that make them, which docs/pictures.md gives, for
// the tests that make each picture again and hold it to the committed one: the docs tests for
// the program on Linux and the web page, the windows tests for the program under Wine, which
// needs the Windows build.
#pragma once

#include "kestravo_test.h"

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A picture is made again to the pixel on the same machine; this forgives only a stray
// pixel or two of rounding (beyond the channel tolerance), and a mark of three pixels fails.
constexpr long PICTURE_DIFFERENT_PIXELS = 2;

struct PictureCommand {
    std::string picture; // its file name in docs/images
    std::string command; // as docs/pictures.md gives it, its continued lines joined
    bool web;            // made in the browser
};

std::ostream &operator<<(std::ostream &out, const PictureCommand &c);

// The commands of docs/pictures.md that make a picture of docs/images: the screenshot tools'
// lines of its indented blocks, each with the lines it continues onto.
std::vector<PictureCommand> pictureCommands();
// The pictures of docs/images that the README and the pages in docs/ show as images (the frame
// tour's, in docs/images/frame, have a test of their own).
std::set<std::string> shownPictures();
// Whether the command runs the Windows program under Wine.
bool runsUnderWine(const PictureCommand &c);

// How a shell command ran: what it said on standard output and error, how it ended
// (describeState) and how long it took.
struct CommandRun {
    std::string said;
    std::string ended;
    double seconds = 0.0;
};
// Runs one command, as a shell reads it, from the source folder, with these "NAME=value"
// settings over the environment, for at most `timeout` seconds; the test fails if it does not
// end by then, and the command is ended.
CommandRun runCommand(const std::string &command, const std::vector<std::string> &environment,
                      double timeout);

// The folders a picture's command names, for a build made by hand, each with the test's own that
// stands in for it.
using FolderSwaps = std::vector<std::pair<std::string, std::string>>;

// Runs the command as docs/pictures.md gives it, from the source folder, with the test's folders
// in place of the ones it names, under a desktop's own fonts, language and time zone, and the
// picture made in a scratch folder, and holds the picture to the committed one.
void expectRemadeAsCommitted(const PictureCommand &c, const FolderSwaps &folders);
