#include "settings/screens/sections/launch_at_startup.h"

#include "app_window_channel.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/errors/person_error_text.h"
#include "core/startup/app_window_calls.h"
#include "settings/screens/sections/settings_cards.h"
#include "shell/screens/operation_error_dialog.h"

#include <exception>

namespace nurv {

namespace {

class ChannelLaunchAtStartup final : public LaunchAtStartupControl {
public:
    explicit ChannelLaunchAtStartup(AppWindowChannel* channel) : channel_(channel) {}

    QCoro::Task<bool> getLaunchAtStartup() override {
        requireChannel();
        std::string method = kGetLaunchAtStartupMethod;
        const Json value = co_await callAppWindowMethod(channel_, std::move(method), Json());
        if (!value.is_boolean()) throw FormatError("launch at startup: the host answered no bool");
        co_return value.get<bool>();
    }
    QCoro::Task<void> setLaunchAtStartup(bool enabled) override {
        requireChannel();
        std::string method = kSetLaunchAtStartupMethod;
        Json argument = enabled;
        const Json reply = co_await callAppWindowMethod(channel_, std::move(method), std::move(argument));
        static_cast<void>(reply);
    }

private:
    void requireChannel() const {
        if (channel_ == nullptr) throw StateError("Окно программы не отвечает");
    }

    AppWindowChannel* channel_;
};

std::string failureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return personErrorText(error);
    } catch (...) {
        return "Неизвестная ошибка";
    }
}

void change(const LaunchAtStartupHandle& page, const std::function<void(LaunchAtStartupSwitch&)>& step) {
    if (!page->shown) return;
    step(*page);
    if (page->changed) page->changed();
}

}  // namespace

std::unique_ptr<LaunchAtStartupControl> windowChannelLaunchAtStartup(AppWindowChannel* channel) {
    return std::make_unique<ChannelLaunchAtStartup>(channel);
}

QCoro::Task<void> refreshAutostartState(LaunchAtStartupHandle page) {
    if (page->busy || page->control == nullptr) co_return;
    change(page, [](LaunchAtStartupSwitch& s) { s.busy = true; });
    std::exception_ptr failure;
    try {
        const bool enabled = co_await page->control->getLaunchAtStartup();
        change(page, [enabled](LaunchAtStartupSwitch& s) { s.enabled = enabled; });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && page->shown) {
        std::string message = failureMessage(failure);
        std::string title = "Не удалось прочитать автозапуск";
        co_await showErrorDialog(page->context, std::move(message), std::move(title));
    }
    change(page, [](LaunchAtStartupSwitch& s) { s.busy = false; });
}

QCoro::Task<void> toggleLaunchAtStartup(LaunchAtStartupHandle page, bool value) {
    if (page->busy || page->control == nullptr) co_return;
    const bool previous = page->enabled.value_or(true);
    change(page, [value](LaunchAtStartupSwitch& s) {
        s.busy = true;
        s.enabled = value;
    });
    std::exception_ptr failure;
    try {
        co_await page->control->setLaunchAtStartup(value);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && page->shown && page->clock != nullptr) {
        showSettingsMessage(
            page->context, *page->clock,
            value ? "NURV будет запускаться вместе с Windows в фоне" : "Автозапуск NURV отключён на этом компьютере");
    } else if (failure) {
        change(page, [previous](LaunchAtStartupSwitch& s) { s.enabled = previous; });
        if (page->shown) {
            std::string message = failureMessage(failure);
            std::string title = "Не удалось изменить автозапуск";
            co_await showErrorDialog(page->context, std::move(message), std::move(title));
        }
    }
    change(page, [](LaunchAtStartupSwitch& s) { s.busy = false; });
}

}  // namespace nurv
