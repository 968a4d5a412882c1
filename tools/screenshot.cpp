// kestravo-screenshot: runs the real kestravo on the current X display, or on a private one of
// its own, drives it with the keys and mouse moves given on the command line, and saves what
// its window shows as a PNG. It lets anyone look at the program's picture on a machine without
// a screen, and see the effect of any sequence of controls, without a single change to the
// program. Stopped at a given frame, the program shows the same picture on every run: the
// Earth's spin and the Moon's orbit are a frame count, whatever the machine's speed.
#include "app/app.h"
#include "xdrive/xdrive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

static const char USAGE[] =
    "Usage: kestravo-screenshot [OPTION]... OUTPUT.png\n"
    "\n"
    "Runs kestravo on the X display named by DISPLAY (or on a private one), performs the\n"
    "actions below in the order given, saves its window as a PNG image and closes it.\n"
    "\n"
    "Set-up:\n"
    "  --program PATH         the kestravo to run (default: the one built beside this tool)\n"
    "  --data DIR             kestravo's current directory, where it reads stars.bmp,\n"
    "                         earth.bmp and moon.bmp (default: the repository's data/)\n"
    "  --timeout SECONDS      the longest to wait for the window or for frames (default 20)\n"
    "  --private-display      run on a virtual display of its own (Xvfb) instead of DISPLAY's,\n"
    "                         so that nothing is shown or typed on the screen\n"
    "  --wine-prefix DIR      the program is a Windows program (kestravo.exe): run it under\n"
    "                         Wine, in the Wine prefix DIR (made on the first start)\n"
    "  --wine-desktop WxH     under Wine, in a Windows desktop of W by H pixels, as from a\n"
    "                         double-click, with its console; the image is the whole desktop.\n"
    "                         The program's folder is linked into the prefix as C:\\FOLDER and\n"
    "                         started there: the picture is the same wherever it lies here\n"
    "  --window-size WxH      resize the program's window to W by H pixels once it shows its\n"
    "                         first frame, as a user dragging its border would, before the\n"
    "                         actions (not with --wine-desktop)\n"
    "  --stop-at-frame N      take the picture of the program's Nth frame, counted from its\n"
    "                         first: the program is stopped once that frame is shown. Keys\n"
    "                         are typed while it is held still, so that all of them reach it\n"
    "                         between two frames; keys, drags and holds must end 3 frames\n"
    "                         before N. Without them the program is stopped at N however\n"
    "                         soon it comes\n"
    "\n"
    "Actions:\n"
    "  --keys TEXT            type the characters of TEXT; upper case is typed with Shift\n"
    "                         (kestravo: w/s forward/back, a/d turn, z/x look down/up)\n"
    "  --key NAME             press one key by its X keysym name, e.g. Escape, Left, space\n"
    "  --drag DX,DY[,BUTTON]  drag from the window's centre by DX,DY pixels holding BUTTON\n"
    "                         (1 left, the default, 2 middle, 3 right)\n"
    "  --hold-right SECONDS   hold the right mouse button (kestravo flies forward)\n"
    "  --wait SECONDS         let the program run\n"
    "  --wait-frames N        let the program draw at least N more frames\n"
    "\n"
    "The first action starts once the first frame is on the screen. After the last one the\n"
    "tool waits for 3 more frames, so the picture shows its effect, then grabs it; or, with\n"
    "--stop-at-frame, for frame N.\n"
    "\n"
    "Frames are counted by the swap clock, loaded into kestravo, which notes every frame\n"
    "the program hands to the X server; the program itself is unchanged.\n"
    "\n"
    "Exit status: 0 when the image was written, 1 for a bad command line, 2 when the program,\n"
    "its window or the image failed.\n";

enum class ActionKind { Keys, Key, Drag, HoldRight, Wait, WaitFrames };

