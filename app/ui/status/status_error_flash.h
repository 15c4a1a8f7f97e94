#pragma once
// The flash of failure reports: a status text that reads as a refusal or an
// error is shown for 4 s over the workspace. `isFailureStatusText` tells
// such a text from an ordinary confirmation.

#include "core/base/clock.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr Duration kStatusFlashDuration = std::chrono::seconds(4);

// True when the text, trimmed and lower-cased, is not empty, starts with no
// excluded prefix and contains a failure word.
bool isFailureStatusText(std::string_view text);

class StatusErrorFlashState {
public:
    // `onChanged` runs when the shown text changes (the view's rebuild).
    explicit StatusErrorFlashState(Clock& clock, std::function<void()> onChanged = {});
    StatusErrorFlashState(const StatusErrorFlashState&) = delete;
    StatusErrorFlashState& operator=(const StatusErrorFlashState&) = delete;

    // The view's update with the shell's status text and change counter.
    void update(const std::string& statusText, long long changeCounter);
    const std::optional<std::string>& shownText() const { return shown_; }

private:
    Clock& clock_;
    std::function<void()> onChanged_;
    std::optional<long long> counter_;
    std::optional<std::string> shown_;
    ScheduledCall hide_;
};

}  // namespace nurv
