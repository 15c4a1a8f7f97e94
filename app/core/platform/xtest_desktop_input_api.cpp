// The desktop input table of an X display: the screen's size and `INPUT`
// records played through the XTest extension. The only source that sees
// X11; it compiles on its own, since the X headers define common words as
// macros.
#include "core/base/errors.h"
#include "core/platform/desktop_input_api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace nurv {

namespace {

std::uint32_t readU32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::int32_t readI32(const std::uint8_t* at) {
    std::int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint16_t readU16(const std::uint8_t* at) {
    std::uint16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

KeySym keySymOfVirtualKey(std::uint16_t virtualKey) {
    switch (virtualKey) {
        case 8:
            return XK_BackSpace;
        case 9:
            return XK_Tab;
        case 13:
            return XK_Return;
        case 27:
            return XK_Escape;
        case 33:
            return XK_Prior;
        case 34:
            return XK_Next;
        case 35:
            return XK_End;
        case 36:
            return XK_Home;
        case 37:
            return XK_Left;
        case 38:
            return XK_Up;
        case 39:
            return XK_Right;
        case 40:
            return XK_Down;
        case 45:
            return XK_Insert;
        case 46:
            return XK_Delete;
        default:
            return NoSymbol;
    }
}

// Latin-1 characters are their own key symbols; the rest use the Unicode range.
KeySym keySymOfCodePoint(char32_t codePoint) {
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff)) return codePoint;
    return 0x01000000 | codePoint;
}

class XTestDesktopInputApi final : public DesktopInputApi {
public:
    explicit XTestDesktopInputApi(Display* display) : display_(display) {}

    ~XTestDesktopInputApi() override {
        for (const int code : usedKeycodes_) {
            KeySym nothing[kLevels] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display_, code, kLevels, nothing, 1);
        }
        XSync(display_, False);
        XCloseDisplay(display_);
    }

    std::int32_t GetSystemMetrics(std::int32_t index) override {
        const int screen = DefaultScreen(display_);
        if (index == SM_CXSCREEN) return DisplayWidth(display_, screen);
        if (index == SM_CYSCREEN) return DisplayHeight(display_, screen);
        return 0;
    }

    std::uint32_t SendInput(std::uint32_t count, const std::uint8_t* records, std::int32_t recordSize) override {
        if (records == nullptr || recordSize != kInputRecordSize) return 0;
        std::uint32_t played = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* record = records + std::size_t{i} * kInputRecordSize;
            const std::uint32_t type = readU32(record);
            const bool ok = type == INPUT_MOUSE ? playMouse(record) : type == INPUT_KEYBOARD && playKey(record);
            if (!ok) break;
            ++played;
        }
        XSync(display_, False);
        return played;
    }

