// The frame benchmark: starts kestravo and the two reference programs of bench/ as X clients,
// one after another and over several rounds, and measures each from outside:
//
//   frame time   in steady state, first in the window as the program opened it (640x480,
//                never resized: as a user runs it), then at each larger size (the window is
//                resized by this program, as a window manager would). Wall-clock time between
//                two swaps, as a mean and as the median, 99th percentile and worst of the
//                single frames (a frame now and then much slower than the rest is a stutter
//                that the mean hides); CPU time per frame: the program's threads (llvmpipe
//                renders on the CPU, in threads of its own) and, when its process is named
//                with --server-pid, the X server's, which copies every frame to the screen;
//                and the minor page faults of the process per frame, each one a page that
//                the kernel had to find, zero and map in while the frames ran;
//   start-up     from just before exec to the first frame swapped, in wall-clock time and in
//                the CPU time of the process, measured on a run of its own that the swap
//                clock ends right after the first frame;
//   peak memory  the process's peak resident set at its first frame, and (VmHWM) after
//                running at the first size.
//
// Last, each kestravo build is set against the aims for a smooth frame and a quick start;
// that is a report, and the exit status never depends on a time.
//
// Frames are counted by the swap clock (libkestravo-swap-clock.so), loaded into each program
// with LD_PRELOAD; it logs the time of every glXSwapBuffers to a file named in the
// environment. The programs themselves are unchanged.
//
// On a machine that others share, wall-clock time per frame follows their load; CPU time per
// frame follows it far less, which makes it the figure to compare programs by. The tables give
// medians over the rounds, with the smallest and largest value. The ratios are the medians of
// the per-round ratios: within a round the programs run seconds apart, so a change in the
// machine's load between rounds cancels out of them.
//
// The measuring is in frame_measure.cpp, the tables in frame_report.cpp; this file reads the
// command line and runs the rounds.
#include "app/app.h"
#include "frame_measure.h"
#include "frame_report.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Options {
    int rounds = 5;
    Settings settings;
    std::string rawFile; // every single figure, tab-separated, when set
    // Other builds of kestravo, measured in the same rounds as NAME=PATH: figures taken
    // minutes apart on a shared machine differ by more than a small change does.
    std::vector<std::pair<std::string, std::string>> otherBuilds;
};

bool parseSizes(const std::string &text, std::vector<Size> *sizes) {
    sizes->clear();
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        Size size = {0, 0};
        char separator = 0;
        std::stringstream one(item);
        if (!(one >> size.width >> separator >> size.height) || separator != 'x' ||
            size.width <= 0 || size.height <= 0) {
            return false;
        }
        sizes->push_back(size);
    }
    return true; // none at all: the window as opened only
}

void usage() {
    std::fprintf(stderr, "usage: kestravo-framebench [--rounds N] [--warm-up S] [--measure S]\n"
                         "           [--sizes WxH,WxH,...] [--server-pid PID] [--raw FILE]\n"
                         "           (--sizes: those to resize to after the window as opened)\n"
                         "           [--also NAME=PATH-OF-ANOTHER-KESTRAVO]...\n");
}

bool parseOptions(int argc, char **argv, Options *options) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        std::string value = argv[++i];
        if (flag == "--rounds") {
            options->rounds = std::atoi(value.c_str());
        } else if (flag == "--warm-up") {
            options->settings.warmUp = std::atof(value.c_str());
        } else if (flag == "--measure") {
            options->settings.measure = std::atof(value.c_str());
        } else if (flag == "--sizes") {
            if (!parseSizes(value, &options->settings.sizes)) {
                return false;
            }
        } else if (flag == "--server-pid") {
            options->settings.serverPid = static_cast<pid_t>(std::atol(value.c_str()));
        } else if (flag == "--raw") {
            options->rawFile = value;
        } else if (flag == "--also") {
            std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                return false;
            }
            options->otherBuilds.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            return false;
        }
    }
    return options->rounds > 0 && options->settings.measure > 0 && options->settings.warmUp >= 0;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        usage();
        return 2;
    }
    const std::string kestravoTitle = MAIN_WINDOW_TITLE;
    std::vector<Subject> subjects = {
        {"baseline", KESTRAVO_BENCH_BASELINE, "OpenGL Demo - Kestravo Baseline"},
        {"floor", KESTRAVO_BENCH_FLOOR, "OpenGL Demo - Kestravo Floor"},
        {"kestravo", KESTRAVO_BINARY, kestravoTitle},
    };
    const std::size_t BASELINE = 0, FLOOR = 1, KESTRAVO = 2;
    std::vector<std::size_t> builds = {KESTRAVO}; // the kestravo of this tree, then others
    for (const auto &[name, path] : options.otherBuilds) {
        builds.push_back(subjects.size());
        subjects.push_back({name, path, kestravoTitle});
    }

    std::string error;
    Display *display = openDisplay(&error);
    if (display == nullptr) {
        std::fprintf(stderr, "kestravo-framebench: %s\n", error.c_str());
        return 1;
    }
    // A size that would not fit on the screen where the window opens would be clipped, and
    // its copy to the screen cheaper than the rest.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // The window as the programs open it comes first, then the sizes it is resized to.
    std::vector<Size> fitting = {{MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT}};
    for (Size size : options.settings.sizes) {
        if (MAIN_WINDOW_X + size.width <= screenWidth &&
            MAIN_WINDOW_Y + size.height <= screenHeight) {
            fitting.push_back(size);
        } else {
            std::fprintf(stderr, "skipping %s: the screen is only %dx%d\n", sizeName(size).c_str(),
                         screenWidth, screenHeight);
        }
    }
    options.settings.sizes = fitting;

    char scratch[] = "/tmp/kestravo-framebench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string logPath = std::string(scratch) + "/swap.log";

    // results[round][subject]. Each round starts with a different program, so that none is
    // always the one that runs right after a start-up or in the same part of a round.
    Rounds results(options.rounds, std::vector<RoundResult>(subjects.size()));
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            std::size_t s = (k + static_cast<std::size_t>(round)) % subjects.size();
            std::fprintf(stderr, "round %d/%d: %s\n", round + 1, options.rounds,
                         subjects[s].name.c_str());
            results[round][s] = measureOnce(display, subjects[s], options.settings, logPath);
        }
    }
    rmdir(scratch);
    closeDisplay(display);

    const Roles roles = {BASELINE, FLOOR, builds};
    printReport(subjects, results, options.settings.sizes, roles, options.settings.measure,
                options.settings.serverPid > 0);
    if (!options.rawFile.empty()) {
        writeRawFigures(options.rawFile, subjects, results, options.settings.sizes);
    }
    return isComplete(results) ? 0 : 1;
}
