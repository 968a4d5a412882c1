// The frame benchmark's measuring half; see frame_measure.h.
#include "frame_measure.h"

#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

const double WINDOW_TIMEOUT = 30.0;      // seconds for a program to show its window
const double FIRST_FRAME_TIMEOUT = 30.0; // seconds for its first frame
const double EXIT_TIMEOUT = 5.0;         // seconds for it to end once its window is closed
const double MEDIAN = 0.5;               // shares of the frames at or below a percentile
const double PERCENTILE_99 = 0.99;

long long monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// --- Processes ----------------------------------------------------------------------------

// CPU time consumed so far by every thread of a process, from the scheduler's own accounting
// (nanoseconds, unlike the clock ticks of /proc/PID/stat).
long long cpuNanoseconds(pid_t pid) {
    if (pid <= 0) {
        return 0;
    }
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    if (DIR *dir = opendir(tasks.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            long long onCpu = 0;
            if (schedstat >> onCpu) {
                total += onCpu;
            }
        }
        closedir(dir);
    }
    return total;
}

// The minor page faults of every thread of a process so far: field 10 of /proc/PID/stat,
// the eighth after the program's name (which is in parentheses and may hold spaces).
long long minorFaults(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 10; ++number) { // from the state to minflt
        if (!(fields >> field)) {
            return -1;
        }
    }
    return std::atoll(field.c_str());
}

// The peak resident set of a running process, from the kernel's own accounting.
double peakResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return static_cast<double>(std::strtol(line.c_str() + 6, nullptr, 10)) / 1024.0;
        }
    }
    return NAN;
}

// Starts the program with the swap clock loaded and logging to logPath. The variables are set

// The program started from data/, its output dropped, with the swap clock logging to logPath.
Launch launchOf(const Subject &subject, const std::string &logPath, long exitAfter) {
    Launch launch;
    launch.program = subject.program;
    launch.workDir = KESTRAVO_DATA_DIR;
    launch.output = Output::File;
    launch.outputFile = "/dev/null";
    useSwapClock(&launch, logPath, exitAfter);
    return launch;
}

void endProgram(Display *display, Window window, Process &process) {
    if (window != 0) {
        closeWindow(display, window);
    }
    if (!waitForExit(process, EXIT_TIMEOUT)) {
        killProcess(process);
    }
}

bool hasSize(Display *display, Window window, Size size) {
    Geometry geometry;
    return windowGeometry(display, window, &geometry) && geometry.width == size.width &&
           geometry.height == size.height;
}