struct Action {
    ActionKind kind;
    std::string text; // Keys, Key
    int dx = 0;       // Drag
    int dy = 0;
    unsigned int button = 1;
    double seconds = 0.0; // HoldRight, Wait
    int frames = 0;       // WaitFrames
};

struct Options {
    std::string program = KESTRAVO_BINARY;
    std::string dataDir = KESTRAVO_DATA_DIR;
    double timeout = 20.0;
    bool privateDisplay = false;
    std::string winePrefix;
    std::string wineDesktop;
    int windowWidth = 0; // pixels, for --window-size; 0: the size the program asks for
    int windowHeight = 0;
    long stopAtFrame = 0; // the frame to take the picture of; 0: 3 frames after the actions
    std::vector<Action> actions;
    std::string outputPath;
};

static bool parseNumber(const char *text, double *value) {
    char *end = nullptr;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && *value >= 0.0;
}

static bool parseDrag(const char *text, Action *action) {
    int button = 1;
    int fields = std::sscanf(text, "%d,%d,%d", &action->dx, &action->dy, &button);
    if (fields < 2 || button < 1 || button > 3) {
        return false;
    }
    action->button = static_cast<unsigned int>(button);
    return true;
}

// Fills options from the command line; on a mistake, says what it was and returns false.
static bool parseOptions(int argc, char **argv, Options *options) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        if (name == "--private-display") {
            options->privateDisplay = true;
            continue;
        }
        if (name.rfind("--", 0) != 0) {
            if (!options->outputPath.empty()) {
                std::fprintf(stderr, "kestravo-screenshot: more than one output file\n");
                return false;
            }
            options->outputPath = name;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kestravo-screenshot: %s needs a value\n", name.c_str());
            return false;
        }
        const char *value = argv[++i];
        Action action{ActionKind::Wait, "", 0, 0, 1, 0.0, 0};
        double number = 0.0;
        bool good = true;
        if (name == "--program") {
            options->program = value;
            continue;
        } else if (name == "--data") {
            options->dataDir = value;
            continue;
        } else if (name == "--wine-prefix") {
            options->winePrefix = value;
            continue;
        } else if (name == "--wine-desktop") {
            int width = 0, height = 0;
            char separator = 0;
            good = std::sscanf(value, "%d%c%d", &width, &separator, &height) == 3 &&
                   separator == 'x' && width > 0 && height > 0;
            options->wineDesktop = value;
            if (good) {
                continue;
            }
        } else if (name == "--window-size") {
            char separator = 0;
            good = std::sscanf(value, "%d%c%d", &options->windowWidth, &separator,
                               &options->windowHeight) == 3 &&
                   separator == 'x' && options->windowWidth > 0 && options->windowHeight > 0 &&
                   options->windowWidth <= PRIVATE_SCREEN_WIDTH &&
                   options->windowHeight <= PRIVATE_SCREEN_HEIGHT;
            if (good) {
                continue;
            }
        } else if (name == "--timeout") {
            good = parseNumber(value, &options->timeout);
            if (good) {
                continue;
            }
        } else if (name == "--stop-at-frame") {
            good = parseNumber(value, &number) && number >= 1.0;
            if (good) {
                options->stopAtFrame = static_cast<long>(number);
                continue;
            }
        } else if (name == "--keys" || name == "--key") {
            action.kind = name == "--keys" ? ActionKind::Keys : ActionKind::Key;
            action.text = value;
        } else if (name == "--drag") {
            action.kind = ActionKind::Drag;
            good = parseDrag(value, &action);
        } else if (name == "--hold-right" || name == "--wait") {
            action.kind = name == "--wait" ? ActionKind::Wait : ActionKind::HoldRight;
            good = parseNumber(value, &action.seconds);
        } else if (name == "--wait-frames") {
            action.kind = ActionKind::WaitFrames;
            good = parseNumber(value, &number);
            action.frames = static_cast<int>(number);
        } else {
            std::fprintf(stderr, "kestravo-screenshot: unknown option %s\n", name.c_str());
            return false;
        }
        if (!good) {
            std::fprintf(stderr, "kestravo-screenshot: bad value for %s: %s\n", name.c_str(),
                         value);
            return false;
        }
        options->actions.push_back(action);
    }
    if (options->outputPath.empty()) {
        std::fprintf(stderr, "kestravo-screenshot: no output file given (see --help)\n");
        return false;
    }
    if (!options->wineDesktop.empty() && options->winePrefix.empty()) {
        std::fprintf(stderr, "kestravo-screenshot: --wine-desktop needs --wine-prefix\n");
        return false;
    }
    if (options->windowWidth > 0 && !options->wineDesktop.empty()) {
        std::fprintf(stderr, "kestravo-screenshot: --window-size cannot resize a window inside "
                             "Wine's desktop\n");
        return false;
    }
    return true;
}

