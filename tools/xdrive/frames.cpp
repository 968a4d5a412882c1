// Counting the frames a program draws, through the swap clock (tools/swap_clock.cpp): the
// program is started with the clock preloaded, and the clock appends a line "frame
// nanoseconds" to a log file after each buffer swap. Reading that log is the one way the tests,
// the benchmarks and the screenshot tool count frames; they wait for frames, never for time.
#include "xdrive.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

void useSwapClock(Launch *launch, const std::string &logPath, long exitAfter) {
    // The clock goes in front of whatever is preloaded already (the sanitizer build preloads
    // the GL driver), so that it is the first glXSwapBuffers the program finds.
    const char *preloaded = std::getenv("LD_PRELOAD");
    const char *clock = launch->winePrefix.empty() ? KESTRAVO_SWAP_CLOCK : KESTRAVO_SWAP_CLOCK_WINE;
    launch->environment.push_back(std::string("LD_PRELOAD=") + clock +
                                  (preloaded != nullptr && *preloaded != '\0'
                                       ? std::string(" ") + preloaded
                                       : std::string()));
    launch->environment.push_back("KESTRAVO_SWAP_LOG=" + logPath);
    if (exitAfter > 0) {
        launch->environment.push_back("KESTRAVO_SWAP_EXIT_AFTER=" + std::to_string(exitAfter));
    }
}

std::vector<SwapMark> readSwapLog(const std::string &logPath) {
    std::vector<SwapMark> marks;
    std::ifstream in(logPath);
    std::string line;
    // A last line without its newline is still being written: its time may be cut short.
    while (std::getline(in, line) && !in.eof()) {
        std::istringstream fields(line);
        SwapMark mark;
        if (fields >> mark.frame >> mark.nanoseconds) {
            marks.push_back(mark);
        }
    }
    return marks;
}

long framesSwapped(const std::string &logPath) {
    // One write a line: the last complete line has the count. Only the log's end is read, so
    // that counting stays cheap however long the program has run.
    std::ifstream log(logPath, std::ios::binary | std::ios::ate);
    const std::streamoff tail = 128; // bytes: more than two lines
    std::streamoff size = log.tellg();
    if (!log || size <= 0) {
        return 0;
    }
    log.seekg(size > tail ? size - tail : 0);
    std::string text(static_cast<size_t>(size > tail ? tail : size), '\0');
    log.read(text.data(), static_cast<std::streamsize>(text.size()));
    size_t end = text.rfind('\n');
    if (end == std::string::npos) {
        return 0;
    }
    size_t begin = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return std::strtol(text.c_str() + begin, nullptr, 10);
}

// Whether the process holds the file open: a link in /proc/PID/fd names it. A process of
// another user's hides its descriptors, and holds nothing of ours.
static bool holdsOpen(const std::string &pid, const std::string &path) {
    const std::string fds = "/proc/" + pid + "/fd/";
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(fds.c_str()), closedir);
    if (!dir) {
        return false;
    }
    while (const dirent *entry = readdir(dir.get())) {
        char target[4096];
        ssize_t length = readlink((fds + entry->d_name).c_str(), target, sizeof target);
        if (length > 0 && std::string(target, static_cast<size_t>(length)) == path) {
            return true;
        }
    }
    return false;
}

pid_t drawingProcessId(const std::string &logPath) {
    // The log's name as the links in /proc give it: absolute, with every link resolved.
    std::unique_ptr<char, void (*)(void *)> path(realpath(logPath.c_str(), nullptr), std::free);
    std::unique_ptr<DIR, int (*)(DIR *)> proc(opendir("/proc"), closedir);
    if (!path || !proc) {
        return -1;
    }
    while (const dirent *entry = readdir(proc.get())) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && holdsOpen(entry->d_name, path.get())) {
            return static_cast<pid_t>(pid);
        }
    }
    return -1;
}

bool waitForFramesSwapped(const std::string &logPath, Process &process, long total,
                          double timeoutSeconds) {
    double deadline = nowSeconds() + timeoutSeconds;
    while (framesSwapped(logPath) < total) {
        if (!isRunning(process) || nowSeconds() > deadline) {
            return false;
        }
        sleepSeconds(0.002);
    }
    return true;
}

bool waitForMoreFrames(const std::string &logPath, Process &process, long frames,
                       double timeoutSeconds) {
    return waitForFramesSwapped(logPath, process, framesSwapped(logPath) + frames, timeoutSeconds);
}

bool waitForStopAt(const std::string &logPath, Process &process, long frame,
                   double timeoutSeconds) {
    // The clock notes the frame a moment before it stops the program; a stop of ours could
    // catch it in between, before its frame is on the screen. So its own stop is awaited.
    return waitForFramesSwapped(logPath, process, frame, timeoutSeconds) &&
           waitUntilStopped(process, timeoutSeconds) && framesSwapped(logPath) == frame;
}
