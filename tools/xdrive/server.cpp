// A private X server: Xvfb, started for one program or test process and ended with it. Whatever
// is shown and typed there stays there, so a test run on a desktop never opens a window on the
// desktop's screen nor sends its synthetic keys to whichever window has the focus.
#include "xdrive.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

static const int SCREEN_DEPTH = 24;      // bits per pixel: 8 for each of red, green and blue
static const double STOP_TIMEOUT = 10.0; // seconds for the server to end when asked

// Reads one line from the pipe, without its newline; false at the timeout or the pipe's end.
static bool readLine(int fd, double timeoutSeconds, std::string *line) {
    double deadline = nowSeconds() + timeoutSeconds;
    line->clear();
    for (;;) {
        int left = static_cast<int>((deadline - nowSeconds()) * 1000.0);
        pollfd waiting = {fd, POLLIN, 0};
        if (left <= 0 || poll(&waiting, 1, left) <= 0) {
            return false;
        }
        char c = 0;
        ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        line->push_back(c);
    }
}

bool startPrivateDisplay(PrivateDisplay *display, double timeoutSeconds, std::string *error,
                         int screenWidth, int screenHeight) {
    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) +
                               "x" + std::to_string(SCREEN_DEPTH);
    Launch launch;
    launch.program = KESTRAVO_XVFB;
    // -displayfd 1: take the first free display number and write it to standard output once
    // the server accepts connections. -noreset: stay as it is when the last client leaves.
    launch.args = {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    launch.output = Output::Pipe;
    display->server = startProcess(launch, error);
    if (display->server.pid <= 0) {
        *error = "cannot start Xvfb (Debian: apt-get install xvfb): " + *error;
        return false;
    }
    std::string number;
    if (!readLine(display->server.outputFd, timeoutSeconds, &number) || number.empty()) {
        *error = "Xvfb did not name its display; it is " + describeState(display->server);
        killProcess(display->server);
        return false;
    }
    // The pipe stays open: were it closed, a later write of the server's would kill it.
    display->name = ":" + number;
    return true;
}

void stopPrivateDisplay(PrivateDisplay *display) {
    // SIGTERM lets the server remove its socket and lock file; SIGKILL is the last resort.
    if (isRunning(display->server)) {
        kill(display->server.pid, SIGTERM);
        if (!waitForExit(display->server, STOP_TIMEOUT)) {
            killProcess(display->server);
        }
    }
    if (display->server.outputFd >= 0) {
        close(display->server.outputFd);
        display->server.outputFd = -1;
    }
    display->name.clear();
}
