// The window as the X11 desktop knows it, beyond what GLUT tells the desktop: its class, by
// which GNOME, KDE and the others tie it to the installed desktop entry (kestravo.desktop says
// StartupWMClass=Kestravo) and group and remember its windows; its icon, for window lists and
// Alt+Tab; and the program's end when another program destroys the window.
//
// GLUT tells the program nothing of a destroyed window: freeglut passes over the DestroyNotify
// event, and the program goes on drawing into a window that is gone. Some servers answer that
// with an X error, which ends the program with Xlib's message; others answer nothing, and the
// program runs on unseen until it is killed. So the program watches for the event itself, as
// Xlib turns it from the server's bytes into an event, before freeglut looks at it.
//
// Built for the X11 desktop alone: the Windows and browser builds have no X window, and never
// compile this file. Nothing here touches the GL state.
#include "app/app.h"
#include "app/window_icon.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h> // XESetWireToEvent, for the destroy watch
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

// The window's class: the instance and the class name, as a desktop entry's StartupWMClass
// names the class.
static char WINDOW_INSTANCE[] = "kestravo";
static char WINDOW_CLASS[] = "Kestravo";

static const int STATUS_WINDOW_DESTROYED = 1; // the program's exit status then

// The converter type of XESetWireToEvent: from the server's bytes to an Xlib event.
typedef Bool (*WireToEvent)(Display *, XEvent *, xEvent *);

static Window programWindow = 0;
static Atom deleteWindow = 0;   // WM_DELETE_WINDOW, by which a window manager closes windows
static bool closeAsked = false; // the window manager has asked the window to close
static WireToEvent convertDestroyNotify = nullptr; // Xlib's own converters, run first
static WireToEvent convertClientMessage = nullptr;

// A window manager's close is GLUT's to handle, and it destroys the window itself before the
// program ends with status 0: that destruction must not be taken for another program's.
static Bool watchClientMessage(Display *display, XEvent *event, xEvent *wire) {
    Bool converted = convertClientMessage(display, event, wire);
    if (converted && event->xclient.window == programWindow && event->xclient.format == 32 &&
        static_cast<Atom>(event->xclient.data.l[0]) == deleteWindow) {
        closeAsked = true;
    }
    return converted;
}

static Bool watchDestroyNotify(Display *display, XEvent *event, xEvent *wire) {
    Bool converted = convertDestroyNotify(display, event, wire);
    if (converted && event->xdestroywindow.window == programWindow && !closeAsked) {
        // Nothing is left to draw into, and nothing of the program's needs saving.
        std::fputs("kestravo: the window was destroyed by another program\n", stderr);
        std::_Exit(STATUS_WINDOW_DESTROYED);
    }
    return converted;
}

void setUpX11Window() {
    // GLUT's window is the drawable of the GL context it has just made current.
    Display *display = glXGetCurrentDisplay();
    programWindow = glXGetCurrentDrawable();
    if (display == nullptr || programWindow == 0) {
        return;
    }

    XClassHint classHint = {WINDOW_INSTANCE, WINDOW_CLASS};
    XSetClassHint(display, programWindow, &classHint);

    // Format 32 data travels as C longs on the client's side, whatever their size.
    XChangeProperty(display, programWindow, XInternAtom(display, "_NET_WM_ICON", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(WINDOW_ICON),
                    sizeof WINDOW_ICON / sizeof WINDOW_ICON[0]);

    // The destroy event comes only to a client that listens for the window's structure
    // changes, as GLUT does; asked again, to hold whatever GLUT asks for.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, programWindow, &attributes)) {
        XSelectInput(display, programWindow, attributes.your_event_mask | StructureNotifyMask);
    }
    deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    convertClientMessage = XESetWireToEvent(display, ClientMessage, watchClientMessage);
    convertDestroyNotify = XESetWireToEvent(display, DestroyNotify, watchDestroyNotify);
    XFlush(display);
}
