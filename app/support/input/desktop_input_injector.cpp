#include "support/input/desktop_input_injector.h"

#include "core/base/errors.h"
#include "support/input/unavailable_injector.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

DesktopInputRecord absoluteMove(const NormalizedPoint& position) {
    const auto scaled = [](double fraction) {
        return static_cast<std::int32_t>(std::clamp(std::round(fraction * 65535.0), 0.0, 65535.0));
    };
    return DesktopInputRecord::mouse(scaled(position.x()), scaled(position.y()), 0,
                                     MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
}

DesktopInputRecord buttonRecord(RemotePointerButton button, bool down) {
    return DesktopInputRecord::mouse(0, 0, 0, down ? buttonDownFlag(button) : buttonUpFlag(button));
}

DesktopInputRecord keyRecord(RemoteAppKey key, bool down) {
    return DesktopInputRecord::keyboard(static_cast<std::uint16_t>(virtualKeyOf(key)), 0, down ? 0u : KEYEVENTF_KEYUP);
}

}  // namespace

DesktopInputInjector::DesktopInputInjector(std::unique_ptr<DesktopInputApi> api, ScreenExtent extent)
    : api_(std::move(api)), extent_(extent) {}

bool DesktopInputInjector::isAvailable() const {
    return !closed_ && isWindowExtent(extent_.width) && isWindowExtent(extent_.height);
}

std::vector<DesktopInputRecord> DesktopInputInjector::batchOf(const RemoteInputCommand& command) {
    std::vector<DesktopInputRecord> batch;
    if (const auto* text = std::get_if<RemoteTextInput>(&command)) {
        for (const char16_t unit : QString::fromStdString(text->text()).toStdU16String()) {
            batch.push_back(DesktopInputRecord::keyboard(0, unit, KEYEVENTF_UNICODE));
            batch.push_back(DesktopInputRecord::keyboard(0, unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
        }
    } else if (const auto* key = std::get_if<RemoteKeyInput>(&command)) {
        const bool down = key->action() == RemoteKeyAction::down;
        if (down)
            heldKeys_.insert(key->key());
        else
            heldKeys_.erase(key->key());
        batch.push_back(keyRecord(key->key(), down));
    } else if (const auto* wheel = std::get_if<RemoteWheelInput>(&command)) {
        batch.push_back(absoluteMove(wheel->position()));
        batch.push_back(DesktopInputRecord::mouse(0, 0, static_cast<std::uint32_t>(wheel->ticks() * WHEEL_DELTA),
                                                  MOUSEEVENTF_WHEEL));
    } else {
        const auto& pointer = std::get<RemotePointerInput>(command);
        batch.push_back(absoluteMove(pointer.position()));
        if (pointer.action() != RemotePointerAction::move) {
            if (!pointer.button()) throw RemoteInputFormatError("pointer down and up require a button");
            const bool down = pointer.action() == RemotePointerAction::down;
            if (down)
                heldButtons_.insert(*pointer.button());
            else
                heldButtons_.erase(*pointer.button());
            batch.push_back(buttonRecord(*pointer.button(), down));
        }
    }
    return batch;
}

InjectionResult DesktopInputInjector::inject(const RemoteInputCommand& command) {
    if (!isAvailable()) return {false, "remote desktop input session is closed"};
    try {
        return sendDesktopInputs(*api_, batchOf(command));
    } catch (...) {
        return {false, "Windows rejected the desktop input command"};
    }
}

void DesktopInputInjector::releaseHeldInput() {
    if (closed_) return;
    closed_ = true;
    std::vector<DesktopInputRecord> batch;
    for (const RemotePointerButton button : heldButtons_) batch.push_back(buttonRecord(button, false));
    for (const RemoteAppKey key : heldKeys_) batch.push_back(keyRecord(key, false));
    heldButtons_.clear();
    heldKeys_.clear();
    if (batch.empty()) return;
    try {
        sendDesktopInputs(*api_, batch);
    } catch (...) {
        // Releasing is best effort.
    }
}

std::shared_ptr<RemoteInputInjector> createDesktopInputInjector(const DesktopInputApiLoader& load) {
    try {
        std::unique_ptr<DesktopInputApi> api = load ? load() : loadDesktopInputApi();
        if (!api) throw OperatingSystemError("The desktop input functions are not available.", 0);
        const ScreenExtent extent{api->GetSystemMetrics(SM_CXSCREEN), api->GetSystemMetrics(SM_CYSCREEN)};
        if (!isWindowExtent(extent.width) || !isWindowExtent(extent.height))
            return std::make_shared<UnavailableInjector>("the primary Windows desktop geometry is unavailable");
        return std::make_shared<DesktopInputInjector>(std::move(api), extent);
    } catch (...) {
        return std::make_shared<UnavailableInjector>("safe Windows desktop input initialization failed");
    }
}

}  // namespace nurv
