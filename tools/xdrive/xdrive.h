// xdrive: drives a real X program from the outside, the way a person at the screen would.
// It starts the program, finds its window, types and moves the mouse through the XTest
// extension, reads back the window's pixels and closes the window as a window manager would.
// It can also start a private X server (Xvfb) for all of that, so that nothing ever reaches
// the screen of the person at the machine, and count the frames the program draws through the
// swap clock. The tests, the benchmarks and the screenshot tool are built on it.
//
// Everything is a free function on plain structs. Functions that wait take a timeout in
// seconds and report failure instead of hanging; none of them throws.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <string>
#include <vector>

// The two Xlib types used here, declared exactly as Xlib declares them for a client. Xlib's
// own header is kept out of this one: its macros (None, True, Status, Bool...) would clash with
// names in the code that includes it, GoogleTest among them.
typedef struct _XDisplay Display;
typedef unsigned long Window;

// --- Time ---------------------------------------------------------------------------------

// Seconds on a steady clock, for measuring timeouts.
double nowSeconds();
void sleepSeconds(double seconds);

// --- Processes ----------------------------------------------------------------------------

// Where a started program's standard output goes.
enum class Output {
    Inherit, // the caller's own standard output
    Pipe,    // a pipe whose read end is Process::outputFd
    File,    // a file, created or truncated (Launch::outputFile)
};

struct Launch {
    std::string program;           // path of the executable
    std::vector<std::string> args; // arguments after argv[0]
    std::string workDir;           // current directory of the program; empty keeps ours
    Output output = Output::Inherit;
    std::string outputFile; // for Output::File
    std::string errorFile;  // where its standard error goes, created or truncated; empty: ours
    std::vector<std::string> environment; // "NAME=value" settings on top of our own
    // A Windows program is run under Wine, in this Wine prefix (the folder of its own C: drive
    // and registry, made on the first start); empty for a program of this system.
    std::string winePrefix;
    // "WIDTHxHEIGHT": under Wine, in a desktop of Wine's own of that size, one X window titled
    // WINE_DESKTOP_TITLE, in which Wine draws the windows' frames as Windows does and opens a
    // console window for the program, as Explorer does; empty for the X screen itself. The
    // program's folder is linked into the prefix as C:\FOLDER and the program started there,
    // since the console shows its path. The program is then a process of Wine's, no child of
    // the caller's: drawingProcessId finds it.
    std::string wineDesktop;
    // Whether the program is killed when the thread that started it ends (see startProcess).
    // Off only for one that ends by other means, and must be let end in its own way.
    bool endsWithCaller = true;
    // Whether the program leads a process group of its own, which its children join, so that
    // all of them can be ended at once by the group's id (the program's pid).
    bool ownProcessGroup = false;
};
constexpr char WINE_DESKTOP_TITLE[] = "Kestravo - Wine desktop";

// A process started here, or one of another's known by its id alone (pid set, nothing else):
// the functions below watch, stop and end either, but only a child of the caller's is reaped
// here and has its exit status known.
struct Process {
    pid_t pid = -1;
    int outputFd = -1;   // read end of the pipe, for Output::Pipe
    bool exited = false; // reaped: status holds what waitpid reported
    int status = 0;
};

// Starts the program. On failure pid stays -1 and error says why. The program is killed when
// the thread that started it ends, so a crashed or killed caller never leaves it running
// (unless the launch says otherwise).
Process startProcess(const Launch &launch, std::string *error);
// True while the process has not ended; reaps it once it has. A process that is not the
// caller's child (known by its id alone) counts as running while it exists and is not a
// zombie (ended, waiting for its own parent to collect it).
bool isRunning(Process &process);
// Waits for the process to end; false if it is still running after the timeout.
bool waitForExit(Process &process, double timeoutSeconds);
// Sends a signal and reaps the process.
void killProcess(Process &process, int signal = SIGKILL);
// Stops the process (SIGSTOP) and waits until it has stopped, so that it draws nothing more
// after this returns; false if it ended instead.
bool pauseProcess(Process &process);
// Waits until the process has stopped, by a signal of its own or another's; false if it ended,
// or at the timeout. A process of another's is seen stopped in its state, since its stop is
// reported to its own parent alone.
bool waitUntilStopped(Process &process, double timeoutSeconds);
// Lets a stopped process go on (SIGCONT).
void resumeProcess(Process &process);
// Reads a pipe until every writer has closed it, or until the timeout; then closes it.
std::string readToEnd(int &fd, double timeoutSeconds);
// "running", "exited with status N" or "killed by signal N", for messages.
std::string describeState(Process &process);
// Ends whatever Wine still runs in the prefix (its server and its own background programs,
// which outlive the Windows program by a few seconds) and waits until they are gone, so that
// the next start finds no server left from this one.
void endWinePrefix(const std::string &prefix, double timeoutSeconds);
// The longest that a start under Wine may take: the first one in a new prefix makes it, which
// takes a minute or more on a busy machine.
constexpr double WINE_START_TIMEOUT = 300.0; // seconds

