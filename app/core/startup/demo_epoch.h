#pragma once
// The demo server starts over every night with a new demo epoch. These are
// the epoch the running application works on, the notice that the server has
// moved on since, and the watch of server response headers that raises it.

#include "core/base/value_notifier.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kDemoEpochHeader = "x-nurv-demo-epoch";

// Eight decimal digits, "-", eight lower-case hexadecimal digits; nothing
// else (no upper case, no prefix or suffix) is an epoch.
bool isDemoEpoch(std::string_view text);

// The epoch state of one process.
class DemoEpochState {
public:
    DemoEpochState() = default;
    DemoEpochState(const DemoEpochState&) = delete;
    DemoEpochState& operator=(const DemoEpochState&) = delete;

    // The epoch the running application works on; decided once at start-up
    // (or by the first epoch header when the server could not be asked).
    const std::optional<std::string>& currentDemoEpoch() const { return current_; }
    void setCurrentDemoEpoch(std::optional<std::string> epoch) { current_ = std::move(epoch); }

    // Turns true when a response names an epoch other than the current one,
    // and stays true until the process ends (raise it through
    // raiseDemoEpochChanged, never set it back).
    ValueNotifier<bool>& demoEpochChanged() { return changed_; }
    void raiseDemoEpochChanged() { changed_.set(true); }

    // The state of this process.
    static DemoEpochState& process();

private:
    std::optional<std::string> current_;
    ValueNotifier<bool> changed_{false};
};

// Header names in any letter case, as the response carries them.
using ResponseHeaders = std::map<std::string, std::string>;

// Called after every response head of the application's HTTP client: the
// first valid epoch header of a run becomes the current epoch; a later,
// different one raises demoEpochChanged and leaves the current epoch alone.
void watchDemoEpochHeader(const ResponseHeaders& headers, DemoEpochState& state = DemoEpochState::process());

}  // namespace nurv
