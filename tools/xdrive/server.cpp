// A private X server, started for one program or test process and ended with it: Xvfb, or
// Xwayland under a private GNOME compositor. Whatever is shown and typed there stays there, so
// a test run on a desktop never opens a window on the desktop's screen nor sends its synthetic
// keys to whichever window has the focus.
#include "xdrive.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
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

// --- A private GNOME desktop --------------------------------------------------------------

static const char X11_SOCKET_FOLDER[] = "/tmp/.X11-unix";
static const char DESKTOP_WAYLAND_DISPLAY[] = "wayland-kestravo"; // in its own runtime folder
static const double DESKTOP_STOP_TIMEOUT = 30.0; // seconds for the compositor to end when asked

// mutter opens Xwayland's sockets in /tmp/.X11-unix, which must be writable by all and sticky,
// as every X server leaves it. Where the folder is missing (a fresh container) mutter would
// make it with what its umask leaves, and refuse it on its next start; it is made here as an X
// server makes it. One that exists is never changed.
static bool checkX11SocketFolder(std::string *error) {
    if (mkdir(X11_SOCKET_FOLDER, 01777) == 0) {
        chmod(X11_SOCKET_FOLDER, 01777);
        return true;
    }
    struct stat folder = {};
    if (stat(X11_SOCKET_FOLDER, &folder) != 0) {
        *error = std::string(X11_SOCKET_FOLDER) + ": " + std::strerror(errno);
        return false;
    }
    if ((folder.st_mode & 01022) != 01022) {
        *error = std::string(X11_SOCKET_FOLDER) +
                 " is not writable by all and sticky, as X "
                 "servers need it (chmod 1777 " +
                 X11_SOCKET_FOLDER + ")";
        return false;
    }
    return true;
}

// The end of the compositor's log, for a message on why it did not start.
static std::string logTail(const std::string &path) {
    const std::size_t most = 2000; // bytes
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return "";
    }
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text.size() > most ? text.substr(text.size() - most) : text;
}

bool startPrivateDesktop(PrivateDesktop *desktop, double timeoutSeconds, std::string *error,
                         int screenWidth, int screenHeight) {
    if (!checkX11SocketFolder(error)) {
        return false;
    }
    char folder[] = "/tmp/kestravo-desktop-XXXXXX"; // made private to us, as a runtime folder is
    if (mkdtemp(folder) == nullptr) {
        *error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    desktop->runtimeDir = folder;
    const std::string log = desktop->runtimeDir + "/desktop.log";

    // mutter runs one command once it is ready, with DISPLAY naming its Xwayland and
    // XAUTHORITY the key to it, and ends when that command ends. This one tells who it is and
    // where, then waits for as long as the caller lives: a caller that dies, even killed, leaves
    // no compositor behind a second later.
    const std::string holder =
        "echo \"$$ $PPID $DISPLAY $XAUTHORITY\"; exec tail --pid=" + std::to_string(getpid()) +
        " -f /dev/null";
    Launch launch;
    launch.program = KESTRAVO_DBUS_RUN_SESSION;
    launch.args = {"--",
                   KESTRAVO_MUTTER,
                   "--wayland",
                   "--headless",
                   "--virtual-monitor",
                   std::to_string(screenWidth) + "x" + std::to_string(screenHeight),
                   "--wayland-display",
                   DESKTOP_WAYLAND_DISPLAY,
                   "--",
                   "/bin/sh",
                   "-c",
                   holder};
    // Nothing of the user's session: its own runtime folder, no display to nest in, settings
    // kept in memory, and the folders a desktop writes into its own.
    launch.environment = {"XDG_RUNTIME_DIR=" + desktop->runtimeDir,
                          "WAYLAND_DISPLAY=",
                          "DISPLAY=",
                          "GSETTINGS_BACKEND=memory",
                          "XDG_CONFIG_HOME=" + desktop->runtimeDir + "/config",
                          "XDG_DATA_HOME=" + desktop->runtimeDir + "/data",
                          "XDG_CACHE_HOME=" + desktop->runtimeDir + "/cache",
                          "XDG_STATE_HOME=" + desktop->runtimeDir + "/state",
                          "NO_AT_BRIDGE=1"};
    launch.output = Output::Pipe;
    launch.errorFile = log;
    // Killed with its caller, dbus-run-session would leave its D-Bus daemon running; ended by
    // its command instead, it ends the daemon itself. In a group of its own, the session, its
    // daemon, mutter and Xwayland can still all be ended at once, should that fail or the
    // command never have started.
    launch.endsWithCaller = false;
    launch.ownProcessGroup = true;
    desktop->session = startProcess(launch, error);
    if (desktop->session.pid <= 0) {
        *error = "cannot start mutter in a D-Bus session (Debian: apt-get install mutter "
                 "xwayland dbus-daemon): " +
                 *error;
        stopPrivateDesktop(desktop);
        return false;
    }
    std::string line;
    long holderId = 0, compositorId = 0;
    char name[32] = {};
    char authority[4096] = {};
    if (!readLine(desktop->session.outputFd, timeoutSeconds, &line) ||
        std::sscanf(line.c_str(), "%ld %ld %31s %4095s", &holderId, &compositorId, name,
                    authority) != 4 ||
        name[0] != ':') {
        *error = "mutter did not start its Xwayland; it is " + describeState(desktop->session) +
                 ", and said:\n" + logTail(log);
        stopPrivateDesktop(desktop);
        return false;
    }
    desktop->holder = static_cast<pid_t>(holderId);
    desktop->compositor = static_cast<pid_t>(compositorId);
    desktop->name = name;
    desktop->authority = authority;
    return true;
}

void stopPrivateDesktop(PrivateDesktop *desktop) {
    // Its command ended, mutter ends, Xwayland with it, and then the D-Bus session. A desktop
    // whose command never started is ended as a whole, its session's group at once.
    const pid_t group = desktop->session.pid;
    if (isRunning(desktop->session)) {
        if (desktop->holder > 0) {
            kill(desktop->holder, SIGTERM);
        } else {
            kill(-group, SIGTERM);
        }
        if (!waitForExit(desktop->session, DESKTOP_STOP_TIMEOUT)) {
            kill(-group, SIGKILL);
            killProcess(desktop->session);
        }
    }
    if (group > 0) {
        kill(-group, SIGKILL); // whatever of the session outlived it
    }
    if (desktop->session.outputFd >= 0) {
        close(desktop->session.outputFd);
        desktop->session.outputFd = -1;
    }
    if (!desktop->runtimeDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(desktop->runtimeDir, ignored);
    }
    desktop->holder = desktop->compositor = -1;
    desktop->name.clear();
    desktop->authority.clear();
    desktop->runtimeDir.clear();
}
