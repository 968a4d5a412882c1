// kestravo-private-display: runs one command on a virtual X display of its own (Xvfb) and ends
// the display after it. Whatever the command opens, shows or types stays there, so a script
// that needs a display for an X program of its own (replaying recorded GL calls, say) runs the
// same on a desktop, on a server and beside other tests.
#include "xdrive/xdrive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

static const char USAGE[] =
    "Usage: kestravo-private-display COMMAND [ARGUMENT]...\n"
    "\n"
    "Starts a virtual X display (Xvfb) on a free display number, runs COMMAND with DISPLAY\n"
    "naming it, and ends the display when COMMAND ends.\n"
    "\n"
    "Exit status: COMMAND's own, 128 + N when a signal N ended it, 2 when the display or the\n"
    "command could not be started, 1 for a bad command line.\n";

// The command's path: as given when it names a file, else the first match in PATH, as a shell
// finds it.
static std::string findCommand(const std::string &name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t begin = 0;
    for (;;) {
        size_t end = folders.find(':', begin);
        std::string folder = folders.substr(begin, end == std::string::npos ? end : end - begin);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            return name;
        }
        begin = end + 1;
    }
}

static const double START_TIMEOUT = 60.0; // seconds for the server to start on a busy machine

int main(int argc, char **argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(USAGE, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    std::string error;
    PrivateDisplay server;
    if (!startPrivateDisplay(&server, START_TIMEOUT, &error)) {
        std::fprintf(stderr, "kestravo-private-display: %s\n", error.c_str());
        return 2;
    }

    Launch launch;
    launch.program = findCommand(argv[1]);
    launch.args.assign(argv + 2, argv + argc);
    launch.environment = {"DISPLAY=" + server.name};
    Process command = startProcess(launch, &error);
    if (command.pid < 0) {
        std::fprintf(stderr, "kestravo-private-display: %s\n", error.c_str());
        stopPrivateDisplay(&server);
        return 2;
    }
    // The command takes as long as it takes: there is nothing to time out here.
    int status = 0;
    while (waitpid(command.pid, &status, 0) < 0 && errno == EINTR) {
    }
    stopPrivateDisplay(&server);
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
