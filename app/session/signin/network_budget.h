#pragma once
// The time budget of a sync run's server calls: a deadline, the time-out of
// one request and the attempts, and the deadline operation that runs a call
// with the time the budget still allows.

#include "core/async/async_time.h"
#include "core/base/clock.h"
#include "core/base/errors.h"

#include <QCoroTask>

#include <algorithm>
#include <functional>
#include <optional>

namespace nurv {

inline constexpr const char* kNetworkDeadlineReachedText = "Network operation deadline reached";

struct NetworkBudget {
    // Nothing: the budget has no deadline and only the request time-out
    // limits each request.
    std::optional<Instant> deadline;
    Duration requestTimeout = std::chrono::seconds(25);
    int attempts = 3;

    // A budget without a deadline.
    static NetworkBudget withoutDeadline(Duration requestTimeout = std::chrono::seconds(25), int attempts = 3) {
        return NetworkBudget{std::nullopt, requestTimeout, attempts};
    }

    bool hasDeadline() const { return deadline.has_value(); }
    // True once a deadline has come; never without one.
    bool deadlinePassed(const Clock& clock) const { return deadline && *deadline <= clock.now(); }

    // Time left until the deadline (zero or negative once it has passed);
    // the longest duration without a deadline.
    Duration timeLeft(const Clock& clock) const { return deadline ? *deadline - clock.now() : Duration::max(); }

    // The request time-out (at least 1 ms), cut to the time left when that
    // is shorter; nothing once the deadline has passed.
    std::optional<Duration> timeForNextRequest(const Clock& clock) const {
        const Duration perRequest = std::max<Duration>(requestTimeout, std::chrono::milliseconds(1));
        if (!deadline) return perRequest;
        const Duration left = timeLeft(clock);
        if (left <= Duration::zero()) return std::nullopt;
        return std::min(perRequest, left);
    }
};

// Runs `operation` with the budget's time for the next request as its
// time-out and gives up when no result came within it; fails at once, without
// running it, when the deadline has passed.
template <typename T>
QCoro::Task<T> networkOperationWithDeadline(std::function<QCoro::Task<T>(Duration)> operation, NetworkBudget budget,
                                            Clock* clock) {
    const std::optional<Duration> timeout = budget.timeForNextRequest(*clock);
    if (!timeout) throw DeadlineExceededError(kNetworkDeadlineReachedText);
    QCoro::Task<T> running = operation(*timeout);
    co_return co_await withDeadline<T>(clock, *timeout, std::move(running), kNetworkDeadlineReachedText);
}

}  // namespace nurv
