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
#include "xdrive/xdrive.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// --- What is measured ---------------------------------------------------------------------

struct Subject {
    std::string name;    // as printed in the tables
    std::string program; // path of the executable
    std::string title;   // its window's title, by which the window is found
};

struct Size {
    int width;
    int height;
};

struct Options {
    int rounds = 5;
    double firstWarmUp = 1.5; // seconds before measuring at the first size: shaders, caches
    double warmUp = 0.5;      // seconds after each resize before measuring
    double measure = 1.5;     // seconds of frames measured at each size
    // The sizes the window is resized to once it has been measured as opened. main puts the
    // opened size in front of them, and every table has a row for each.
    std::vector<Size> sizes = {{1280, 960}, {1920, 1080}};
    pid_t serverPid = 0; // the X server, whose CPU time is added to the programs'; 0: none
    std::string rawFile; // every single figure, tab-separated, when set
    // Other builds of kestravo, measured in the same rounds as NAME=PATH: figures taken
    // minutes apart on a shared machine differ by more than a small change does.
    std::vector<std::pair<std::string, std::string>> otherBuilds;
};

// One program's figures at one window size in one round; NaN where it could not be measured.
struct FrameFigures {
    double wallMs = NAN;         // wall-clock time between two swaps, the mean
    double medianMs = NAN;       // the single frames' wall-clock times: the median,
    double p99Ms = NAN;          // the 99th percentile
    double worstMs = NAN;        // and the longest
    double cpuMs = NAN;          // CPU time of the program (and X server) per frame
    double faultsPerFrame = NAN; // minor page faults of the program per frame
    long frames = 0;             // frames swapped while measuring
};

// One program's figures in one round.
struct RoundResult {
    double startupMs = NAN;          // wall-clock time from exec to the first frame
    double startupCpuMs = NAN;       // CPU time of the process until then
    double firstFramePeakMiB = NAN;  // its peak resident set until then
    double peakMiB = NAN;            // its peak resident set after running at the first size
    std::vector<FrameFigures> sizes; // in the order of Options::sizes
};

const char *const SWAP_LOG_VARIABLE = "KESTRAVO_SWAP_LOG";
const char *const SWAP_EXIT_VARIABLE = "KESTRAVO_SWAP_EXIT_AFTER";
const double WINDOW_TIMEOUT = 30.0;      // seconds for a program to show its window
const double FIRST_FRAME_TIMEOUT = 30.0; // seconds for its first frame
const double EXIT_TIMEOUT = 5.0;         // seconds for it to end once its window is closed
const int WINDOW_X = 100; // where every one of the programs opens its window, screen pixels
const int WINDOW_Y = 100;
const Size OPENED_SIZE = {640, 480}; // the size every one of them opens its window at, pixels
const double MEDIAN = 0.5;           // shares of the frames at or below a percentile
const double PERCENTILE_99 = 0.99;

long long monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// --- The swap log -------------------------------------------------------------------------

struct SwapMark {
    long frame;
    long long nanoseconds;
};

std::vector<SwapMark> readSwapLog(const std::string &path) {
    std::vector<SwapMark> marks;
    std::ifstream in(path);
    SwapMark mark;
    while (in >> mark.frame >> mark.nanoseconds) {
        marks.push_back(mark);
    }
    return marks;
}

