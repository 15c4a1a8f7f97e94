#pragma once
// The job slots of the photo store: at most two photo jobs run at once; the
// rest wait first in, first out until a slot frees.

#include "core/async/async_completion.h"

#include <QCoroTask>

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace nurv {

inline constexpr std::size_t kPhotoJobSlotCount = 2;

template <typename Task>
struct TaskResult;
template <typename T>
struct TaskResult<QCoro::Task<T>> {
    using type = T;
};

class PhotoJobSlots {
public:
    // Runs `action()` (a callable giving a QCoro::Task) in a slot and gives
    // its result; the slot is freed however the action ends. The run holds
    // the slots' shared state, so it may outlive the slots' owner.
    template <typename Action>
    auto runInPhotoJobSlots(Action action) -> decltype(action()) {
        using Result = typename TaskResult<decltype(action())>::type;
        const std::shared_ptr<State> state = state_;
        co_await acquire(state);
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Result>) {
            try {
                co_await action();
            } catch (...) {
                failure = std::current_exception();
            }
            release(*state);
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<Result> result;
            try {
                result.emplace(co_await action());
            } catch (...) {
                failure = std::current_exception();
            }
            release(*state);
            if (failure) std::rethrow_exception(failure);
            co_return std::move(*result);
        }
    }

    std::size_t runningCount() const { return state_->running; }
    std::size_t waitingCount() const { return state_->waiting.size(); }

private:
    struct State {
        std::size_t running = 0;
        std::deque<Completion<void>> waiting;
    };
    static QCoro::Task<void> acquire(std::shared_ptr<State> state);
    static void release(State& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace nurv
