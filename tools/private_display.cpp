// kestravo-private-display: runs a command on a private virtual display (Xvfb) of its own, the
// one the tests and the screenshot tool use, and ends the display when the command ends. The
// benchmark script measures on it, so that no window of the desktop takes CPU time or covers
// the programs measured.
//
//   kestravo-private-display [--screen WIDTHxHEIGHT] COMMAND [ARGUMENT]...
//
// The command runs with DISPLAY naming the display and KESTRAVO_XVFB_PID holding the X
// server's process id (a benchmark adds the server's CPU time to a frame's). The exit status is
// the command's, or 2 when the display or the command could not be started.
#include "xdrive/xdrive.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static const double START_TIMEOUT = 60.0; // seconds for the server to name its display

int main(int argc, char **argv) {
    int width = PRIVATE_SCREEN_WIDTH;
    int height = PRIVATE_SCREEN_HEIGHT;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--screen") {
        char separator = 0;
        if (std::sscanf(argv[2], "%d%c%d", &width, &separator, &height) != 3 || separator != 'x' ||
            width <= 0 || height <= 0) {
            std::fprintf(stderr, "kestravo-private-display: bad screen size %s\n", argv[2]);
            return 2;
        }
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: kestravo-private-display [--screen WIDTHxHEIGHT] COMMAND "
                             "[ARGUMENT]...\n");
        return 2;
    }

    std::string error;
    PrivateDisplay display;
    if (!startPrivateDisplay(&display, START_TIMEOUT, &error, width, height)) {
        std::fprintf(stderr, "kestravo-private-display: %s\n", error.c_str());
        return 2;
    }
    Launch launch;
    launch.program = argv[first];
    launch.args.assign(argv + first + 1, argv + argc);
    launch.environment = {"DISPLAY=" + display.name,
                          "KESTRAVO_XVFB_PID=" + std::to_string(display.server.pid)};
    // startProcess wants a path; a bare name is looked up as a shell would.
    if (launch.program.find('/') == std::string::npos) {
        launch.program = "/usr/bin/env";
        launch.args.insert(launch.args.begin(), argv[first]);
    }
    Process command = startProcess(launch, &error);
    if (command.pid <= 0) {
        std::fprintf(stderr, "kestravo-private-display: %s\n", error.c_str());
        stopPrivateDisplay(&display);
        return 2;
    }
    // However long the command takes: it has no timeout of its own here.
    while (!waitForExit(command, 3600.0)) {
    }
    stopPrivateDisplay(&display);
    if (WIFEXITED(command.status)) {
        return WEXITSTATUS(command.status);
    }
    return 128 + (WIFSIGNALED(command.status) ? WTERMSIG(command.status) : 0);
}
