#include "core/photos/photo_job_slots.h"

namespace nurv {

QCoro::Task<void> PhotoJobSlots::acquire() {
    if (state_->running < kPhotoJobSlotCount && state_->waiting.empty()) {
        ++state_->running;
        co_return;
    }
    Completion<void> turn;
    state_->waiting.push_back(turn);
    co_await turn;  // the slot was handed over by the release
}

void PhotoJobSlots::release() {
    if (state_->waiting.empty()) {
        --state_->running;
        return;
    }
    // Hand the slot straight to the first waiter, so the count never drops
    // and a newcomer cannot overtake the queue.
    Completion<void> next = state_->waiting.front();
    state_->waiting.pop_front();
    next.setValue();
}

}  // namespace nurv
