#pragma once
// One timer slot: holds at most one timer, one-shot or
// periodic, on the injected clock. Starting it again cancels the timer it
// held; destroying it cancels too, so no timer outlives its owner.

#include "core/base/clock.h"

#include <functional>
#include <memory>

namespace nurv {

class TimerSlot {
public:
    TimerSlot() = default;
    TimerSlot(const TimerSlot&) = delete;
    TimerSlot& operator=(const TimerSlot&) = delete;
    ~TimerSlot() { cancel(); }

    void startOneShot(Clock& clock, Duration delay, std::function<void()> callback);
    // Ticks every `period`, the first time one period from now.
    void startPeriodic(Clock& clock, Duration period, std::function<void()> callback);
    void cancel();
    bool active() const { return call_.active(); }

private:
    void arm();

    Clock* clock_ = nullptr;
    Duration period_{};
    bool periodic_ = false;
    std::shared_ptr<std::function<void()>> callback_;
    ScheduledCall call_;
};

}  // namespace nurv