// Starts the program so that the swap clock ends it right after its first frame, and takes
// the wall-clock time to that frame from the swap log, and the process's CPU time and peak
// resident set from what the kernel reports when it ends.
void measureStartUp(const Subject &subject, const std::string &logPath, RoundResult *result) {
    std::remove(logPath.c_str());
    const Launch launch = launchOf(subject, logPath, 1);
    std::string error;
    const long long startedAt = monotonicNanoseconds();
    Process process = startProcess(launch, &error);
    if (process.pid <= 0) {
        std::fprintf(stderr, "%s: %s\n", subject.name.c_str(), error.c_str());
        return;
    }
    // Reaped here rather than through xdrive, for the resources the process used.
    const pid_t pid = process.pid;
    int status = 0;
    rusage usage = {};
    const double deadline = nowSeconds() + FIRST_FRAME_TIMEOUT;
    pid_t ended = 0;
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && nowSeconds() < deadline) {
        sleepSeconds(0.002);
    }
    if (ended != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        std::fprintf(stderr, "%s: no first frame\n", subject.name.c_str());
        return;
    }
    std::vector<SwapMark> marks = readSwapLog(logPath);
    std::remove(logPath.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || marks.empty()) {
        std::fprintf(stderr, "%s: ended without a frame\n", subject.name.c_str());
        return;
    }
    auto milliseconds = [](timeval t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    result->startupMs = static_cast<double>(marks.front().nanoseconds - startedAt) / 1e6;
    result->startupCpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    result->firstFramePeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

// The value that the given share of the values are at or below (the nearest rank); NaN for
// no values.
double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// The frames swapped within [from, to]: the wall-clock time per frame between the first and
// the last of them, and the spread of the single frames, each the time from the swap before
// (NaN when fewer than two).
FrameFigures framesWithin(const std::vector<SwapMark> &marks, long long from, long long to) {
    FrameFigures figures;
    const SwapMark *first = nullptr;
    const SwapMark *last = nullptr;
    std::vector<double> frameMs;
    for (const SwapMark &mark : marks) {
        if (mark.nanoseconds >= from && mark.nanoseconds <= to) {
            if (last != nullptr && mark.frame == last->frame + 1) {
                frameMs.push_back(static_cast<double>(mark.nanoseconds - last->nanoseconds) / 1e6);
            }
            if (first == nullptr) {
                first = &mark;
            }
            last = &mark;
        }
    }
    if (first != nullptr && last->frame > first->frame) {
        figures.frames = last->frame - first->frame + 1;
        figures.wallMs = static_cast<double>(last->nanoseconds - first->nanoseconds) / 1e6 /
                         static_cast<double>(last->frame - first->frame);
        figures.medianMs = percentile(frameMs, MEDIAN);
        figures.p99Ms = percentile(frameMs, PERCENTILE_99);
        figures.worstMs = percentile(frameMs, 1.0);
    }
    return figures;
}
RoundResult measureOnce(Display *display, const Subject &subject, const Settings &settings,
                        const std::string &logPath) {
    RoundResult result;
    result.sizes.assign(settings.sizes.size(), FrameFigures{});
    std::remove(logPath.c_str());

    measureStartUp(subject, logPath, &result);

    std::vector<Window> earlier = listWindows(display, subject.title);
    std::string error;
    Process process = startProcess(launchOf(subject, logPath, 0), &error);
    if (process.pid <= 0) {
        std::fprintf(stderr, "%s: %s\n", subject.name.c_str(), error.c_str());
        return result;
    }
    Window window = waitForWindow(display, subject.title, earlier, WINDOW_TIMEOUT, &process);
    if (window == 0 || !waitForFramesSwapped(logPath, process, 1, FIRST_FRAME_TIMEOUT)) {
        std::fprintf(stderr, "%s: no window or no frame (%s)\n", subject.name.c_str(),
                     describeState(process).c_str());
        endProgram(display, window, process);
        return result;
    }

    // The first size is the one the window opened at, and the window is left as it is there;
    // every later one is set by a resize.
    for (std::size_t k = 0; k < settings.sizes.size(); ++k) {
        const Size size = settings.sizes[k];
        if (k > 0) {
            resizeWindow(display, window, size.width, size.height);
        }
        sleepSeconds(k == 0 ? settings.firstWarmUp : settings.warmUp);
        if (!hasSize(display, window, size)) {
            std::fprintf(stderr, "%s: the window is not %dx%d\n", subject.name.c_str(), size.width,
                         size.height);
            continue;
        }
        const long long from = monotonicNanoseconds();
        const long long cpuFrom = cpuNanoseconds(process.pid) + cpuNanoseconds(settings.serverPid);
        const long long faultsFrom = minorFaults(process.pid);
        sleepSeconds(settings.measure);
        const long long faultsTo = minorFaults(process.pid);
        const long long cpuTo = cpuNanoseconds(process.pid) + cpuNanoseconds(settings.serverPid);
        const long long to = monotonicNanoseconds();

        FrameFigures figures = framesWithin(readSwapLog(logPath), from, to);
        if (figures.frames > 0) {
            const auto frames = static_cast<double>(figures.frames);
            figures.cpuMs = static_cast<double>(cpuTo - cpuFrom) / 1e6 / frames;
            if (faultsFrom >= 0 && faultsTo >= 0) {
                figures.faultsPerFrame = static_cast<double>(faultsTo - faultsFrom) / frames;
            }
        }
        result.sizes[k] = figures;
        if (k == 0) {
            result.peakMiB = peakResidentMiB(process.pid);
        }
    }
    endProgram(display, window, process);
    std::remove(logPath.c_str());
    return result;
}
