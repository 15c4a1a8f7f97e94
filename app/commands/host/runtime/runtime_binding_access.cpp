/*
 * Judges a binding by its own fields alone: the time compared is the trusted high water it
 * carries, not a clock read here. runtimeBindingAllowsCashAdjudication tests the seal and roles
 * first, then builds on runtimeBindingIntakeState.
 */
#include "commands/host/runtime/runtime_binding_access.h"

#include <algorithm>

namespace nurv {

OfflineGrantIntakeState runtimeBindingIntakeState(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    if (fields.sealState != "active") return OfflineGrantIntakeState::blocked;
    const Instant& trusted = fields.trustedServerTimeHighWater;
    // Each bound is exclusive: with a deadline of 12:00 and acceptUntil 13:00, 12:00 is already
    // drainOnly and 13:00 is blocked.
    if (trusted < fields.offlineIntakeDeadline) return OfflineGrantIntakeState::valid;
    if (trusted < fields.grant.acceptUntil) return OfflineGrantIntakeState::drainOnly;
    return OfflineGrantIntakeState::blocked;
}

bool runtimeBindingAllowsCashAdjudication(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    if (fields.sealState != "active" || fields.grant.role != "super_admin" ||
        fields.finalBootstrap.role != "super_admin") {
        return false;
    }
    switch (runtimeBindingIntakeState(binding)) {
        case OfflineGrantIntakeState::valid:
            return true;
        case OfflineGrantIntakeState::drainOnly: {
            const std::vector<std::string>& kinds = fields.grant.allowedCommandKinds;
            return std::find(kinds.begin(), kinds.end(), "rental.cash_payout_adjudicate.v3") != kinds.end();
        }
        case OfflineGrantIntakeState::blocked:
            return false;
    }
    // Reached only by a value outside the listed states, which is refused.
    return false;
}

}  // namespace nurv
