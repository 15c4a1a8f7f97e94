#pragma once
// Driving coroutines from tests: run a task to its end on a nested event loop,
// or turn the loop until a condition holds. The real-time bound only stops a
// broken test from hanging; no test relies on it passing.

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace nurv::testing {

// Processes events until `done()` is true or `limit` of real time has passed;
// returns whether `done()` became true.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Processes the events that are already queued.
void spinPending();

// Runs `task` to its end and returns its value or rethrows its error.
template <typename T>
T runTask(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

}  // namespace nurv::testing
