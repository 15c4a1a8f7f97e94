#pragma once
// A result that many coroutines can await: the building block of joining an
// operation in flight, per-key serialisation and deadlines. Completing it
// resumes every waiter in the order they began to wait.

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace nurv {

template <typename T>
class Completion {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completion() : state_(std::make_shared<State>()) {}

    bool isDone() const { return state_->done; }
    // True when both name the same shared result.
    bool sameAs(const Completion& other) const { return state_ == other.state_; }

    template <typename U = T>
    requires(!std::is_void_v<U>) void setValue(U value) {
        if (state_->done) return;
        state_->value.emplace(std::move(value));
        finish();
    }

    template <typename U = T>
    requires std::is_void_v<U>
    void setValue() {
        if (state_->done) return;
        state_->value.emplace();
        finish();
    }

    void setError(std::exception_ptr error) {
        if (state_->done) return;
        state_->error = std::move(error);
        finish();
    }

    // Awaiting yields the value (a copy, since there may be many waiters) or
    // rethrows the error.
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return *state->value;
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

    // A task that completes with this completion.
    QCoro::Task<T> wait() const {
        Completion self = *this;
        co_return co_await self;
    }

private:
    void finish() {
        state_->done = true;
        auto waiters = std::move(state_->waiters);
        state_->waiters.clear();
        auto keepAlive = state_;
        for (auto handle : waiters) handle.resume();
    }

    std::shared_ptr<State> state_;
};

// Runs `task` to its end and moves its outcome into `completion`. The
// returned task may be dropped: QCoro tasks run on by themselves.
template <typename T>
QCoro::Task<void> completeFrom(QCoro::Task<T> task, Completion<T> completion) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            completion.setValue();
        } else {
            completion.setValue(co_await std::move(task));
        }
    } catch (...) {
        completion.setError(std::current_exception());
    }
}

}  // namespace nurv
