// kestravo-swap-log: the swap clock's log read from a shell script, through xdrive like every
// other reader of it, for scripts that start the program themselves (bench/callgrind.sh runs
// it under valgrind).
//
//   kestravo-swap-log LOG                       prints the frames swapped so far (0 before the
//                                               first, or while there is no log)
//   kestravo-swap-log LOG --pid PID --more N    waits for N more frames than have been swapped
//   kestravo-swap-log LOG --pid PID --total N   waits until N frames have been swapped in all
//   [--timeout SECONDS]                         the longest to wait (default 300)
//
// A wait prints the frames swapped when it ends. Exit status: 0 when the frames came, 1 when
// the process ended or the timeout passed first, 2 for a bad command line.
#include "xdrive/xdrive.h"

#include <cstdio>
#include <cstdlib>
#include <string>

static const double DEFAULT_TIMEOUT = 300.0; // seconds: a frame under valgrind is slow

static bool parseWhole(const char *text, long *value) {
    char *end = nullptr;
    *value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && *value >= 0;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestravo-swap-log LOG [--pid PID (--more N | --total N)] "
                             "[--timeout SECONDS]\n");
        return 2;
    }
    const std::string log = argv[1];
    long pid = 0, frames = -1, timeout = static_cast<long>(DEFAULT_TIMEOUT);
    bool more = false;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        long value = 0;
        if (i + 1 >= argc || !parseWhole(argv[i + 1], &value)) {
            std::fprintf(stderr, "kestravo-swap-log: %s needs a whole number\n", option.c_str());
            return 2;
        }
        if (option == "--pid") {
            pid = value;
        } else if (option == "--more" || option == "--total") {
            more = option == "--more";
            frames = value;
        } else if (option == "--timeout") {
            timeout = value;
        } else {
            std::fprintf(stderr, "kestravo-swap-log: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (frames < 0) {
        std::printf("%ld\n", framesSwapped(log));
        return 0;
    }
    if (pid <= 0) {
        std::fprintf(stderr, "kestravo-swap-log: a wait needs the program's --pid\n");
        return 2;
    }
    Process program;
    program.pid = static_cast<pid_t>(pid);
    const double seconds = static_cast<double>(timeout);
    const bool came = more ? waitForMoreFrames(log, program, frames, seconds)
                           : waitForFramesSwapped(log, program, frames, seconds);
    std::printf("%ld\n", framesSwapped(log));
    return came ? 0 : 1;
}
