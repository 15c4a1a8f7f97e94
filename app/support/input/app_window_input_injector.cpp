#include "support/input/app_window_input_injector.h"

#include "core/base/errors.h"
#include "core/errors/person_error_text.h"
#include "support/input/unavailable_injector.h"

#include <QString>

namespace nurv {

namespace {

constexpr const char* kAppInputClosed = "remote application input session is closed";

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

std::optional<BoundAppWindow> AppWindowInputInjector::currentTarget(bool requireForeground) const {
    if (requireForeground && !isAppWindowForeground(*api_, topLevel_)) return std::nullopt;
    std::optional<BoundAppWindow> match = findBoundAppWindow(*api_, processId_, topLevel_, expectedTitle_);
    if (!match || match->view != view_) return std::nullopt;
    return match;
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
    return api_->PostMessageW(window, message, wParam, static_cast<std::int64_t>(lParam)) != 0;
}

InjectionResult AppWindowInputInjector::inject(const RemoteInputCommand& command) {
    if (closed_) return appInputRefused(kAppInputClosed);
    try {
        const std::optional<BoundAppWindow> target = currentTarget(/*requireForeground=*/true);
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

InjectionResult AppWindowInputInjector::applyText(const BoundAppWindow& target, const RemoteTextInput& text) {
    // Characters outside the basic plane go as their two surrogate units.
    const std::u16string units = QString::fromStdString(text.text()).toStdU16String();
    for (const char16_t unit : units) {
        if (!post(target.view, WM_CHAR, unit, 1))
            return appInputRefused("the application window stopped accepting text");
    }
    return appInputAccepted();
}

InjectionResult AppWindowInputInjector::applyKey(const BoundAppWindow& target, const RemoteKeyInput& key) {
    const bool up = key.action() == RemoteKeyAction::up;
    const bool held = heldKeys_.contains(key.key());
    if (!up && held) return appInputRefused("key is already down");
    if (up && !held) return appInputRefused("key is not down");
    const std::uint32_t virtualKey = virtualKeyOf(key.key());
    const std::uint32_t scanCode = api_->MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    if (scanCode == 0) return appInputRefused("Windows could not map the permitted application key");
    if (!post(target.view, up ? WM_KEYUP : WM_KEYDOWN, virtualKey, keyMessageData(scanCode, key.key(), up)))
        return appInputRefused("the application window did not accept the key event");
    if (up)
        heldKeys_.erase(key.key());
    else
        heldKeys_.insert(key.key());
    return appInputAccepted();
}

InjectionResult AppWindowInputInjector::applyWheel(const BoundAppWindow& target, const RemoteWheelInput& wheel) {
    const int x = mapNormalizedToClient(target.clientWidth, wheel.position().x());
    const int y = mapNormalizedToClient(target.clientHeight, wheel.position().y());
    const std::optional<NativePoint> screen = clientToScreenPoint(*api_, target.view, x, y);
    const auto fits = [](std::int32_t value) { return value >= -32768 && value <= 32767; };
    if (!screen || !fits(screen->x) || !fits(screen->y))
        return appInputRefused("wheel coordinates are outside the Windows message range");
    const auto delta = static_cast<std::uint16_t>(wheel.ticks() * WHEEL_DELTA);
    const std::uint64_t wParam = (std::uint64_t{delta} << 16) | (mouseKeyState(heldButtons_) & 0xFFFFu);
    if (!post(target.view, WM_MOUSEWHEEL, wParam, packMessagePoint(screen->x, screen->y)))
        return appInputRefused("the application window did not accept the wheel event");
    return appInputAccepted();
}

InjectionResult AppWindowInputInjector::applyPointer(const BoundAppWindow& target, const RemotePointerInput& pointer) {
    const int x = mapNormalizedToClient(target.clientWidth, pointer.position().x());
    const int y = mapNormalizedToClient(target.clientHeight, pointer.position().y());
    const std::uint32_t point = packMessagePoint(x, y);
    std::uint32_t message = WM_MOUSEMOVE;
    std::uint32_t state = mouseKeyState(heldButtons_);
    const std::optional<RemotePointerButton> button = pointer.button();
    if (pointer.action() != RemotePointerAction::move) {
        if (!button) throw RemoteInputFormatError("pointer down and up require a button");
        const bool held = heldButtons_.contains(*button);
        if (pointer.action() == RemotePointerAction::down) {
            if (held) return appInputRefused("pointer button is already down");
            message = buttonDownMessage(*button);
            state |= buttonStateBit(*button);
        } else {
            if (!held) return appInputRefused("pointer button is not down");
            message = buttonUpMessage(*button);
            state &= ~buttonStateBit(*button);
        }
    }
    if (!post(target.view, message, state, point))
        return appInputRefused("the application window did not accept the pointer event");
    lastPointer_ = pointer.position();
    if (pointer.action() == RemotePointerAction::down) heldButtons_.insert(*button);
    if (pointer.action() == RemotePointerAction::up) heldButtons_.erase(*button);
    return appInputAccepted();
}

void AppWindowInputInjector::releaseHeldInput() {
    if (closed_) return;
    try {
        const std::optional<BoundAppWindow> target = currentTarget(/*requireForeground=*/false);
        if (target) {
            if (lastPointer_) {
                const std::uint32_t point =
                    packMessagePoint(mapNormalizedToClient(target->clientWidth, lastPointer_->x()),
                                     mapNormalizedToClient(target->clientHeight, lastPointer_->y()));
                for (const RemotePointerButton button : heldButtons_)
                    post(target->view, buttonUpMessage(button), 0, point);
            }
            for (const RemoteAppKey key : heldKeys_) {
                const std::uint32_t virtualKey = virtualKeyOf(key);
                const std::uint32_t scanCode = api_->MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
                if (scanCode != 0) post(target->view, WM_KEYUP, virtualKey, keyMessageData(scanCode, key, true));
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
