// The keyboard focus of the X display. It compiles on its own, since the X
// headers define common words as macros.
#include "core/platform/desktop_keyboard_focus.h"

#include <X11/Xlib.h>

namespace nurv {

DesktopKeyboardFocus readDesktopKeyboardFocus() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return {};
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window root = DefaultRootWindow(display);
    XCloseDisplay(display);
    if (focus == None || focus == PointerRoot || focus == root) return {DesktopKeyboardFocus::Holder::noWindow, 0};
    return {DesktopKeyboardFocus::Holder::window, static_cast<std::uint64_t>(focus)};
}

}  // namespace nurv