// The program being driven: its window, and the swap clock's log of its frames.
struct Run {
    Display *display = nullptr;
    Window window = 0;
    Window pictured = 0; // the window saved: the program's, or the Wine desktop holding it
    Process process;     // the process started: the program, or Wine's desktop
    Process program;     // in Wine's desktop, the program's own process, known by its id
    std::string swapLog;
    bool holdStill = false; // stop the program while keys are typed
    long inputEndedAt = 0;  // frames swapped when the last key, drag or button hold ended; 0: none
};

// The process that draws the frames, which is stopped, held still and let go.
static Process &drawing(Run &run) {
    return run.program.pid > 0 ? run.program : run.process;
}

// Finds the process that draws the frames, once the first is drawn: in Wine's desktop it is
// not the one started. False, with a message, if none does.
static bool findDrawingProcess(Run &run, double timeout) {
    const pid_t pid = waitForFramesSwapped(run.swapLog, run.process, 1, timeout)
                          ? drawingProcessId(run.swapLog)
                          : -1;
    if (pid < 0) {
        std::fprintf(stderr, "kestravo-screenshot: no frames came (the program is %s)\n",
                     describeState(run.process).c_str());
        return false;
    }
    if (pid != run.process.pid) {
        run.program.pid = pid;
    }
    return true;
}

// Performs one action on the running program; false, with a message, if it could not.
static bool perform(Run &run, const Action &action, double timeout) {
    Display *display = run.display;
    Window window = run.window;
    // Held still, the program reads every key of the action at once, between two frames.
    bool typing = action.kind == ActionKind::Keys || action.kind == ActionKind::Key;
    if (typing && run.holdStill && !pauseProcess(drawing(run))) {
        std::fprintf(stderr, "kestravo-screenshot: the program is %s\n",
                     describeState(drawing(run)).c_str());
        return false;
    }
    switch (action.kind) {
    case ActionKind::Keys:
        if (!typeText(display, action.text)) {
            std::fprintf(stderr, "kestravo-screenshot: cannot type \"%s\"\n", action.text.c_str());
            return false;
        }
        break;
    case ActionKind::Key:
        if (!tapKey(display, action.text)) {
            std::fprintf(stderr, "kestravo-screenshot: no key named %s\n", action.text.c_str());
            return false;
        }
        break;
    case ActionKind::Drag: {
        Geometry geometry;
        windowGeometry(display, window, &geometry);
        dragInWindow(display, window, geometry.width / 2, geometry.height / 2, action.dx, action.dy,
                     action.button);
        break;
    }
    case ActionKind::HoldRight: {
        const unsigned int rightButton = 3;
        pressButton(display, rightButton);
        sleepSeconds(action.seconds);
        releaseButton(display, rightButton);
        break;
    }
    case ActionKind::Wait:
        sleepSeconds(action.seconds);
        break;
    case ActionKind::WaitFrames: {
        const long before = framesSwapped(run.swapLog);
        if (!waitForMoreFrames(run.swapLog, drawing(run), action.frames, timeout)) {
            std::fprintf(stderr, "kestravo-screenshot: only %ld of %d frames came in %g seconds\n",
                         framesSwapped(run.swapLog) - before, action.frames, timeout);
        }
        break;
    }
    }
    // Noted before a program held still goes on, so that it is the very frame it was held at.
    const bool input = action.kind != ActionKind::Wait && action.kind != ActionKind::WaitFrames;
    if (input) {
        run.inputEndedAt = framesSwapped(run.swapLog);
    }
    if (typing && run.holdStill) {
        resumeProcess(drawing(run));
    }
    return true;
}

