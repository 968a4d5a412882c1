// Keyboard and mouse input through the XTest extension. The server treats these events
// exactly like real hardware ones, so the program receives them through its ordinary event
// handling. Every function flushes its requests with XSync, so when it returns the server has
// already queued the events for the program.
#include "xdrive.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

void focusWindow(Display *display, Window window) {
    Geometry geometry;
    if (!windowGeometry(display, window, &geometry)) {
        return;
    }
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    movePointer(display, geometry.x + geometry.width / 2, geometry.y + geometry.height / 2);
}

// Presses and releases the key of a keysym, with Shift held if asked.
static void tapKeysym(Display *display, KeySym key, bool shift) {
    KeyCode code = XKeysymToKeycode(display, key);
    KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    if (shift) {
        XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift) {
        XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    }
    XSync(display, False);
}

bool typeText(Display *display, const std::string &text) {
    for (char c : text) {
        // The keysyms of printable ASCII characters are their character codes.
        auto key = static_cast<KeySym>(static_cast<unsigned char>(c));
        KeyCode code = XKeysymToKeycode(display, key);
        if (c < ' ' || c > '~' || code == 0) {
            return false;
        }
        // The key's second level (with Shift) is the one that gives an upper-case letter or
        // the upper sign on a key.
        bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != key;
        tapKeysym(display, key, shift);
    }
    return true;
}

bool tapKey(Display *display, const std::string &name) {
    KeySym key = XStringToKeysym(name.c_str());
    if (key == NoSymbol || XKeysymToKeycode(display, key) == 0) {
        return false;
    }
    tapKeysym(display, key, false);
    return true;
}

void movePointer(Display *display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

void pressButton(Display *display, unsigned int button) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
}

void releaseButton(Display *display, unsigned int button) {
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

void dragInWindow(Display *display, Window window, int x, int y, int dx, int dy,
                  unsigned int button) {
    Geometry geometry;
    if (!windowGeometry(display, window, &geometry)) {
        return;
    }
    int startX = geometry.x + x;
    int startY = geometry.y + y;
    movePointer(display, startX, startY);
    pressButton(display, button);
    // A hand moves through the pixels in between; steps of about five pixels are enough to
    // give the program several motion events.
    int steps = std::max(std::abs(dx), std::abs(dy)) / 5 + 1;
    for (int i = 1; i <= steps; ++i) {
        sleepSeconds(0.005);
        movePointer(display, startX + dx * i / steps, startY + dy * i / steps);
    }
    sleepSeconds(0.005);
    releaseButton(display, button);
}
