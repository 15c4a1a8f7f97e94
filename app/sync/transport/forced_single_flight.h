#pragma once
// A single flight whose callers may ask for a forced run: a request joins
// the run in flight unless it is forced and that run is not; such a request
// joins (or creates) one queued forced follow-up that starts when the run in
// flight has ended, whatever its outcome.

#include "core/async/async_completion.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace nurv {

template <typename T>
class ForcedSingleFlight {
    struct Slots {
        std::optional<Completion<T>> running;
        bool runningForced = false;
        std::optional<Completion<T>> followUp;
    };

public:
    ForcedSingleFlight() : slots_(std::make_shared<Slots>()) {}

    bool inFlight() const { return slots_->running.has_value(); }
    bool followUpQueued() const { return slots_->followUp.has_value(); }

    // `start` is called (with no arguments) when a run of this request
    // begins and must return QCoro::Task<T>.
    template <typename StartFn>
    QCoro::Task<T> run(bool forced, StartFn start) {
        std::shared_ptr<Slots> flight = slots_;
        std::optional<Completion<T>> joined;
        if (flight->followUp && forced) {
            joined = flight->followUp;
        } else if (flight->running && (!forced || flight->runningForced)) {
            joined = flight->running;
        } else if (flight->running) {
            Completion<T> followUp;
            flight->followUp = followUp;
            driveFollowUp(*flight->running, followUp, flight, std::function<QCoro::Task<T>()>(start));
            joined = followUp;
        } else if (flight->followUp) {
            joined = flight->followUp;  // queued, about to start
        } else {
            Completion<T> completion;
            flight->running = completion;
            flight->runningForced = forced;
            drive(start(), completion, flight);
            joined = completion;
        }
        Completion<T> awaited = *joined;
        co_return co_await awaited;
    }

private:
    static QCoro::Task<void> driveFollowUp(Completion<T> previous, Completion<T> followUp,
                                           std::shared_ptr<Slots> flight, std::function<QCoro::Task<T>()> start) {
        try {
            co_await previous;
        } catch (...) {
            // The follow-up runs whatever the run before it did.
        }
        flight->running = followUp;
        flight->runningForced = true;
        co_await drive(start(), followUp, flight);
    }

    static QCoro::Task<void> drive(QCoro::Task<T> task, Completion<T> completion, std::shared_ptr<Slots> flight) {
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
        if (flight->running && flight->running->sameAs(completion)) flight->running.reset();
        if (flight->followUp && flight->followUp->sameAs(completion)) flight->followUp.reset();
        if (error) {
            completion.setError(error);
        } else if constexpr (std::is_void_v<T>) {
            completion.setValue();
        } else {
            completion.setValue(std::move(*value));
        }
    }

    std::shared_ptr<Slots> slots_;
};

}  // namespace nurv
