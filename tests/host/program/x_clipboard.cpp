// The only test source that sees X11: it compiles on its own, since the X
// headers define common words as macros.
#include "x_clipboard.h"

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace nurv::host {

namespace {

// The property's bytes; an owner's answer of a few words fits one read.
std::optional<std::string> readProperty(Display* x, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, property, 0, 65536, True, AnyPropertyType, &type, &format, &count, &left,
                           &data) != Success)
        return std::nullopt;
    std::optional<std::string> text;
    if (data != nullptr && format == 8) text = std::string(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return text;
}

}  // namespace

std::optional<std::string> clipboardText(const QByteArray& display, const std::function<bool()>& ended) {
    Display* x = XOpenDisplay(display.constData());
    if (x == nullptr) return std::nullopt;
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    const Atom property = XInternAtom(x, "NURV_TEST_PASTE", False);
    XConvertSelection(x, clipboard, utf8, property, window, CurrentTime);
    XFlush(x);
    std::optional<std::string> text;
    bool answered = false;
    while (!answered && !ended()) {
        while (!answered && XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type != SelectionNotify) continue;
            answered = true;
            if (event.xselection.property != None) text = readProperty(x, window, event.xselection.property);
        }
        // Wakes now and then to ask `ended` while the owner has not answered.
        pollfd connection{ConnectionNumber(x), POLLIN, 0};
        if (!answered) poll(&connection, 1, 25);
    }
    XDestroyWindow(x, window);
    XCloseDisplay(x);
    return text;
}

}  // namespace nurv::host
