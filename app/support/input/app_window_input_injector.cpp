#include "support/input/app_window_input_injector.h"

#include "core/base/errors.h"
#include "core/errors/person_error_text.h"
#include "support/input/unavailable_injector.h"

#include <QString>

#include <cstdlib>

namespace nurv {

namespace {

constexpr const char* kAppInputClosed = "remote application input session is closed";
// How far the second down of a double click may lie from the first, as
// the desktop's default double-click rectangle.
constexpr int kDoubleClickSlopPixels = 2;

InjectionResult appInputAccepted() { return {true, std::nullopt}; }
InjectionResult appInputRefused(std::string reason) { return {false, std::move(reason)}; }

// Repeat count 1, the scan code at bits 16..23, the extended-key bit, and
// for a release the previous-state and transition bits.
std::uint32_t keyMessageData(std::uint32_t scanCode, RemoteAppKey key, bool up) {
    std::uint32_t data = 1u | ((scanCode & 0xFFu) << 16);
    if (isExtendedKey(key)) data |= 1u << 24;
    if (up) data |= (1u << 30) | (1u << 31);
    return data;
}

}  // namespace

AppWindowInputInjector::AppWindowInputInjector(std::unique_ptr<Win32WindowApi> api, std::uint32_t processId,
                                               WindowHandle topLevel, WindowHandle view, std::string expectedTitle)
    : api_(std::move(api)),
      processId_(processId),
      topLevel_(topLevel),
      view_(view),
      expectedTitle_(std::move(expectedTitle)) {}

std::optional<AppWindowInputInjector::InputTarget> AppWindowInputInjector::targetIn(const BoundAppWindow& bound,
                                                                                    WindowHandle window) const {
    if (window == bound.topLevel || window == bound.view) return InputTarget{bound, bound.view, {}};
    // A dialog of the application: the view's client point moves into its
    // client area through the screen.
    const std::optional<NativePoint> view = clientToScreenPoint(*api_, bound.view, 0, 0);
    const std::optional<NativePoint> dialog = clientToScreenPoint(*api_, window, 0, 0);
    if (!view || !dialog) return std::nullopt;
    return InputTarget{bound, window, NativePoint{view->x - dialog->x, view->y - dialog->y}};
}

std::optional<AppWindowInputInjector::InputTarget> AppWindowInputInjector::currentTarget(bool requireForeground) const {
    std::optional<BoundAppWindow> match = findBoundAppWindow(*api_, processId_, topLevel_, expectedTitle_);
    if (!match || match->view != view_) return std::nullopt;
    if (requireForeground) {
        const WindowHandle active = foregroundWindowOfProcess(*api_, processId_);
        if (active == 0) return std::nullopt;
        return targetIn(*match, active);
    }
    // What is held was pressed in the window that got input last.
    const bool lastStillOurs = lastWindow_ != 0 && api_->IsWindow(lastWindow_) &&
                               rootWindowOf(*api_, lastWindow_) == lastWindow_ &&
                               windowProcessId(*api_, lastWindow_) == processId_;
    return targetIn(*match, lastStillOurs ? lastWindow_ : view_);
}

std::uint32_t AppWindowInputInjector::clientPoint(const InputTarget& target, const NormalizedPoint& position) const {
    const int x = mapNormalizedToClient(target.bound.clientWidth, position.x());
    const int y = mapNormalizedToClient(target.bound.clientHeight, position.y());
    return packMessagePoint(x + target.offset.x, y + target.offset.y);
}

bool AppWindowInputInjector::isAvailable() const {
    if (closed_) return false;
    try {
        return currentTarget(/*requireForeground=*/true).has_value();
    } catch (...) {
        return false;
    }
}

bool AppWindowInputInjector::post(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                  std::uint32_t lParam) {
    if (api_->PostMessageW(window, message, wParam, static_cast<std::int64_t>(lParam)) == 0) return false;
    lastWindow_ = window;
    return true;
}

InjectionResult AppWindowInputInjector::inject(const RemoteInputCommand& command) {
    if (closed_) return appInputRefused(kAppInputClosed);
    try {
        const std::optional<InputTarget> target = currentTarget(/*requireForeground=*/true);
        if (!target) return appInputRefused(kAppWindowNotForeground);
        if (const auto* text = std::get_if<RemoteTextInput>(&command)) return applyText(*target, *text);
        if (const auto* key = std::get_if<RemoteKeyInput>(&command)) return applyKey(*target, *key);
        if (const auto* wheel = std::get_if<RemoteWheelInput>(&command)) return applyWheel(*target, *wheel);
        return applyPointer(*target, std::get<RemotePointerInput>(command));
    } catch (const RemoteInputFormatError& error) {
        return appInputRefused(personErrorText(error));
    } catch (...) {
        return appInputRefused("Windows rejected the application input command");
    }
}

InjectionResult AppWindowInputInjector::applyText(const InputTarget& target, const RemoteTextInput& text) {
    // Characters outside the basic plane go as their two surrogate units.
    const std::u16string units = QString::fromStdString(text.text()).toStdU16String();
    for (const char16_t unit : units) {
        if (!post(target.window, WM_CHAR, unit, 1))
            return appInputRefused("the application window stopped accepting text");
    }
    return appInputAccepted();
}

InjectionResult AppWindowInputInjector::applyKey(const InputTarget& target, const RemoteKeyInput& key) {
    const bool up = key.action() == RemoteKeyAction::up;
    const bool held = heldKeys_.contains(key.key());
    if (!up && held) return appInputRefused("key is already down");
    if (up && !held) return appInputRefused("key is not down");
    const std::uint32_t virtualKey = virtualKeyOf(key.key());
    const std::uint32_t scanCode = api_->MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    if (scanCode == 0) return appInputRefused("Windows could not map the permitted application key");
    if (!post(target.window, up ? WM_KEYUP : WM_KEYDOWN, virtualKey, keyMessageData(scanCode, key.key(), up)))
        return appInputRefused("the application window did not accept the key event");
    if (up)
        heldKeys_.erase(key.key());
    else
        heldKeys_.insert(key.key());
    return appInputAccepted();
}

InjectionResult AppWindowInputInjector::applyWheel(const InputTarget& target, const RemoteWheelInput& wheel) {
    const int x = mapNormalizedToClient(target.bound.clientWidth, wheel.position().x());
    const int y = mapNormalizedToClient(target.bound.clientHeight, wheel.position().y());
    const std::optional<NativePoint> screen = clientToScreenPoint(*api_, target.bound.view, x, y);
    const auto fits = [](std::int32_t value) { return value >= -32768 && value <= 32767; };
    if (!screen || !fits(screen->x) || !fits(screen->y))
        return appInputRefused("wheel coordinates are outside the Windows message range");
    const auto delta = static_cast<std::uint16_t>(wheel.ticks() * WHEEL_DELTA);
    const std::uint64_t wParam = (std::uint64_t{delta} << 16) | (mouseKeyState(heldButtons_) & 0xFFFFu);
    if (!post(target.window, WM_MOUSEWHEEL, wParam, packMessagePoint(screen->x, screen->y)))
        return appInputRefused("the application window did not accept the wheel event");
    return appInputAccepted();
}

bool AppWindowInputInjector::isSecondClick(RemotePointerButton button, WindowHandle window, int x, int y,
                                           std::uint32_t tick) const {
    if (!lastDown_ || lastDown_->button != button || lastDown_->window != window) return false;
    const auto near = [](int a, int b) { return std::abs(a - b) <= kDoubleClickSlopPixels; };
    return tick - lastDown_->tick <= api_->GetDoubleClickTime() && near(x, lastDown_->x) && near(y, lastDown_->y);
}

InjectionResult AppWindowInputInjector::applyPointer(const InputTarget& target, const RemotePointerInput& pointer) {
    const std::uint32_t point = clientPoint(target, pointer.position());
    std::uint32_t message = WM_MOUSEMOVE;
    std::uint32_t state = mouseKeyState(heldButtons_);
    const std::optional<RemotePointerButton> button = pointer.button();
    std::optional<LastDown> down;
    if (pointer.action() != RemotePointerAction::move) {
        if (!button) throw RemoteInputFormatError("pointer down and up require a button");
        const bool held = heldButtons_.contains(*button);
        if (pointer.action() == RemotePointerAction::down) {
            if (held) return appInputRefused("pointer button is already down");
            const int x = static_cast<std::int16_t>(point & 0xFFFFu);
            const int y = static_cast<std::int16_t>(point >> 16);
            const std::uint32_t tick = api_->GetTickCount();
            // Like the desktop's own clicks: the second down of a double
            // click is the double-click message, and a third starts anew.
            const bool second = isSecondClick(*button, target.window, x, y, tick);
            message = second ? buttonDoubleClickMessage(*button) : buttonDownMessage(*button);
            state |= buttonStateBit(*button);
            if (!second) down = LastDown{*button, target.window, x, y, tick};
        } else {
            if (!held) return appInputRefused("pointer button is not down");
            message = buttonUpMessage(*button);
            state &= ~buttonStateBit(*button);
        }
    }
    if (!post(target.window, message, state, point))
        return appInputRefused("the application window did not accept the pointer event");
    lastPointer_ = pointer.position();
    if (pointer.action() == RemotePointerAction::down) {
        heldButtons_.insert(*button);
        lastDown_ = down;
    }
    if (pointer.action() == RemotePointerAction::up) heldButtons_.erase(*button);
    return appInputAccepted();
}

void AppWindowInputInjector::releaseHeldInput() {
    if (closed_) return;
    try {
        const std::optional<InputTarget> target = currentTarget(/*requireForeground=*/false);
        if (target) {
            if (lastPointer_) {
                const std::uint32_t point = clientPoint(*target, *lastPointer_);
                for (const RemotePointerButton button : heldButtons_)
                    post(target->window, buttonUpMessage(button), 0, point);
            }
            for (const RemoteAppKey key : heldKeys_) {
                const std::uint32_t virtualKey = virtualKeyOf(key);
                const std::uint32_t scanCode = api_->MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
                if (scanCode != 0) post(target->window, WM_KEYUP, virtualKey, keyMessageData(scanCode, key, true));
            }
        }
    } catch (...) {
        // Releasing is best effort; the injector closes either way.
    }
    heldButtons_.clear();
    heldKeys_.clear();
    closed_ = true;
}

std::shared_ptr<RemoteInputInjector> bindAppWindowInjector(WindowHandle handle, const Win32WindowApiLoader& load,
                                                           std::optional<std::string> expectedTitle) {
    try {
        std::unique_ptr<Win32WindowApi> api = load ? load() : loadWin32WindowApi();
        if (!api) throw OperatingSystemError("The window functions are not available on this desktop.", 0);
        const std::uint32_t processId = currentProcessId(*api);
        if (handle == 0) return std::make_shared<UnavailableInjector>("the Karisto window is not active");
        const std::string title = expectedTitle ? *expectedTitle : expectedMainWindowTitle();
        const std::optional<BoundAppWindow> match =
            findBoundAppWindow(*api, processId, rootWindowOf(*api, handle), title);
        if (!match) return std::make_shared<UnavailableInjector>("the target is not the current Karisto window");
        return std::make_shared<AppWindowInputInjector>(std::move(api), processId, match->topLevel, match->view, title);
    } catch (...) {
        return std::make_shared<UnavailableInjector>("safe Windows window binding failed");
    }
}

}  // namespace nurv
