// The swap clock: a library loaded into a program with LD_PRELOAD that notes when its frames
// reach the screen, so that frame times are measured from outside, on the unchanged program.
// The benchmarks time frames with it; the tests count them, to wait for frames instead of for
// time and to judge what the program does once a frame.
//
// freeglut's glutSwapBuffers ends in glXSwapBuffers. This library defines that symbol, so the
// dynamic linker binds the program's calls to it first; it passes each call on to the real
// function (the next definition in the search order) and then, on the first frame and on
// every Nth frame after it, appends a line "frame nanoseconds" to a log file:
//
//   KESTRAVO_SWAP_LOG         path of the log file (created or appended to); no log when unset
//   KESTRAVO_SWAP_EVERY       N, the frames between two lines (default 1: every frame)
//   KESTRAVO_SWAP_EXIT_AFTER  M: end the process at once after its Mth frame, so that a tool
//                             that watches a whole process (perf, /usr/bin/time) sees exactly
//                             its start-up and first M frames; unset, the program runs on
//   KESTRAVO_SWAP_STOP_AT     K: stop the process (SIGSTOP) once its Kth frame is on the
//                             screen, as a debugger would, so that its window holds exactly
//                             that frame, and that animation step, until it is continued
//
// The time is CLOCK_MONOTONIC, which is shared by every process of the machine, so a reader
// can set it against its own clock (for instance, the moment it started the program).
//
// A Windows program under Wine reaches the same glXSwapBuffers, but Wine finds it otherwise:
// it opens libGL itself, looks up glXGetProcAddressARB in it with dlsym, and asks that for
// glXSwapBuffers, so the definition here is never bound. Built with SWAP_CLOCK_FOR_WINE, the
// clock also answers those two look-ups with its own functions. That build is preloaded only
// into Wine: a dlsym of our own would answer a program's dlsym(RTLD_NEXT, ...) as if it were
// asked from here.
#include <GL/glx.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using SwapFunction = void (*)(Display *, GLXDrawable);

struct SwapLog {
    SwapFunction realSwap = nullptr;
    int fd = -1;        // the log file, or -1 for no log
    long every = 1;     // frames between two lines
    long exitAfter = 0; // frames after which the process ends; 0: never
    long stopAt = 0;    // the frame after which the process stops; 0: never
    long frames = 0;    // frames swapped so far
    bool ready = false; // the fields above have been set up
};

SwapLog swapLog;

void setUp() {
    // Under Wine the look-up below has already found it.
    if (swapLog.realSwap == nullptr) {
        swapLog.realSwap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    }
    if (const char *path = std::getenv("KESTRAVO_SWAP_LOG")) {
        swapLog.fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (const char *every = std::getenv("KESTRAVO_SWAP_EVERY")) {
        long value = std::strtol(every, nullptr, 10);
        swapLog.every = value > 0 ? value : 1;
    }
    if (const char *exitAfter = std::getenv("KESTRAVO_SWAP_EXIT_AFTER")) {
        swapLog.exitAfter = std::strtol(exitAfter, nullptr, 10);
    }
    if (const char *stopAt = std::getenv("KESTRAVO_SWAP_STOP_AT")) {
        swapLog.stopAt = std::strtol(stopAt, nullptr, 10);
    }
    swapLog.ready = true;
}

long long monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// One write per line: the reader may look at the file at any moment, and the program may be
// ended at any moment, so nothing is held back in a buffer.
void logFrame(long frame) {
    char line[64];
    int length = std::snprintf(line, sizeof line, "%ld %lld\n", frame, monotonicNanoseconds());
    if (length > 0 && write(swapLog.fd, line, static_cast<size_t>(length)) < 0) {
        close(swapLog.fd); // a log that cannot be written is given up, not retried every frame
        swapLog.fd = -1;
    }
}

} // namespace

extern "C" void glXSwapBuffers(Display *display, GLXDrawable drawable) {
    if (!swapLog.ready) {
        setUp();
    }
    if (swapLog.realSwap != nullptr) {
        swapLog.realSwap(display, drawable);
    }
    // Noted after the real swap returns: the frame has then been handed to the X server.
    ++swapLog.frames;
    if (swapLog.fd >= 0 && (swapLog.frames == 1 || swapLog.frames % swapLog.every == 0)) {
        logFrame(swapLog.frames);
    }
    if (swapLog.stopAt > 0 && swapLog.frames == swapLog.stopAt) {
        // The swap may still sit in the connection's buffer: the server must have it before
        // the process stops, or the window would go on showing the frame before.
        XSync(display, False);
        raise(SIGSTOP);
    }
    if (swapLog.exitAfter > 0 && swapLog.frames >= swapLog.exitAfter) {
        _exit(0); // no exit handlers: they would be counted as part of the frames
    }
}

#if defined(SWAP_CLOCK_FOR_WINE)

namespace {

using ProcAddressFunction = void (*(*)(const GLubyte *))();
using DlsymFunction = void *(*)(void *, const char *);

ProcAddressFunction realGetProcAddress = nullptr;

DlsymFunction realDlsym() {
    // glibc 2.34 moved dlsym into libc under a new version; older ones have only the first.
    static DlsymFunction found = [] {
        void *symbol = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        return reinterpret_cast<DlsymFunction>(
            symbol != nullptr ? symbol : dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
    }();
    return found;
}

} // namespace

extern "C" void (*glXGetProcAddressARB(const GLubyte *name))() {
    void (*found)() = realGetProcAddress != nullptr ? realGetProcAddress(name) : nullptr;
    if (found != nullptr &&
        std::strcmp(reinterpret_cast<const char *>(name), "glXSwapBuffers") == 0) {
        swapLog.realSwap = reinterpret_cast<SwapFunction>(found);
        return reinterpret_cast<void (*)()>(glXSwapBuffers);
    }
    return found;
}

extern "C" void *dlsym(void *handle, const char *name) {
    void *found = realDlsym()(handle, name);
    if (found != nullptr && handle != RTLD_NEXT && std::strcmp(name, "glXGetProcAddressARB") == 0) {
        realGetProcAddress = reinterpret_cast<ProcAddressFunction>(found);
        return reinterpret_cast<void *>(glXGetProcAddressARB);
    }
    return found;
}

#endif
