/*
 * Keeps pending calls ordered by due time, then id, and moves wall and monotonic time together
 * from one due call to the next.
 */
#include "support/fake_clock.h"

namespace nurv::testing {

FakeClock::FakeClock(Instant start) : now_(start) {}

TimerId FakeClock::callAfter(Duration delay, std::function<void()> callback) {
    const TimerId id = nextId_++;
    calls_.emplace(Key{monotonic_ + std::max(delay, Duration::zero()), id}, std::move(callback));
    return id;
}

void FakeClock::cancel(TimerId id) {
    // The map is ordered by due time first, so an id has to be searched for; an unknown one
    // changes nothing.
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
        if (it->first.id == id) {
            calls_.erase(it);
            return;
        }
    }
}

std::optional<Duration> FakeClock::untilNextDue() const {
    if (calls_.empty()) return std::nullopt;
    return std::max(calls_.begin()->first.due - monotonic_, Duration::zero());
}

void FakeClock::advance(Duration by) {
    const Duration target = monotonic_ + by;
    while (!calls_.empty() && calls_.begin()->first.due <= target) {
        // Taken out before it runs, so the callback can schedule or cancel calls freely.
        auto node = calls_.extract(calls_.begin());
        now_ = now_ + (node.key().due - monotonic_);
        monotonic_ = node.key().due;
        node.mapped()();
    }
    now_ = now_ + (target - monotonic_);
    monotonic_ = target;
}

}  // namespace nurv::testing