// Waits for the first mark of the log; false if the program ends or the timeout passes first.
bool waitForFirstFrame(const std::string &path, Process &process) {
    double deadline = nowSeconds() + FIRST_FRAME_TIMEOUT;
    while (nowSeconds() < deadline && isRunning(process)) {
        if (!readSwapLog(path).empty()) {
            return true;
        }
        sleepSeconds(0.002);
    }
    return false;
}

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
// in our own environment only for the moment of the start, which the child inherits.
Process startWithSwapClock(const Subject &subject, const std::string &logPath, std::string *error) {
    Launch launch;
    launch.program = subject.program;
    launch.workDir = KESTRAVO_DATA_DIR;
    launch.output = Output::File;
    launch.outputFile = "/dev/null";

    setenv("LD_PRELOAD", KESTRAVO_SWAP_CLOCK, 1);
    setenv(SWAP_LOG_VARIABLE, logPath.c_str(), 1);
    Process process = startProcess(launch, error);
    unsetenv("LD_PRELOAD");
    unsetenv(SWAP_LOG_VARIABLE);
    return process;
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

// Resizes the window as a window manager would; the program sees a ConfigureNotify event and
// calls its reshape callback.
void resizeWindow(Display *display, Window window, Size size) {
    XResizeWindow(display, window, static_cast<unsigned int>(size.width),
                  static_cast<unsigned int>(size.height));
    XSync(display, False);
}

// Starts the program so that the swap clock ends it right after its first frame, and takes
// the wall-clock time to that frame from the swap log, and the process's CPU time and peak
// resident set from what the kernel reports when it ends.
void measureStartUp(const Subject &subject, const std::string &logPath, RoundResult *result) {
    std::remove(logPath.c_str());
    const long long startedAt = monotonicNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) {
        // The benchmark is single-threaded, so the environment may be changed here.
        int null = open("/dev/null", O_WRONLY);
        if (chdir(KESTRAVO_DATA_DIR) != 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) {
            _exit(127);
        }
        setenv("LD_PRELOAD", KESTRAVO_SWAP_CLOCK, 1);
        setenv(SWAP_LOG_VARIABLE, logPath.c_str(), 1);
        setenv(SWAP_EXIT_VARIABLE, "1", 1);
        execl(subject.program.c_str(), subject.program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid < 0) {
        std::perror("fork");
        return;
    }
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

RoundResult measureOnce(Display *display, const Subject &subject, const Options &options,
                        const std::string &logPath) {
    RoundResult result;
    result.sizes.assign(options.sizes.size(), FrameFigures{});
    std::remove(logPath.c_str());

    measureStartUp(subject, logPath, &result);

    std::vector<Window> earlier = listWindows(display, subject.title);
    std::string error;
    Process process = startWithSwapClock(subject, logPath, &error);
    if (process.pid <= 0) {
        std::fprintf(stderr, "%s: %s\n", subject.name.c_str(), error.c_str());
        return result;
    }
    Window window = waitForWindow(display, subject.title, earlier, WINDOW_TIMEOUT);
    if (window == 0 || !waitForFirstFrame(logPath, process)) {
        std::fprintf(stderr, "%s: no window or no frame (%s)\n", subject.name.c_str(),
                     describeState(process).c_str());
        endProgram(display, window, process);
        return result;
    }

    // The first size is the one the window opened at, and the window is left as it is there;
    // every later one is set by a resize.
    for (std::size_t k = 0; k < options.sizes.size(); ++k) {
        const Size size = options.sizes[k];
        if (k > 0) {
            resizeWindow(display, window, size);
        }
        sleepSeconds(k == 0 ? options.firstWarmUp : options.warmUp);
        if (!hasSize(display, window, size)) {
            std::fprintf(stderr, "%s: the window is not %dx%d\n", subject.name.c_str(), size.width,
                         size.height);
            continue;
        }
        const long long from = monotonicNanoseconds();
        const long long cpuFrom = cpuNanoseconds(process.pid) + cpuNanoseconds(options.serverPid);
        const long long faultsFrom = minorFaults(process.pid);
        sleepSeconds(options.measure);
        const long long faultsTo = minorFaults(process.pid);
        const long long cpuTo = cpuNanoseconds(process.pid) + cpuNanoseconds(options.serverPid);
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

// --- Figures ------------------------------------------------------------------------------

std::vector<double> withoutNaN(std::vector<double> values) {
    values.erase(
        std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
        values.end());
    return values;
}

double median(std::vector<double> values) {
    values = withoutNaN(values);
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "median (min-max)", for a figure whose spread matters as much as its middle.
std::string spread(const std::vector<double> &values, int decimals) {
    std::vector<double> known = withoutNaN(values);
    if (known.empty()) {
        return "-";
    }
    auto [low, high] = std::minmax_element(known.begin(), known.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, median(known), decimals, *low,
                  decimals, *high);
    return text;
}

std::string sizeName(Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The name of a row of the tables: the first size is the window as the program opened it.
std::string rowName(const std::vector<Size> &sizes, std::size_t z) {
    return sizeName(sizes[z]) + (z == 0 ? " as opened" : "");
}

using Rounds = std::vector<std::vector<RoundResult>>; // [round][program]

// The frame figures that the tables show.
using Figure = double (*)(const FrameFigures &);
double cpuMsOf(const FrameFigures &f) {
    return f.cpuMs;
}
double meanMsOf(const FrameFigures &f) {
    return f.wallMs;
}
double medianMsOf(const FrameFigures &f) {
    return f.medianMs;
}
double p99MsOf(const FrameFigures &f) {
    return f.p99Ms;
}
double worstMsOf(const FrameFigures &f) {
    return f.worstMs;
}
double p99OverMedianOf(const FrameFigures &f) {
    return f.p99Ms / f.medianMs;
}
double faultsPerFrameOf(const FrameFigures &f) {
    return f.faultsPerFrame;
}

// One program's figure at one size, in every round.
std::vector<double> acrossRounds(const Rounds &results, std::size_t subject, std::size_t z,
                                 Figure figure) {
    std::vector<double> all;
    for (const std::vector<RoundResult> &round : results) {
        all.push_back(figure(round[subject].sizes[z]));
    }
    return all;
}

// One program's figure over another's at one size, round by round.
std::vector<double> ratiosAcrossRounds(const Rounds &results, std::size_t of, std::size_t to,
                                       std::size_t z, Figure figure) {
    std::vector<double> all;
    for (const std::vector<RoundResult> &round : results) {
        all.push_back(figure(round[of].sizes[z]) / figure(round[to].sizes[z]));
    }
    return all;
}

// The header of a table with a column for the first row names and one for each program.
void printHeader(const char *caption, const char *first, const std::vector<Subject> &subjects,
                 const std::vector<std::string> &extraColumns) {
    std::string header = std::string("| ") + first + " |";
    std::string rule = "|---|";
    for (const Subject &subject : subjects) {
        header += " " + subject.name + " |";
        rule += "---|";
    }
    for (const std::string &column : extraColumns) {
        header += " " + column + " |";
        rule += "---|";
    }
    std::printf("\n%s\n\n%s\n%s\n", caption, header.c_str(), rule.c_str());
}

// The table of one frame figure: a row per window size, a column per program, then each
// kestravo build over the floor and kestravo over the baseline.
void printFrameTable(const char *caption, const std::vector<Subject> &subjects,
                     const Rounds &results, const std::vector<Size> &sizes, std::size_t baseline,
                     std::size_t floor, const std::vector<std::size_t> &builds, Figure figure) {
    std::vector<std::string> ratioColumns;
    for (std::size_t b : builds) {
        ratioColumns.push_back(subjects[b].name + " / floor");
    }
    ratioColumns.push_back("kestravo / baseline");
    printHeader(caption, "window", subjects, ratioColumns);
    for (std::size_t z = 0; z < sizes.size(); ++z) {
        std::string row = "| " + rowName(sizes, z) + " |";
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            row += " " + spread(acrossRounds(results, s, z, figure), 3) + " |";
        }
        for (std::size_t b : builds) {
            row += " " + spread(ratiosAcrossRounds(results, b, floor, z, figure), 3) + " |";
        }
        row += " " + spread(ratiosAcrossRounds(results, builds.front(), baseline, z, figure), 2) +
               " |";
        std::printf("%s\n", row.c_str());
    }
}

// The single frames at every size: for each program the median, 99th percentile and worst
// frame time, each the median over the rounds.
void printFrameSpreadTable(const std::vector<Subject> &subjects, const Rounds &results,
                           const std::vector<Size> &sizes) {
    printHeader("Single frames, wall-clock ms: median / 99th percentile / worst (medians over "
                "the rounds)",
                "window", subjects, {});
    for (std::size_t z = 0; z < sizes.size(); ++z) {
        std::string row = "| " + rowName(sizes, z) + " |";
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            char cell[96];
            std::snprintf(cell, sizeof cell, " %.3f / %.3f / %.3f |",
                          median(acrossRounds(results, s, z, medianMsOf)),
                          median(acrossRounds(results, s, z, p99MsOf)),
                          median(acrossRounds(results, s, z, worstMsOf)));
            row += cell;
        }
        std::printf("%s\n", row.c_str());
    }
}

// A figure of every program at every size, without ratios.
void printPlainTable(const char *caption, const std::vector<Subject> &subjects,
                     const Rounds &results, const std::vector<Size> &sizes, Figure figure,
                     int decimals) {
    printHeader(caption, "window", subjects, {});
    for (std::size_t z = 0; z < sizes.size(); ++z) {
        std::string row = "| " + rowName(sizes, z) + " |";
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            row += " " + spread(acrossRounds(results, s, z, figure), decimals) + " |";
        }
        std::printf("%s\n", row.c_str());
    }
}

// The program as a user runs it: each program in the window as it opened, never resized.
void printAsOpenedTable(const std::vector<Subject> &subjects, const Rounds &results,
                        const std::vector<Size> &sizes, std::size_t floor) {
    std::printf("\nAs a user runs it: the window as opened, %s, never resized\n\n"
                "| program | mean, ms/frame | mean / floor | median frame, ms "
                "| 99th percentile, ms | worst, ms | 99th percentile / median "
                "| minor page faults a frame |\n"
                "|---|---|---|---|---|---|---|---|\n",
                sizeName(sizes.front()).c_str());
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", subjects[s].name.c_str(),
                    spread(acrossRounds(results, s, 0, meanMsOf), 3).c_str(),
                    spread(ratiosAcrossRounds(results, s, floor, 0, meanMsOf), 3).c_str(),
                    spread(acrossRounds(results, s, 0, medianMsOf), 3).c_str(),
                    spread(acrossRounds(results, s, 0, p99MsOf), 3).c_str(),
                    spread(acrossRounds(results, s, 0, worstMsOf), 3).c_str(),
                    spread(acrossRounds(results, s, 0, p99OverMedianOf), 2).c_str(),
                    spread(acrossRounds(results, s, 0, faultsPerFrameOf), 2).c_str());
    }
}

// Each kestravo build against the aims for a smooth frame and a quick start. They are
// reported, never enforced: on a shared machine a time says as much about the others' load.
void printTargets(const std::vector<Subject> &subjects, const Rounds &results, std::size_t floor,
                  const std::vector<std::size_t> &builds) {
    std::vector<std::string> columns;
    for (std::size_t b : builds) {
        columns.push_back(subjects[b].name);
    }
    std::string header = "| aim, in the window as opened |";
    std::string rule = "|---|";
    for (const std::string &column : columns) {
        header += " " + column + " |";
        rule += "---|";
    }
    std::printf("\nAims (medians over the rounds; reported, not enforced)\n\n%s\n%s\n",
                header.c_str(), rule.c_str());

    auto row = [&](const char *aim, double limit, bool inclusive, auto valuesOf) {
        std::string line = std::string("| ") + aim + " |";
        for (std::size_t b : builds) {
            const double value = median(valuesOf(b));
            const bool met = inclusive ? value <= limit : value < limit;
            char cell[64];
            std::snprintf(cell, sizeof cell, " %.3f, %s |", value, met ? "met" : "not met");
            line += cell;
        }
        std::printf("%s\n", line.c_str());
    };
    const double MEAN_OVER_FLOOR = 1.05;  // at most
    const double P99_OVER_MEDIAN = 1.5;   // at most
    const double FAULTS_PER_FRAME = 1.0;  // under
    const double FIRST_FRAME_RATIO = 1.0; // at most: no later than the floor's
    row("mean frame / the floor's, at most 1.05", MEAN_OVER_FLOOR, true,
        [&](std::size_t b) { return ratiosAcrossRounds(results, b, floor, 0, meanMsOf); });
    row("99th percentile frame / median frame, at most 1.5", P99_OVER_MEDIAN, true,
        [&](std::size_t b) { return acrossRounds(results, b, 0, p99OverMedianOf); });
    row("minor page faults a frame, under 1", FAULTS_PER_FRAME, false,
        [&](std::size_t b) { return acrossRounds(results, b, 0, faultsPerFrameOf); });
    row("exec to first frame / the floor's, at most 1", FIRST_FRAME_RATIO, true,
        [&](std::size_t b) {
            std::vector<double> ratios;
            for (const std::vector<RoundResult> &round : results) {
                ratios.push_back(round[b].startupMs / round[floor].startupMs);
            }
            return ratios;
        });
}

// --- Command line -------------------------------------------------------------------------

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
                         "           (--sizes: those to resize to after 640x480 as opened)\n"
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
            options->warmUp = std::atof(value.c_str());
        } else if (flag == "--measure") {
            options->measure = std::atof(value.c_str());
        } else if (flag == "--sizes") {
            if (!parseSizes(value, &options->sizes)) {
                return false;
            }
        } else if (flag == "--server-pid") {
            options->serverPid = static_cast<pid_t>(std::atol(value.c_str()));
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
    return options->rounds > 0 && options->measure > 0 && options->warmUp >= 0;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        usage();
        return 2;
    }
    const std::string kestravoTitle = "OpenGL Demo - Kestravo";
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
    std::vector<Size> fitting = {OPENED_SIZE};
    for (Size size : options.sizes) {
        if (WINDOW_X + size.width <= screenWidth && WINDOW_Y + size.height <= screenHeight) {
            fitting.push_back(size);
        } else {
            std::fprintf(stderr, "skipping %s: the screen is only %dx%d\n", sizeName(size).c_str(),
                         screenWidth, screenHeight);
        }
    }
    options.sizes = fitting;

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
            results[round][s] = measureOnce(display, subjects[s], options, logPath);
        }
    }
    rmdir(scratch);
    closeDisplay(display);

    std::printf("Medians (min-max) of %d rounds, %.1f s measured per size and round.\n",
                options.rounds, options.measure);
    printAsOpenedTable(subjects, results, options.sizes, FLOOR);
    printFrameTable(options.serverPid > 0
                        ? "CPU time per frame, ms: the program's threads and the X server's"
                        : "CPU time per frame, ms: the program's threads",
                    subjects, results, options.sizes, BASELINE, FLOOR, builds, cpuMsOf);
    printFrameTable("Wall-clock time per frame, ms: the mean", subjects, results, options.sizes,
                    BASELINE, FLOOR, builds, meanMsOf);
    printFrameSpreadTable(subjects, results, options.sizes);
    printPlainTable("Minor page faults per frame, all the program's threads", subjects, results,
                    options.sizes, faultsPerFrameOf, 2);

    std::printf("\nStart-up and memory\n\n"
                "| program | exec to first frame, ms | CPU time to first frame, ms "
                "| peak resident set at first frame, MiB | peak resident set after %s, MiB |\n"
                "|---|---|---|---|---|\n",
                sizeName(options.sizes.front()).c_str());
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        std::vector<double> startup, startupCpu, firstPeak, peak;
        for (const std::vector<RoundResult> &round : results) {
            startup.push_back(round[s].startupMs);
            startupCpu.push_back(round[s].startupCpuMs);
            firstPeak.push_back(round[s].firstFramePeakMiB);
            peak.push_back(round[s].peakMiB);
        }
        std::printf("| %s | %s | %s | %s | %s |\n", subjects[s].name.c_str(),
                    spread(startup, 1).c_str(), spread(startupCpu, 1).c_str(),
                    spread(firstPeak, 1).c_str(), spread(peak, 1).c_str());
    }
    printTargets(subjects, results, FLOOR, builds);

    bool complete = true;
    for (const std::vector<RoundResult> &round : results) {
        for (const RoundResult &r : round) {
            for (const FrameFigures &f : r.sizes) {
                complete = complete && !std::isnan(f.wallMs);
            }
        }
    }
    if (!options.rawFile.empty()) {
        std::ofstream raw(options.rawFile);
        raw << "round\tprogram\tfigure\tvalue\n";
        for (int round = 0; round < options.rounds; ++round) {
            for (std::size_t s = 0; s < subjects.size(); ++s) {
                const RoundResult &r = results[round][s];
                const std::string who = std::to_string(round + 1) + "\t" + subjects[s].name + "\t";
                raw << who << "startup_ms\t" << r.startupMs << "\n";
                raw << who << "startup_cpu_ms\t" << r.startupCpuMs << "\n";
                raw << who << "first_frame_peak_mib\t" << r.firstFramePeakMiB << "\n";
                raw << who << "peak_mib\t" << r.peakMiB << "\n";
                for (std::size_t z = 0; z < options.sizes.size(); ++z) {
                    const FrameFigures &f = r.sizes[z];
                    const std::string size = sizeName(options.sizes[z]);
                    raw << who << "wall_ms_" << size << "\t" << f.wallMs << "\n";
                    raw << who << "median_ms_" << size << "\t" << f.medianMs << "\n";
                    raw << who << "p99_ms_" << size << "\t" << f.p99Ms << "\n";
                    raw << who << "worst_ms_" << size << "\t" << f.worstMs << "\n";
                    raw << who << "faults_per_frame_" << size << "\t" << f.faultsPerFrame << "\n";
                    raw << who << "cpu_ms_" << size << "\t" << f.cpuMs << "\n";
                    raw << who << "frames_" << size << "\t" << f.frames << "\n";
                }
            }
        }
    }
    return complete ? 0 : 1;
}
