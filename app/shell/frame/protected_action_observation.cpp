/*
 * Classifies protected actions and keeps a bounded history of their observations. Recording judges
 * the proof from the assertions and the receipt, stores the observation and then offers it to the
 * hook if the sampler accepts its context.
 */
#include "shell/frame/protected_action_observation.h"

#include <algorithm>
#include <utility>

namespace nurv {

ProtectedGuardOperationClassV2 protectedActionClass(RentalRepairAction action) {
    if (action == RentalRepairAction::repairView || action == RentalRepairAction::rentalView)
        return ProtectedGuardOperationClassV2::read;
    // Every action other than the two views counts as a mutation, including one added to the enum
    // later.
    return ProtectedGuardOperationClassV2::mutation;
}

std::vector<std::string> requiredInvariants(RentalRepairAction action) {
    if (protectedActionClass(action) == ProtectedGuardOperationClassV2::read) return {"authorization", "pointScope"};
    return {};
}

ProtectedActionObservations::ProtectedActionObservations(const ShadowSampleSettings* settings, Hook hook,
                                                         std::string role)
    : settings_(settings), hook_(std::move(hook)), role_(std::move(role)) {}

void ProtectedActionObservations::record(ProtectedGuardResult guard, ProtectedActionRequest request,
                                         TransactionReceipt receipt) noexcept {
    try {
        ProtectedActionObservation observation{std::move(guard), std::move(request), std::move(receipt), false};
        // Refers to the guard inside the observation, since the parameter has been moved from.
        const auto& assertions = observation.guard.assertions;
        // The test for emptiness matters because all_of is true for an empty list: a mutation,
        // which requires no invariants, would otherwise count as proven.
        observation.proofHolds =
            !assertions.empty() &&
            std::all_of(assertions.begin(), assertions.end(), [](const auto& a) { return a.passed; }) &&
            observation.receipt.state == "completed";
        // Dropping the oldest first keeps the limit: with 128 kept, the next record removes the
        // first and the count stays 128.
        if (kept_.size() == kProtectedObservationLimit) kept_.pop_front();
        kept_.push_back(observation);
        const ShadowActionContext context{observation.request.actionCode, role_, observation.request.status,
                                          observation.request.pointId};
        // The observation is stored before the hook runs, so it remains even when the hook throws.
        if (hook_ && settings_ && isShadowActionSampled(*settings_, context)) hook_(observation);
    } catch (...) {
        // An observation never disturbs the action it watches.
    }
}

}  // namespace nurv
