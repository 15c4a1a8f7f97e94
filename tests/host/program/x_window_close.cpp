// Sees X11: it compiles on its own, since the X headers define common words
// as macros.
#include "x_window_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace nurv::host {

namespace {

// An absent property, or one whose type is not UTF8_STRING, yields an empty string instead of an
// error, so the caller can simply compare the result. The property is read without deleting it,
// which leaves the window's title in place.
std::string utf8Title(Display* x, Window window) {
    const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length is counted in 32-bit units, so 1024 allows up to 4096 bytes of title.
    if (XGetWindowProperty(x, window, name, 0, 1024, False, utf8, &type, &format, &count, &left, &data) == Success &&
        data != nullptr && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return title;
}

}  // namespace

// Looks only at direct children of the root window and stops at the first match, so at most one
// window is asked per call. True means that the request was sent, not that the window has closed.
bool closeWindowAsTheDesktopDoes(const QByteArray& display, const QString& title) {
    Display* x = XOpenDisplay(display.constData());
    if (x == nullptr) return false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool asked = false;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        const std::string wanted = title.toStdString();
        for (unsigned int i = 0; i < count && !asked; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
            if (utf8Title(x, children[i]) != wanted) continue;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the server delivers the event to the client that created
            // the window, whatever events that client selected.
            XSendEvent(x, children[i], False, NoEventMask, &event);
            asked = true;
        }
    }
    if (children != nullptr) XFree(children);
    // Waits until the server has processed the request before the connection goes away.
    XSync(x, False);
    XCloseDisplay(x);
    return asked;
}

}  // namespace nurv::host
