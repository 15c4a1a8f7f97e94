#include "support/input/input_geometry.h"

#include "core/platform/desktop_input_api.h"
#include "core/platform/win32_window_api.h"
#include "support/remote_control_messages.h"

#include <algorithm>
#include <cmath>

namespace nurv {

int mapNormalizedToClient(int extent, double fraction) {
    if (!std::isfinite(fraction) || fraction < 0.0 || fraction > 1.0)
        throw RemoteInputFormatError("normalized coordinate must be a finite value from 0 to 1");
    if (extent < 1 || extent > 32767) throw RemoteInputFormatError("client extent must be from 1 to 32767 pixels");
    const double pixel = std::round(fraction * static_cast<double>(extent - 1));
    return std::clamp(static_cast<int>(pixel), 0, extent - 1);
}

std::uint32_t packMessagePoint(int x, int y) {
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
        throw RemoteInputFormatError("Windows message coordinate is outside signed 16-bit bounds");
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
           static_cast<std::uint32_t>(static_cast<std::uint16_t>(x));
}

std::uint32_t mouseKeyState(const HeldPointerButtons& buttons) {
    std::uint32_t state = 0;
    for (const RemotePointerButton button : buttons) state |= buttonStateBit(button);
    return state;
}

std::uint32_t virtualKeyOf(RemoteAppKey key) {
    switch (key) {
        case RemoteAppKey::backspace:
            return VK_BACK;
        case RemoteAppKey::tab:
            return VK_TAB;
        case RemoteAppKey::enter:
            return VK_RETURN;
        case RemoteAppKey::escape:
            return VK_ESCAPE;
        case RemoteAppKey::pageUp:
            return VK_PRIOR;
        case RemoteAppKey::pageDown:
            return VK_NEXT;
        case RemoteAppKey::end:
            return VK_END;
        case RemoteAppKey::home:
            return VK_HOME;
        case RemoteAppKey::arrowLeft:
            return VK_LEFT;
        case RemoteAppKey::arrowUp:
            return VK_UP;
        case RemoteAppKey::arrowRight:
            return VK_RIGHT;
        case RemoteAppKey::arrowDown:
            return VK_DOWN;
        case RemoteAppKey::insert:
            return VK_INSERT;
        case RemoteAppKey::delete_:
            return VK_DELETE;
    }
    return 0;
}

bool isExtendedKey(RemoteAppKey key) {
    switch (key) {
        case RemoteAppKey::backspace:
        case RemoteAppKey::tab:
        case RemoteAppKey::enter:
        case RemoteAppKey::escape:
            return false;
        default:
            return true;
    }
}

std::uint32_t buttonStateBit(RemotePointerButton button) {
    switch (button) {
        case RemotePointerButton::primary:
            return MK_LBUTTON;
        case RemotePointerButton::secondary:
            return MK_RBUTTON;
        case RemotePointerButton::middle:
            return MK_MBUTTON;
    }
    return 0;
}

std::uint32_t buttonDownMessage(RemotePointerButton button) {
    switch (button) {
        case RemotePointerButton::primary:
            return WM_LBUTTONDOWN;
        case RemotePointerButton::secondary:
            return WM_RBUTTONDOWN;
        case RemotePointerButton::middle:
            return WM_MBUTTONDOWN;
    }
    return 0;
}

std::uint32_t buttonUpMessage(RemotePointerButton button) {
    switch (button) {
        case RemotePointerButton::primary:
            return WM_LBUTTONUP;
        case RemotePointerButton::secondary:
            return WM_RBUTTONUP;
        case RemotePointerButton::middle:
            return WM_MBUTTONUP;
    }
    return 0;
}

std::uint32_t buttonDoubleClickMessage(RemotePointerButton button) {
    switch (button) {
        case RemotePointerButton::primary:
            return WM_LBUTTONDBLCLK;
        case RemotePointerButton::secondary:
            return WM_RBUTTONDBLCLK;
        case RemotePointerButton::middle:
            return WM_MBUTTONDBLCLK;
    }
    return 0;
}

std::uint32_t buttonDownFlag(RemotePointerButton button) {
    switch (button) {
        case RemotePointerButton::primary:
            return MOUSEEVENTF_LEFTDOWN;
        case RemotePointerButton::secondary:
            return MOUSEEVENTF_RIGHTDOWN;
        case RemotePointerButton::middle:
            return MOUSEEVENTF_MIDDLEDOWN;
    }
    return 0;
}

std::uint32_t buttonUpFlag(RemotePointerButton button) {
    switch (button) {
        case RemotePointerButton::primary:
            return MOUSEEVENTF_LEFTUP;
        case RemotePointerButton::secondary:
            return MOUSEEVENTF_RIGHTUP;
        case RemotePointerButton::middle:
            return MOUSEEVENTF_MIDDLEUP;
    }
    return 0;
}

}  // namespace nurv
