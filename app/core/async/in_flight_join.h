#pragma once
// Joins callers to an operation that is already running: the first caller
// starts it, everyone who asks while it runs awaits the same outcome, and the
// next call after it ended starts a new run.

#include "core/async/async_completion.h"

#include <memory>
#include <optional>

namespace nurv {

template <typename T>
class InFlightJoin {
    struct Slot {
        std::optional<Completion<T>> current;
    };

public:
    InFlightJoin() : slot_(std::make_shared<Slot>()) {}

    bool inFlight() const { return slot_->current.has_value(); }

    // `start` is called (with no arguments) only when nothing is in flight
    // and must return QCoro::Task<T>.
    template <typename StartFn>
    QCoro::Task<T> run(StartFn start) {
        std::optional<Completion<T>> joined = slot_->current;
        if (!joined) {
            Completion<T> completion;
            slot_->current = completion;
            joined = completion;
            try {
                drive(start(), completion, slot_);
            } catch (...) {
                slot_->current.reset();
                completion.setError(std::current_exception());
            }
        }
        Completion<T> awaited = *joined;
        co_return co_await awaited;
    }

private:
    // The slot is cleared before the waiters resume, so that a waiter that
    // calls run() again starts a fresh operation.
    static QCoro::Task<void> drive(QCoro::Task<T> task, Completion<T> completion, std::shared_ptr<Slot> slot) {
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace();
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (slot->current && slot->current->sameAs(completion)) slot->current.reset();
        if (error) {
            completion.setError(error);
        } else if constexpr (std::is_void_v<T>) {
            completion.setValue();
        } else {
            completion.setValue(std::move(*value));
        }
    }

    std::shared_ptr<Slot> slot_;
};

}  // namespace nurv
