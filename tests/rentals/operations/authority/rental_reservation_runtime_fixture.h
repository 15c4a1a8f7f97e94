#pragma once
// The pipeline runtime of the reserved-bike reads: its state names the
// binding's grant scope and its binding loader answers in turn.

#include "rental_cache_files_fixture.h"
#include "rentals/operations/authority/nurv_v3_rental_reservations.h"

namespace nurv::testing {

inline RentalReservationRuntime reservationRuntime(SteppedProvider* answers, const ClientPilotRuntimeBinding& binding,
                                                   ClientPilotDatabase* database = nullptr) {
    RentalReservationRuntime runtime;
    RuntimeReadHostState state;
    state.lifecycleGeneration = 3;
    state.contextEpoch = 2;
    state.status.organizationId = binding.fields().grant.organizationId;
    state.status.deviceId = binding.fields().grant.deviceId;
    runtime.host = [state] { return state; };
    runtime.load = steppedProvider(answers);
    runtime.database = database;
    return runtime;
}

}  // namespace nurv::testing
