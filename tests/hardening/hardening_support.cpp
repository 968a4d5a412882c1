// The hardening tests' shared pieces; see hardening_support.h.
#include "hardening_support.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// --- Files --------------------------------------------------------------------------------

ScratchDirectory::ScratchDirectory() {
    // An unset or empty TMPDIR falls back to /tmp.
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/kestravo-hardening-XXXXXX";
    // mkdtemp fills the X's in place, which is why it gets the string's writable buffer. On
    // failure path_ stays empty, and the destructor then removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a directory like " << pattern;
        return;
    }
    path_ = pattern;
}

// std::remove deletes files, links and empty directories alike; returning -1 stops the walk.
static int removeEntry(const char *path, const struct stat *, int, struct FTW *) {
    return std::remove(path) == 0 ? 0 : -1;
}

ScratchDirectory::~ScratchDirectory() {
    // Depth first, so that a directory is emptied before it goes; links are not followed.
    if (!path_.empty() && nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
        // A destructor cannot fail the test, so leftovers are only reported on stderr.
        std::fprintf(stderr, "could not remove all of %s\n", path_.c_str());
    }
}

// The low byte goes first. A negative value goes through unsigned long as two's complement: a
// height of -256 in four bytes is 00 ff ff ff.
static void putLittleEndian(std::vector<unsigned char> *bytes, long value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes->push_back(
            static_cast<unsigned char>((static_cast<unsigned long>(value) >> (8 * i)) & 0xffu));
    }
}

void writeBmp(const std::string &path, int width, int height, int bitsPerPixel,
              const std::function<Colour(int column, int row)> &colourAt) {
    // Rows are written as |height| whichever way they are stored.
    const int rows = height < 0 ? -height : height;
    const int pixelBytes = bitsPerPixel / 8;
    // Each row is rounded up to four bytes. For example, 5 pixels at 24 bits are 15 bytes and
    // become 16; 256 pixels at 24 bits are 768, already a multiple.
    const long rowBytes = (static_cast<long>(width) * pixelBytes + 3) / 4 * 4;
    const long paletteBytes = bitsPerPixel == 8 ? 256 * 4 : 0;
    // 54 is the 14-byte file header plus the 40-byte info header; a palette adds 1024, giving
    // 1078.
    const long offset = 54 + paletteBytes;
    // For example, 256 by 256 at 24 bits gives 196608 image bytes; 4096 by 4096 gives 50331648.
    const long imageBytes = rowBytes * rows;

    std::vector<unsigned char> head = {'B', 'M'};
    putLittleEndian(&head, offset + imageBytes, 4); // file size
    putLittleEndian(&head, 0, 4);                   // reserved
    putLittleEndian(&head, offset, 4);              // where the pixels start
    putLittleEndian(&head, 40, 4);                  // info header size
    putLittleEndian(&head, width, 4);
    putLittleEndian(&head, height, 4);
    putLittleEndian(&head, 1, 2); // planes
    putLittleEndian(&head, bitsPerPixel, 2);
    putLittleEndian(&head, 0, 4); // no compression
    putLittleEndian(&head, imageBytes, 4);
    putLittleEndian(&head, 2835, 4); // 72 dots per inch, both ways
    putLittleEndian(&head, 2835, 4);
    putLittleEndian(&head, bitsPerPixel == 8 ? 256 : 0, 4); // colours used
    putLittleEndian(&head, 0, 4);                           // all of them important
    // The palette is only written when paletteBytes is nonzero, that is, at 8 bits.
    for (int i = 0; paletteBytes != 0 && i < 256; ++i) {
        head.insert(head.end(), {128, static_cast<unsigned char>(255 - i),
                                 static_cast<unsigned char>(i), 0}); // blue, green, red, unused
    }

    FILE *file = std::fopen(path.c_str(), "wb");
    // The ASSERT returns from writeBmp only, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop.
    ASSERT_NE(file, nullptr) << "cannot create " << path;
    std::fwrite(head.data(), 1, head.size(), file);
    // The row starts zeroed, and only pixel bytes are overwritten, so padding stays zero on every
    // row.
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0);
    for (int r = 0; r < rows; ++r) {
        for (int column = 0; column < width; ++column) {
            Colour c = colourAt(column, r);
            unsigned char *at = &row[static_cast<size_t>(column) * pixelBytes];
            // At 8 bits only one byte per pixel is written, the palette index.
            if (bitsPerPixel == 8) {
                at[0] = c.r;
                continue;
            }
            // Bitmaps store each pixel as blue, green, red.
            at[0] = c.b;
            at[1] = c.g;
            at[2] = c.r;
            if (bitsPerPixel == 32) {
                at[3] = 255; // alpha
            }
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    ASSERT_EQ(std::fclose(file), 0) << "cannot write " << path;
}

void writeSolidBmp(const std::string &path, Colour colour) {
    writeBmp(path, 256, 256, 24, [colour](int, int) { return colour; });
}

void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << "cannot create " << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    ASSERT_EQ(std::fclose(file), 0) << "cannot write " << path;
}

