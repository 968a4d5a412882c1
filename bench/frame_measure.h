// The frame benchmark's measuring half: starts one program as an X client, with the swap
// clock loaded, and takes its figures from outside; see framebench.cpp for what each figure
// is and frame_report.h for the tables made of them.
#pragma once

#include "xdrive/xdrive.h"

#include <cmath>
#include <string>
#include <sys/types.h>
#include <vector>

struct Subject {
    std::string name;    // as printed in the tables
    std::string program; // path of the executable
    std::string title;   // its window's title, by which the window is found
};

struct Size {
    int width;
    int height;
};

// How long and at what sizes each program is measured.
struct Settings {
    double firstWarmUp = 1.5; // seconds before measuring at the first size: shaders, caches
    double warmUp = 0.5;      // seconds after each resize before measuring
    double measure = 1.5;     // seconds of frames measured at each size
    // The sizes the window is resized to once it has been measured as opened. main puts the
    // opened size in front of them, and every table has a row for each.
    std::vector<Size> sizes = {{1280, 960}, {1920, 1080}};
    pid_t serverPid = 0; // the X server, whose CPU time is added to the programs'; 0: none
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
    std::vector<FrameFigures> sizes; // in the order of Settings::sizes
};

// The value that the given share of the values are at or below (the nearest rank); NaN for
// no values.
double percentile(std::vector<double> values, double share);

// The frames swapped within [from, to] (CLOCK_MONOTONIC nanoseconds): the wall-clock time per
// frame between the first and the last of them, and the spread of the single frames, each the
// time from the swap before (NaN when fewer than two).
FrameFigures framesWithin(const std::vector<SwapMark> &marks, long long from, long long to);

// One round of one program: its start-up on a run of its own, then its frames at every size of
// the settings, in a window found on display. logPath is a scratch file for the swap log.
RoundResult measureOnce(Display *display, const Subject &subject, const Settings &settings,
                        const std::string &logPath);