private:
    bool playMouse(const std::uint8_t* record) {
        const std::int32_t dx = readI32(record + 8);
        const std::int32_t dy = readI32(record + 12);
        const std::int32_t wheel = readI32(record + 16);
        const std::uint32_t flags = readU32(record + 20);
        if ((flags & MOUSEEVENTF_MOVE) != 0) {
            if ((flags & MOUSEEVENTF_ABSOLUTE) == 0) return false;
            const int screen = DefaultScreen(display_);
            const long width = DisplayWidth(display_, screen);
            const long height = DisplayHeight(display_, screen);
            const long x = std::min(width - 1, static_cast<long>(dx) * width / 65536);
            const long y = std::min(height - 1, static_cast<long>(dy) * height / 65536);
            XTestFakeMotionEvent(display_, screen, static_cast<int>(x), static_cast<int>(y), CurrentTime);
        }
        const auto button = [this](unsigned int number, bool down) {
            XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
        };
        if ((flags & MOUSEEVENTF_LEFTDOWN) != 0) button(1, true);
        if ((flags & MOUSEEVENTF_LEFTUP) != 0) button(1, false);
        if ((flags & MOUSEEVENTF_RIGHTDOWN) != 0) button(3, true);
        if ((flags & MOUSEEVENTF_RIGHTUP) != 0) button(3, false);
        if ((flags & MOUSEEVENTF_MIDDLEDOWN) != 0) button(2, true);
        if ((flags & MOUSEEVENTF_MIDDLEUP) != 0) button(2, false);
        if ((flags & MOUSEEVENTF_WHEEL) != 0 && wheel != 0) {
            // Away from the user is button 4, towards the user button 5.
            const unsigned int number = wheel > 0 ? 4 : 5;
            const int ticks = std::max(1, std::abs(wheel) / 120);
            for (int tick = 0; tick < ticks; ++tick) {
                button(number, true);
                button(number, false);
            }
        }
        return true;
    }

    bool playKey(const std::uint8_t* record) {
        const std::uint16_t virtualKey = readU16(record + 8);
        const std::uint16_t scan = readU16(record + 10);
        const std::uint32_t flags = readU32(record + 12);
        const bool up = (flags & KEYEVENTF_KEYUP) != 0;
        if ((flags & KEYEVENTF_UNICODE) != 0) return playUnit(scan, up);
        const KeySym symbol = keySymOfVirtualKey(virtualKey);
        if (symbol == NoSymbol) return false;
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        if (code == 0) return false;
        XTestFakeKeyEvent(display_, code, up ? False : True, CurrentTime);
        return true;
    }

    // A character is typed at its down record on a spare key code that is
    // given the character's key symbol on both levels, so that neither the
    // server's case rule for a lone letter (which makes "A" type "a") nor a
    // held Shift or Caps Lock changes it; its up record has nothing to do.
    // The spare codes take turns: a client reads the keyboard map when it
    // handles the change, so a code changed again before then would type
    // the later character for both.
    bool playUnit(char16_t unit, bool up) {
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!up) pendingHigh_ = unit;
            return true;
        }
        if (up) return true;
        char32_t codePoint = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (!pendingHigh_) return false;
            codePoint = 0x10000 + ((char32_t{*pendingHigh_} - 0xD800) << 10) + (char32_t{unit} - 0xDC00);
        }
        pendingHigh_.reset();
        if (!sparesRead_) {
            spareKeycodes_ = findSpareKeycodes();
            sparesRead_ = true;
        }
        if (spareKeycodes_.empty()) return false;
        const int code = spareKeycodes_[nextSpare_];
        nextSpare_ = (nextSpare_ + 1) % spareKeycodes_.size();
        usedKeycodes_.insert(code);
        const KeySym symbol = keySymOfCodePoint(codePoint);
        KeySym levels[kLevels] = {symbol, symbol};
        XChangeKeyboardMapping(display_, code, kLevels, levels, 1);
        XSync(display_, False);
        XTestFakeKeyEvent(display_, static_cast<unsigned int>(code), True, CurrentTime);
        XTestFakeKeyEvent(display_, static_cast<unsigned int>(code), False, CurrentTime);
        XSync(display_, False);
        return true;
    }

    // The key codes without any symbol, from the top down, at most
    // kMaxSpareKeycodes of them.
    std::vector<int> findSpareKeycodes() {
        int first = 0;
        int last = 0;
        XDisplayKeycodes(display_, &first, &last);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perCode);
        if (map == nullptr) return {};
        std::vector<int> spare;
        for (int code = last; code >= first && spare.size() < kMaxSpareKeycodes; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                if (map[(code - first) * perCode + i] != NoSymbol) empty = false;
            if (empty) spare.push_back(code);
        }
        XFree(map);
        return spare;
    }

    static constexpr int kLevels = 2;
    static constexpr std::size_t kMaxSpareKeycodes = 32;

    Display* display_;
    std::vector<int> spareKeycodes_;
    bool sparesRead_ = false;
    std::size_t nextSpare_ = 0;
    std::set<int> usedKeycodes_;
    std::optional<char16_t> pendingHigh_;
};
}  // namespace

std::unique_ptr<DesktopInputApi> loadDesktopInputApi() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) throw OperatingSystemError("No X display is available for desktop input.", 0);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        throw OperatingSystemError("The X display has no XTest extension.", 0);
    }
    return std::make_unique<XTestDesktopInputApi>(display);
}

}  // namespace nurv
