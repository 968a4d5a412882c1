// Finding the program's window and talking to it as a window manager would. There is no
// window manager on a bare Xvfb screen, so a top-level window lands exactly where its program
// asked, and closing it means sending the WM_DELETE_WINDOW message ourselves.
#include "xdrive.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>

// Windows of other programs can be destroyed between two of our requests; the error that
// follows is expected and must not end the caller, as Xlib's default handler would.
static int ignoreXError(Display *, XErrorEvent *) {
    return 0;
}

Display *openDisplay(std::string *error) {
    const char *name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        *error = "DISPLAY is not set";
        return nullptr;
    }
    // An X server started without -noreset resets itself whenever its last client leaves,
    // and refuses the connections that come during the reset. It is over in a moment.
    const double resetTime = 3.0; // seconds
    double deadline = nowSeconds() + resetTime;
    Display *display = XOpenDisplay(name);
    while (display == nullptr && nowSeconds() < deadline) {
        sleepSeconds(0.05);
        display = XOpenDisplay(name);
    }
    if (display == nullptr) {
        *error = std::string("cannot open display ") + name;
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        *error = std::string("display ") + name + " has no XTest extension";
        return nullptr;
    }
    XSetErrorHandler(ignoreXError);
    return display;
}

void closeDisplay(Display *display) {
    if (display != nullptr) {
        XCloseDisplay(display);
    }
}

std::string windowTitle(Display *display, Window window) {
    char *name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

static void collectWindows(Display *display, Window parent, const std::string &title,
                           std::vector<Window> *found) {
    Window root = 0, grandParent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &grandParent, &children, &count) == 0) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (windowTitle(display, children[i]) == title) {
            found->push_back(children[i]);
        }
        collectWindows(display, children[i], title, found);
    }
    if (children != nullptr) {
        XFree(children);
    }
}

std::vector<Window> listWindows(Display *display, const std::string &title) {
    std::vector<Window> found;
    collectWindows(display, DefaultRootWindow(display), title, &found);
    return found;
}

static bool isViewable(Display *display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

Window waitForWindow(Display *display, const std::string &title, const std::vector<Window> &ignore,
                     double timeoutSeconds, Process *program) {
    double deadline = nowSeconds() + timeoutSeconds;
    do {
        // Asked before the windows are listed, so that a window mapped just before its
        // program ended is not missed.
        const bool ended = program != nullptr && !isRunning(*program);
        for (Window window : listWindows(display, title)) {
            bool old = std::find(ignore.begin(), ignore.end(), window) != ignore.end();
            if (!old && isViewable(display, window)) {
                return window;
            }
        }
        if (ended) {
            return 0;
        }
        sleepSeconds(0.02);
    } while (nowSeconds() < deadline);
    return 0;
}

bool waitForWindowGone(Display *display, Window window, double timeoutSeconds) {
    double deadline = nowSeconds() + timeoutSeconds;
    XWindowAttributes attributes;
    while (XGetWindowAttributes(display, window, &attributes) != 0) {
        if (nowSeconds() > deadline) {
            return false;
        }
        sleepSeconds(0.02);
    }
    return true;
}

bool windowGeometry(Display *display, Window window, Geometry *geometry) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return false;
    }
    // The attributes give the position within the parent; the screen position is what a
    // person sees, and what a window manager's frame would change.
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) {
        return false;
    }
    geometry->x = x;
    geometry->y = y;
    geometry->width = attributes.width;
    geometry->height = attributes.height;
    return true;
}

void resizeWindow(Display *display, Window window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    XSync(display, False);
}

// Sends a client message of 32-bit words about `window` to `destination`: the window itself
// for a message to its client, the root window (with `mask`) for one to the window manager.
static void sendClientMessage(Display *display, Window window, const char *messageType, long first,
                              long second, Window destination, long mask) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, messageType, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display, destination, False, mask, &event);
    XSync(display, False);
}

void closeWindow(Display *display, Window window) {
    const long deleteWindow = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    sendClientMessage(display, window, "WM_PROTOCOLS", deleteWindow, CurrentTime, window,
                      NoEventMask);
}

void askWindowManagerToClose(Display *display, Window window) {
    const long fromPager = 2; // the request comes from a pager or taskbar, a user's tool
    sendClientMessage(display, window, "_NET_CLOSE_WINDOW", CurrentTime, fromPager,
                      DefaultRootWindow(display),
                      SubstructureNotifyMask | SubstructureRedirectMask);
}

void destroyWindow(Display *display, Window window) {
    XDestroyWindow(display, window);
    XSync(display, False);
}

bool windowClass(Display *display, Window window, std::string *instance, std::string *className) {
    XClassHint hint = {};
    if (XGetClassHint(display, window, &hint) == 0) {
        return false;
    }
    *instance = hint.res_name != nullptr ? hint.res_name : "";
    *className = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

std::vector<IconPicture> windowIcon(Display *display, Window window) {
    std::vector<IconPicture> pictures;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char *data = nullptr;
    // As many 32-bit values as an icon can hold: the property is read whole.
    const long mostValues = 1L << 24;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0,
                           mostValues, False, XA_CARDINAL, &type, &format, &count, &left,
                           &data) != Success ||
        data == nullptr) {
        return pictures;
    }
    // Format 32 comes as C longs, whatever their size; each value is 0xAARRGGBB.
    const unsigned long *values = reinterpret_cast<const unsigned long *>(data);
    unsigned long at = 0;
    while (format == 32 && at + 2 <= count) {
        const unsigned long width = values[at], height = values[at + 1];
        if (width == 0 || height == 0 || width * height > count - at - 2) {
            break; // a malformed list: what follows cannot be read
        }
        IconPicture picture;
        picture.image.width = static_cast<int>(width);
        picture.image.height = static_cast<int>(height);
        for (unsigned long i = 0; i < width * height; ++i) {
            const unsigned long argb = values[at + 2 + i];
            picture.opaque = picture.opaque && (argb >> 24 & 0xff) == 0xff;
            picture.image.rgb.push_back(static_cast<unsigned char>(argb >> 16 & 0xff));
            picture.image.rgb.push_back(static_cast<unsigned char>(argb >> 8 & 0xff));
            picture.image.rgb.push_back(static_cast<unsigned char>(argb & 0xff));
        }
        pictures.push_back(picture);
        at += 2 + width * height;
    }
    XFree(data);
    return pictures;
}
