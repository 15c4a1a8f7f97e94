#pragma once
// Driving coroutines from tests: run a task to its end on a nested event loop,
// or turn the loop until a condition holds. No wait here has a real-time
// bound: how fast the machine runs a test never decides whether it passes,
// and a broken test that waits for ever is ended by CTest's time-out.

#include <QCoroTask>
#include <QEventLoop>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

class QWidget;

namespace nurv::testing {

// Processes events until `done()` is true; returns true then. A wait that is
// still on after a minute says so once on stderr, to show where a test hangs.
bool spinUntil(const std::function<bool()>& done);

// Processes events until `done()` is true or `slice` of real time has
// passed; returns whether `done()` became true. For a driver that moves a
// fake clock between brief turns of the loop, never a test's own wait.
bool spinForAtMost(const std::function<bool()>& done, std::chrono::milliseconds slice);

// Waits until the widget's window is exposed (shown on the screen).
bool waitForWindowExposed(QWidget* widget);
// Waits until the widget's window is the active one.
bool waitForWindowActive(QWidget* widget);

// Processes the events that are already queued.
void spinPending();

namespace detail {

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct TaskOutcome {
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

template <typename T>
QCoro::Task<void> driveToOutcome(QCoro::Task<T> task, TaskOutcome<T>* outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop != nullptr) outcome->loop->quit();
}

template <typename T>
QCoro::Task<void> driveToSharedOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    co_await driveToOutcome(std::move(task), outcome.get());
}

}  // namespace detail

// A task started now and left running, for tests that move a fake clock or
// the fake server between its steps. done() tells whether it ended; result()
// returns its value or rethrows its error once it has.
template <typename T>
class StartedTask {
public:
    explicit StartedTask(QCoro::Task<T> task) : outcome_(std::make_shared<detail::TaskOutcome<T>>()) {
        detail::driveToSharedOutcome(std::move(task), outcome_);
    }
    bool done() const { return outcome_->done; }
    T result() const {
        if (!outcome_->done) throw std::logic_error("task has not ended");
        if (outcome_->error) std::rethrow_exception(outcome_->error);
        if constexpr (!std::is_void_v<T>) return *outcome_->value;
    }
    std::exception_ptr error() const { return outcome_->error; }

private:
    std::shared_ptr<detail::TaskOutcome<T>> outcome_;
};

// Runs `task` to its end and returns its value or rethrows its error. Unlike
// QCoro::waitFor, a task that fails (even before its first suspension)
// rethrows here instead of leaving the loop running.
template <typename T>
T runTask(QCoro::Task<T> task) {
    detail::TaskOutcome<T> outcome;
    QEventLoop loop;
    auto driver = detail::driveToOutcome(std::move(task), &outcome);
    if (!outcome.done) {
        outcome.loop = &loop;
        loop.exec();
    }
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

}  // namespace nurv::testing