// Waits for the program to stop itself at the frame given, its picture on the screen; false,
// with a message, if the input ended too late to show in that frame, or the frame never came.
// Without input nothing can come too late: the program stops there by itself, however soon.
static bool waitForStopFrame(Run &run, long frame, double timeout) {
    // The frame drawn when the last input ended, and the one after it, may still miss it.
    const long framesToShowInput = 2;
    if (run.inputEndedAt > 0 && run.inputEndedAt + framesToShowInput >= frame) {
        std::fprintf(stderr,
                     "kestravo-screenshot: the input ended at frame %ld, too late for a picture "
                     "of frame %ld; give frame %ld or later\n",
                     run.inputEndedAt, frame, run.inputEndedAt + framesToShowInput + 1);
        return false;
    }
    if (!waitForStopAt(run.swapLog, drawing(run), frame, timeout)) {
        std::fprintf(stderr, "kestravo-screenshot: frame %ld did not come in %g seconds\n", frame,
                     timeout);
        return false;
    }
    return true;
}

// Drives the program in its window and saves the picture; returns the exit status.
static int drive(Run &run, const Options &options) {
    if (waitForPicture(run.display, run.window, options.timeout).rgb.empty()) {
        std::fprintf(stderr, "kestravo-screenshot: the window stayed black\n");
        return 2;
    }
    if (!findDrawingProcess(run, options.timeout)) {
        return 2;
    }
    if (options.windowWidth > 0) {
        // The frames after the resize are drawn at the new size, once the program has had
        // the event: the picture waits for them.
        const int framesToReshape = 3;
        resizeWindow(run.display, run.window, options.windowWidth, options.windowHeight);
        Geometry geometry;
        if (!waitForMoreFrames(run.swapLog, drawing(run), framesToReshape, options.timeout)) {
            std::fprintf(stderr,
                         "kestravo-screenshot: no frames came after the resize, at frame %ld "
                         "(with --stop-at-frame, give a later one)\n",
                         framesSwapped(run.swapLog));
            return 2;
        }
        if (!windowGeometry(run.display, run.window, &geometry) ||
            geometry.width != options.windowWidth || geometry.height != options.windowHeight) {
            std::fprintf(stderr, "kestravo-screenshot: the window did not take the size %dx%d\n",
                         options.windowWidth, options.windowHeight);
            return 2;
        }
    }
    focusWindow(run.display, run.window);
    for (const Action &action : options.actions) {
        if (!perform(run, action, options.timeout)) {
            return 2;
        }
    }
    if (options.stopAtFrame > 0) {
        if (!waitForStopFrame(run, options.stopAtFrame, options.timeout)) {
            return 2;
        }
    } else {
        const int settleFrames = 3;
        waitForMoreFrames(run.swapLog, drawing(run), settleFrames, options.timeout);
    }

    std::string error;
    Image picture = grabWindow(run.display, run.pictured);
    if (!writePng(options.outputPath, picture, &error)) {
        std::fprintf(stderr, "kestravo-screenshot: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

int main(int argc, char **argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        return 1;
    }
    // The program starts in its data folder, where a path relative to ours means nothing.
    if (char *absolute = realpath(options.program.c_str(), nullptr)) {
        options.program = absolute;
        std::free(absolute);
    }

    std::string error;
    PrivateDisplay server;
    if (options.privateDisplay) {
        if (!startPrivateDisplay(&server, options.timeout, &error)) {
            std::fprintf(stderr, "kestravo-screenshot: %s\n", error.c_str());
            return 2;
        }
        // The program started below inherits it.
        setenv("DISPLAY", server.name.c_str(), 1);
    }
    Display *display = openDisplay(&error);
    if (display == nullptr) {
        std::fprintf(stderr, "kestravo-screenshot: %s\n", error.c_str());
        stopPrivateDisplay(&server);
        return 2;
    }

    // The swap clock's log goes in a folder of its own, removed at the end.
    char scratch[] = "/tmp/kestravo-screenshot-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::perror("kestravo-screenshot: mkdtemp");
        closeDisplay(display);
        stopPrivateDisplay(&server);
        return 2;
    }
    Run run;
    run.display = display;
    run.swapLog = std::string(scratch) + "/swap.log";
    run.holdStill = options.stopAtFrame > 0;

    // A kestravo already on the screen has a window of the same title: only a new one is ours.
    std::vector<Window> before = listWindows(display, MAIN_WINDOW_TITLE);
    Launch launch;
    launch.program = options.program;
    launch.workDir = options.dataDir;
    launch.output = Output::File;
    launch.outputFile = "/dev/null"; // the controls text is of no use here
    launch.winePrefix = options.winePrefix;
    launch.wineDesktop = options.wineDesktop;
    useSwapClock(&launch, run.swapLog);
    if (options.stopAtFrame > 0) {
        launch.environment.push_back("KESTRAVO_SWAP_STOP_AT=" +
                                     std::to_string(options.stopAtFrame));
    }
    run.process = startProcess(launch, &error);

    int status = 2;
    if (run.process.pid < 0) {
        std::fprintf(stderr, "kestravo-screenshot: %s\n", error.c_str());
    } else {
        // Wine's first start in a prefix makes it, which takes far longer than the program's.
        double timeout = options.winePrefix.empty() ? options.timeout : WINE_START_TIMEOUT;
        // The process started is the program, or Wine's desktop, which Wine ends a moment after
        // its last program has ended: once it has ended, no window is coming.
        run.window = waitForWindow(display, MAIN_WINDOW_TITLE, before, timeout, &run.process);
        run.pictured = run.window;
        if (!options.wineDesktop.empty()) {
            run.pictured =
                waitForWindow(display, WINE_DESKTOP_TITLE, {}, options.timeout, &run.process);
        }
        if (run.window == 0 || run.pictured == 0) {
            std::fprintf(stderr, "kestravo-screenshot: no window appeared (%s is %s)\n",
                         options.wineDesktop.empty() ? "the program" : "Wine's desktop",
                         describeState(run.process).c_str());
        } else {
            status = drive(run, options);
            // Stopped at its frame, or by a failure while held still, the program is let go,
            // so that it can close its window.
            if (run.holdStill) {
                resumeProcess(drawing(run));
            }
            closeWindow(display, run.window);
        }
        const double closeTimeout = 5.0;
        // In Wine's desktop the program ends by its close as anywhere else; the desktop stays
        // when its program's window closes: it is simply ended.
        if (run.program.pid > 0 && !waitForExit(run.program, closeTimeout)) {
            std::fprintf(stderr, "kestravo-screenshot: the program did not close; ending Wine\n");
        }
        if (!waitForExit(run.process, options.wineDesktop.empty() ? closeTimeout : 0.0)) {
            if (options.wineDesktop.empty()) {
                std::fprintf(stderr,
                             "kestravo-screenshot: the program did not close; killing it\n");
            }
            killProcess(run.process);
        }
        if (!options.winePrefix.empty()) {
            endWinePrefix(options.winePrefix, options.timeout);
        }
    }
    unlink(run.swapLog.c_str());
    rmdir(scratch);
    closeDisplay(display);
    stopPrivateDisplay(&server);
    return status;
}