// --- Frames -------------------------------------------------------------------------------
//
// The swap clock (tools/swap_clock.cpp), preloaded into a program, appends a line "frame
// nanoseconds" to a log file after each buffer swap: frame 1 and then every frame, the time on
// CLOCK_MONOTONIC. These functions start a program with it and read its log.

struct SwapMark {
    long frame = 0;            // counted from 1
    long long nanoseconds = 0; // CLOCK_MONOTONIC when that frame had been swapped
};

// Adds to the launch's environment what loads the swap clock and has it log to logPath (which
// it appends to). With exitAfter above 0 the clock ends the program right after that frame.
// A launch under Wine gets the clock's build for Wine: set winePrefix first.
void useSwapClock(Launch *launch, const std::string &logPath, long exitAfter = 0);
// Every whole line of the log, in order; empty while there is none.
std::vector<SwapMark> readSwapLog(const std::string &logPath);
// The frames swapped so far: the number on the log's last line, 0 before the first frame.
long framesSwapped(const std::string &logPath);
// Waits until `total` frames have been swapped since the program started; false at the
// timeout, or at once if the process has ended.
bool waitForFramesSwapped(const std::string &logPath, Process &process, long total,
                          double timeoutSeconds);
// Waits for `frames` more frames than have been swapped so far.
bool waitForMoreFrames(const std::string &logPath, Process &process, long frames,
                       double timeoutSeconds);
// The id of the process that draws the frames the log counts, found by the log it holds open,
// as the clock does from the first frame on; -1 before that, and once it has ended. It is the
// started process itself, but for a Windows program in Wine's desktop: Wine starts that one
// apart, as no child of the caller's, and it is known by this id alone (see Process).
pid_t drawingProcessId(const std::string &logPath);
// For a program started with KESTRAVO_SWAP_STOP_AT=frame: waits until it has stopped itself
// there, with that frame on the screen. False at the timeout, or if it ended instead.
bool waitForStopAt(const std::string &logPath, Process &process, long frame, double timeoutSeconds);

// --- A private display --------------------------------------------------------------------

// A virtual X server of the caller's own: Xvfb, with a screen of 24-bit colour and Mesa's
// software GL for its clients.
struct PrivateDisplay {
    Process server;
    std::string name; // the display's name, ":N", for DISPLAY
};

// Starts Xvfb on a display number that no other server holds. The server picks the number
// itself and tells it through -displayfd, so any number of private displays can start at the
// same moment without racing for one. The server ends with the thread that started it. False,
// with the reason, if it does not say its number within the timeout. The default screen holds
// every window the tests and tools open: the program's at its place, and windows resized up
// to 800 by 600; the benchmarks ask for a larger one.
constexpr int PRIVATE_SCREEN_WIDTH = 1280;  // pixels
constexpr int PRIVATE_SCREEN_HEIGHT = 1024; // pixels
bool startPrivateDisplay(PrivateDisplay *display, double timeoutSeconds, std::string *error,
                         int screenWidth = PRIVATE_SCREEN_WIDTH,
                         int screenHeight = PRIVATE_SCREEN_HEIGHT);
// Asks the server to end, so that it removes its socket and lock file, and reaps it.
void stopPrivateDisplay(PrivateDisplay *display);

// A private GNOME desktop: GNOME's compositor, mutter, headless, with one virtual monitor, and
// its Xwayland for X clients, as a GNOME session on Wayland runs X programs. It runs in a D-Bus
// session of its own (dbus-run-session), with a runtime folder, a Wayland display and settings
// of its own (in memory), so that it never touches the user's session.
struct PrivateDesktop {
    Process session;        // dbus-run-session, with mutter under it
    pid_t compositor = -1;  // mutter
    pid_t holder = -1;      // the command mutter runs: the desktop lasts as long as it does
    std::string name;       // Xwayland's display, ":N", for DISPLAY
    std::string authority;  // the file of its key, for XAUTHORITY: Xwayland asks for it
    std::string runtimeDir; // the compositor's XDG_RUNTIME_DIR, removed when it ends
};
// Starts the desktop and waits until its Xwayland takes clients. The desktop ends when
// stopPrivateDesktop ends it, or, at the latest, a second after the calling process. False,
// with the reason, if it is not ready within the timeout.
bool startPrivateDesktop(PrivateDesktop *desktop, double timeoutSeconds, std::string *error,
                         int screenWidth = PRIVATE_SCREEN_WIDTH,
                         int screenHeight = PRIVATE_SCREEN_HEIGHT);
