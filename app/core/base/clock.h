#pragma once
// The one source of time and timers. Every component that reads the clock or
// waits takes a Clock, so that tests can move time forward without sleeping.

#include "core/base/instant.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nurv {

using TimerId = std::uint64_t;

class Clock {
public:
    virtual ~Clock() = default;

    // The current moment as a UTC instant.
    virtual Instant now() const = 0;
    // A monotonic reading for measuring intervals; never goes back.
    virtual Duration monotonic() const = 0;

    // Runs `callback` once on this thread's event loop after `delay`. A
    // delay of zero or less runs it on the next turn of the loop, never from
    // inside this call.
    virtual TimerId callAfter(Duration delay, std::function<void()> callback) = 0;
    // Cancels a call that has not run yet; unknown ids are ignored.
    virtual void cancel(TimerId id) = 0;

    // The process's real clock, on Qt's timers.
    static Clock& system();
};

// A scheduled call that is cancelled when the handle goes away.
class ScheduledCall {
public:
    ScheduledCall() = default;
    ScheduledCall(Clock& clock, Duration delay, std::function<void()> callback);
    ~ScheduledCall() { cancel(); }
    ScheduledCall(ScheduledCall&& other) noexcept;
    ScheduledCall& operator=(ScheduledCall&& other) noexcept;
    ScheduledCall(const ScheduledCall&) = delete;
    ScheduledCall& operator=(const ScheduledCall&) = delete;

    void cancel();
    bool active() const { return clock_ != nullptr && fired_ && !*fired_; }

private:
    Clock* clock_ = nullptr;
    TimerId id_ = 0;
    std::shared_ptr<bool> fired_;
};

}  // namespace nurv
