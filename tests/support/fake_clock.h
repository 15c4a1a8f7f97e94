#pragma once

#include "core/base/clock.h"

#include <map>
#include <optional>
#include <utility>

namespace nurv::testing {

// A clock that moves only when the test says so. advance() runs every call
// that falls due, in time order (ties in scheduling order), including calls
// scheduled by the calls it runs.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Instant start = Instant::fromMillisSinceEpoch(1767225600000));  // 2026-01-01T00:00Z

    Instant now() const override { return now_; }
    Duration monotonic() const override { return monotonic_; }
    TimerId callAfter(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

    void advance(Duration by);
    // Runs the calls due now (delay zero) without moving time.
    void runDue() { advance(Duration::zero()); }
    void setNow(Instant now) { now_ = now; }
    std::size_t pendingCalls() const { return calls_.size(); }
    // How long until the earliest pending call falls due (zero when one is
    // due now); none when no call is pending.
    std::optional<Duration> untilNextDue() const;

private:
    struct Key {
        Duration due;
        TimerId id;
        bool operator<(const Key& other) const { return std::pair(due, id) < std::pair(other.due, other.id); }
    };
    Instant now_;
    Duration monotonic_{0};
    TimerId nextId_ = 1;
    std::map<Key, std::function<void()>> calls_;
};

}  // namespace nurv::testing