// Ends the desktop, the compositor, Xwayland and the D-Bus session, and removes its folder.
void stopPrivateDesktop(PrivateDesktop *desktop);

// --- Display and windows ------------------------------------------------------------------

// Opens the display named by DISPLAY and checks for XTest. Installs an X error handler that
// ignores errors instead of ending the process, since the windows handled here belong to
// other programs and may vanish at any moment. A server that is resetting (as one does when
// its last client leaves) is given a few seconds. Returns nullptr, with the reason, on failure.
Display *openDisplay(std::string *error);
void closeDisplay(Display *display);

// Every window on the screen, at any depth, whose WM_NAME is exactly title.
std::vector<Window> listWindows(Display *display, const std::string &title);
// Waits for a viewable window with this title that is not in ignore (windows that were already
// there before the program started). Returns 0 after the timeout, or as soon as `program`, the
// process expected to open it (if given), has ended without it.
Window waitForWindow(Display *display, const std::string &title, const std::vector<Window> &ignore,
                     double timeoutSeconds, Process *program = nullptr);
// Waits until the window has been destroyed; false after the timeout.
bool waitForWindowGone(Display *display, Window window, double timeoutSeconds);

struct Geometry {
    int x = 0; // position of the window's top-left pixel on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

// False if the window is gone.
bool windowGeometry(Display *display, Window window, Geometry *geometry);
std::string windowTitle(Display *display, Window window);
// Resizes the window as a window manager would: the program gets the new size as an event,
// as from a user dragging the window's border, and calls its reshape callback.
void resizeWindow(Display *display, Window window, int width, int height);
// Sends WM_DELETE_WINDOW, as a window manager does when the user closes the window.
void closeWindow(Display *display, Window window);
// Asks the window manager to close the window (_NET_CLOSE_WINDOW), as a taskbar or a pager
// does; the window manager then closes it in its own way. Nothing happens without one.
void askWindowManagerToClose(Display *display, Window window);
// Destroys the window from outside, as `xdotool windowclose` and some window managers do,
// without asking its program.
void destroyWindow(Display *display, Window window);

// The window's WM_CLASS: its instance and class names; false if it has none.
bool windowClass(Display *display, Window window, std::string *instance, std::string *className);

// --- Input --------------------------------------------------------------------------------

// Raises the window, gives it the keyboard focus and puts the pointer at its centre, so that
// the keys and buttons that follow reach it and nothing else.
void focusWindow(Display *display, Window window);
// Presses and releases one key, named as X names its keysyms ("a", "Escape", "Left", "F1",
// "space"...). False if there is no such key.
bool tapKey(Display *display, const std::string &name);
// Types each character of text: letters, digits, space and the printable ASCII signs of a US
// keyboard. Upper-case letters are typed with Shift. Returns false if some character has no key.
bool typeText(Display *display, const std::string &text);
// Moves the pointer to a point of the screen.
void movePointer(Display *display, int x, int y);
void pressButton(Display *display, unsigned int button);
void releaseButton(Display *display, unsigned int button);
// Presses the button at (x, y) in the window, moves the pointer by (dx, dy) in steps and
// releases it there.
void dragInWindow(Display *display, Window window, int x, int y, int dx, int dy,
                  unsigned int button);

// --- Pixels -------------------------------------------------------------------------------

// An RGB picture, rows from the top, three bytes per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// The window's current contents; an empty image if the window is gone.
Image grabWindow(Display *display, Window window);
bool writePng(const std::string &path, const Image &image, std::string *error);
// Reads a PNG of any kind into RGB (alpha and transparency dropped against black); an empty
// image, with the reason, if it cannot be read.
Image readPng(const std::string &path, std::string *error);
// The pictures of the window's icon (_NET_WM_ICON), in the order the property lists them;
// opaque is false if any pixel of one is not fully opaque. None when the window has no icon.
struct IconPicture {
    Image image;
    bool opaque = true;
};
std::vector<IconPicture> windowIcon(Display *display, Window window);
// True if every pixel is black, as before the first frame is drawn.
bool isBlack(const Image &image);
// Waits for the window to show a picture that is not all black (the first frame). Returns it,
// or an empty image after the timeout.
Image waitForPicture(Display *display, Window window, double timeoutSeconds);
// Waits until the picture has changed `changes` times, for a test that awaits a changed picture
// itself (to count frames, use the swap clock above). Returns how many changes were seen
// before the timeout.
int waitForPictureChanges(Display *display, Window window, int changes, double timeoutSeconds);
