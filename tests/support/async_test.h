#pragma once
// Driving coroutines from tests: run a task to its end on a nested event loop,
// or turn the loop until a condition holds. The real-time bound only stops a
// broken test from hanging; no test relies on it passing.

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace nurv::testing {

// Processes events until `done()` is true or `limit` of real time has passed;
// returns whether `done()` became true.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Processes the events that are already queued.
void spinPending();

namespace detail {

template <typename T>
struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

// Never throws: QCoro's waitFor would wait forever for a task that failed.
template <typename T>
QCoro::Task<void> captureOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
}

}  // namespace detail

// Runs `task` to its end and returns its value or rethrows its error.
template <typename T>
T runTask(QCoro::Task<T> task) {
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    QCoro::waitFor(detail::captureOutcome(std::move(task), outcome));
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

}  // namespace nurv::testing
