#include "core/photos/photo_job_slots.h"

namespace nurv {

QCoro::Task<void> PhotoJobSlots::acquire(std::shared_ptr<State> state) {
    if (state->running < kPhotoJobSlotCount && state->waiting.empty()) {
        ++state->running;
        co_return;
    }
    Completion<void> turn;
    state->waiting.push_back(turn);
    co_await turn;  // the slot was handed over by the release
}

void PhotoJobSlots::release(State& state) {
    if (state.waiting.empty()) {
        --state.running;
        return;
    }
    // Hand the slot straight to the first waiter, so the count never drops
    // and a newcomer cannot overtake the queue.
    Completion<void> next = state.waiting.front();
    state.waiting.pop_front();
    next.setValue();
}

}  // namespace nurv
