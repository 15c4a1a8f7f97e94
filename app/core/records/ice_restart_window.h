#pragma once
// The device side of an established remote support session marks an ICE
// restart as in progress when a new offer arrives; the mark clears itself
// 120 s after the latest offer.

#include "core/base/clock.h"

#include <chrono>

namespace nurv {

class IceRestartWindow {
public:
    static constexpr Duration kLength = std::chrono::seconds(120);

    explicit IceRestartWindow(Clock& clock) : clock_(clock) {}

    // A new offer: (re)starts the window, cancelling an earlier one.
    void begin();
    // Clears the mark and cancels its timer.
    void clear();
    bool inProgress() const { return inProgress_; }

private:
    Clock& clock_;
    bool inProgress_ = false;
    ScheduledCall timer_;
};

}  // namespace nurv
