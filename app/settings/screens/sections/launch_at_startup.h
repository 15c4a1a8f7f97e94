#pragma once
// Launch at startup on this computer, as the «Обновления и запуск» section
// would offer it: a read and a write of the host's setting over the window
// channel, and the two actions of the switch with their texts. The screen
// keeps the card hidden: the host starts hidden in the tray and keeps the
// computer reachable for remote support with nobody signed in, which the
// settings screen must not switch on in passing.

#include "core/base/clock.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace nurv {

class AppWindowChannel;

inline constexpr const char* kGetLaunchAtStartupMethod = "getLaunchAtStartup";
inline constexpr const char* kSetLaunchAtStartupMethod = "setLaunchAtStartup";

// The host's launch-at-startup setting.
class LaunchAtStartupControl {
public:
    virtual ~LaunchAtStartupControl() = default;
    virtual QCoro::Task<bool> getLaunchAtStartup() = 0;
    virtual QCoro::Task<void> setLaunchAtStartup(bool enabled) = 0;
};

// Over the channel: "getLaunchAtStartup" with the argument null answers a
// JSON bool; "setLaunchAtStartup" takes a JSON bool. A refusal of the host
// fails with its message.
std::unique_ptr<LaunchAtStartupControl> windowChannelLaunchAtStartup(AppWindowChannel* channel);

// The switch's state on the page.
struct LaunchAtStartupSwitch {
    std::optional<bool> enabled;  // none: not read yet
    bool busy = false;
    bool shown = true;
    QPointer<QWidget> context;
    Clock* clock = nullptr;
    LaunchAtStartupControl* control = nullptr;
    std::function<void()> changed;
};
using LaunchAtStartupHandle = std::shared_ptr<LaunchAtStartupSwitch>;

// Reads the setting; a failure shows "Не удалось прочитать автозапуск".
QCoro::Task<void> refreshAutostartState(LaunchAtStartupHandle page);
// Shows the new value at once and writes it; the message of the new value,
// or on failure the previous value back and "Не удалось изменить
// автозапуск".
QCoro::Task<void> toggleLaunchAtStartup(LaunchAtStartupHandle page, bool value);

}  // namespace nurv
