#pragma once
// Which window of the desktop holds the keyboard: none at all (the focus on
// the root window or on no window, as a display without a window manager
// leaves it when the focused window closes), a given window, or not known
// (no desktop to ask).

#include <cstdint>
#include <functional>

namespace nurv {

struct DesktopKeyboardFocus {
    enum class Holder { unknown, noWindow, window };
    Holder holder = Holder::unknown;
    std::uint64_t window = 0;  // the native id, for Holder::window
};

using DesktopKeyboardFocusReader = std::function<DesktopKeyboardFocus()>;

// Asks the X display of the environment.
DesktopKeyboardFocus readDesktopKeyboardFocus();

}  // namespace nurv