// --- The running program ------------------------------------------------------------------

std::string kestravoBinary() {
    return KESTRAVO_BINARY;
}

bool RunningKestravo::start(const std::vector<std::string> &command, const std::string &dir,
                            double timeout, std::string *why) {
    // Only a window that was not there before is this run's.
    std::vector<Window> before = listWindows(display_, KESTRAVO_WINDOW_TITLE);
    Launch launch;
    // command must not be empty; its first word is the program, the rest are arguments.
    launch.program = command.front();
    launch.args.assign(command.begin() + 1, command.end());
    launch.workDir = dir;
    launch.output = Output::Pipe;
    process_ = startProcess(launch, why);
    // A pid of zero or less means no process started, and no window is waited for.
    if (process_.pid <= 0) {
        return false;
    }
    // Windows listed in before are ignored; 0 means none appeared in time.
    window_ = waitForWindow(display_, KESTRAVO_WINDOW_TITLE, before, timeout);
    if (window_ == 0) {
        *why = "no window appeared; the program is " + describeState(process_);
        return false;
    }
    return true;
}

bool RunningKestravo::close(double timeout) {
    // If start found no window, this only waits for the process.
    if (window_ != 0) {
        closeWindow(display_, window_);
    }
    bool ended = waitForExit(process_, timeout);
    // The pipe is drained only once the process has ended; otherwise output_ is left as it was.
    if (ended && process_.outputFd >= 0) {
        output_ = readToEnd(process_.outputFd, timeout);
    }
    return ended;
}

bool RunningKestravo::exitedCleanly() const {
    // A process killed by a signal, or one not yet seen to end, counts as unclean.
    return process_.exited && WIFEXITED(process_.status) && WEXITSTATUS(process_.status) == 0;
}

std::string RunningKestravo::output() {
    if (process_.outputFd >= 0 && !isRunning(process_)) {
        output_ = readToEnd(process_.outputFd, WAIT_LIMIT);
    }
    return output_;
}

void RunningKestravo::focus() {
    focusWindow(display_, window_);
}

bool RunningKestravo::waitForPicture(const std::function<bool(const Image &)> &wanted,
                                     double timeout, Image *last) {
    // The deadline is fixed once, so a slow grab still counts against timeout.
    double deadline = nowSeconds() + timeout;
    for (;;) {
        *last = grabWindow(display_, window_);
        // An empty grab means no picture could be taken; the loop keeps trying rather than judging
        // it.
        if (!last->rgb.empty() && wanted(*last)) {
            return true;
        }
        // The check comes after the grab, so a picture taken just before the deadline or the exit
        // still counts.
        if (nowSeconds() > deadline || !isRunning(process_)) {
            return false;
        }
        sleepSeconds(0.05);
    }
}

RunningKestravo::~RunningKestravo() {
    killProcess(process_);
    if (process_.outputFd >= 0) {
        // A zero timeout takes only what is already in the pipe.
        readToEnd(process_.outputFd, 0.0);
    }
    // The server destroys a dead client's window a moment later; the next test must not find
    // it.
    if (window_ != 0) {
        // This waits at most five seconds; the result is not checked.
        waitForWindowGone(display_, window_, 5.0);
    }
}

void OnScreen::SetUp() {
    std::string error;
    display = openDisplay(&error);
    if (display == nullptr) {
        // Skipping, not failing, keeps runs without a display from reporting errors.
        GTEST_SKIP() << "needs an X display with XTest (" << error
                     << "); scripts/test.sh provides one";
    }
}

void OnScreen::TearDown() {
    closeDisplay(display);
}

// --- Pictures -----------------------------------------------------------------------------

Colour pixelAt(const Image &image, int x, int y) {
    // Rows run top-down in rgb here; x and y must lie inside the image.
    const unsigned char *p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return Colour{p[0], p[1], p[2]};
}

bool near(Colour a, Colour b, int tolerance) {
    // The unsigned chars promote to int, so the differences can be negative and std::abs works on
    // them.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

long countDifferentPixels(const Image &a, const Image &b, int tolerance) {
    if (a.width != b.width || a.height != b.height) {
        // Pictures of different sizes count as wholly different: every pixel of a.
        return static_cast<long>(a.width) * a.height;
    }
    long count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            count += near(pixelAt(a, x, y), pixelAt(b, x, y), tolerance) ? 0 : 1;
        }
    }
    return count;
}

std::ostream &operator<<(std::ostream &out, Colour c) {
    // Casting to int prints the channels as numbers rather than as characters.
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
