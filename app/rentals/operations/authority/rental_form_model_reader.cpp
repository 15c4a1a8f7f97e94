/*
 * Serializes the form's model reads and discards results the reader may no longer deliver. A call
 * notes the read generation and queues behind earlier calls; when its turn comes it checks owner,
 * flags and generation, awaits the read hook, then checks owner and flags again. The shared state
 * is held by the reader and by its queued reads.
 */
#include "rentals/operations/authority/rental_form_model_reader.h"

#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {

struct RentalFormModelReader::State {
    RentalFormModelReaderHooks hooks;
    std::int64_t expectedOwnerGeneration = 0;
    std::int64_t readGeneration = 0;
    bool closed = false;
    bool disposed = false;
};

namespace {

constexpr const char* kRentalFormReadChainKey = "rental_form_models";

bool rentalFormOwnerCurrent(const RentalFormModelReaderHooks& hooks, std::int64_t expected) {
    // A missing getter counts as a mismatch, so without this hook no read can succeed.
    if (!hooks.ownerGeneration) return false;
    try {
        return hooks.ownerGeneration() == expected;
    } catch (...) {
        return false;
    }
}

// A template because State is a private nested type that a free function cannot name.
template <typename State>
void requireRentalFormReaderValid(State& state) {
    if (rentalFormOwnerCurrent(state.hooks, state.expectedOwnerGeneration) && !state.closed && !state.disposed) return;
    // Runs before the throw, so the context is already invalid when the caller sees the failure.
    if (state.hooks.raiseRentalContextInvalidation) state.hooks.raiseRentalContextInvalidation();
    throw NurvV3RentalWorkspaceException("workspace_invalidated");
}

template <typename State>
QCoro::Task<RentalFormModels> queuedRentalFormRead(std::shared_ptr<State> state, std::int64_t generation) {
    requireRentalFormReaderValid(*state);
    // A read queued at generation 0 and reached after one reset finds 1 and fails here, without
    // raising the context invalidation.
    if (state->readGeneration != generation) throw NurvV3RentalWorkspaceException("workspace_invalidated");
    RentalFormModels models = co_await state->hooks.read();
    // The owner or the flags can change while the read is suspended, so its models are dropped if
    // they did.
    requireRentalFormReaderValid(*state);
    co_return models;
}

}  // namespace

RentalFormModelReader::RentalFormModelReader(RentalFormModelReaderHooks hooks, std::int64_t expectedOwnerGeneration)
    : state_(std::make_shared<State>()) {
    state_->hooks = std::move(hooks);
    state_->expectedOwnerGeneration = expectedOwnerGeneration;
}

QCoro::Task<RentalFormModels> RentalFormModelReader::readRentalFormModels() {
    std::shared_ptr<State> state = state_;
    // Taken at call time, not when the read's turn comes; otherwise a reset in between would go
    // unnoticed.
    const std::int64_t generation = state->readGeneration;
    auto read = [state, generation] { return queuedRentalFormRead(state, generation); };
    return chain_.run<RentalFormModels>(kRentalFormReadChainKey, std::move(read));
}

void RentalFormModelReader::reset() { ++state_->readGeneration; }

// Nothing sets this flag back, so a closed reader stays unusable.
void RentalFormModelReader::close() { state_->closed = true; }

void RentalFormModelReader::dispose() { state_->disposed = true; }

std::int64_t RentalFormModelReader::readGeneration() const { return state_->readGeneration; }

}  // namespace nurv
