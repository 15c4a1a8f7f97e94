/*
 * Compares a stored snapshot with the runtime binding and throws on a mismatch, returning nothing
 * on success. Both checks share one comparison of identity fields and epoch; the context check
 * adds the shift rule and a time limit.
 */
#include "rentals/operations/authority/rental_snapshot_scope.h"

#include "core/errors/errors_pilot.h"

namespace nurv {

namespace {

// Works for both snapshot types through their equally named fields. The epoch must be equal: with
// the binding at 5, snapshots at 4 and 6 both fail.
template <typename Snapshot>
bool snapshotHasBindingScope(const Snapshot& snapshot, const ClientPilotBootstrap& scope) {
    return snapshot.organization_id == scope.organizationId && snapshot.point_id == scope.pointId &&
           snapshot.user_id == scope.userId && snapshot.device_id == scope.deviceId &&
           snapshot.user_authorization_epoch == scope.userAuthorizationEpoch;
}

}  // namespace

void checkInventorySnapshotScope(const RentalInventorySnapshot& snapshot, const ClientPilotRuntimeBinding& binding) {
    if (!snapshotHasBindingScope(snapshot, binding.fields().finalBootstrap)) {
        throw NurvV3SnapshotCacheException("inventory_snapshot_scope_mismatch");
    }
}

void checkRentalContextSnapshotScope(const RentalContextSnapshot& snapshot, const ClientPilotRuntimeBinding& binding) {
    const ClientPilotBootstrap& scope = binding.fields().finalBootstrap;
    // The shift test goes both ways: a "super_admin" snapshot that requires a shift fails too. An
    // observation exactly at the high water time passes.
    const bool matches = snapshotHasBindingScope(snapshot, scope) &&
                         snapshot.shift_required == (scope.role != "super_admin") &&
                         !(snapshot.observed_at > binding.fields().trustedServerTimeHighWater);
    if (!matches) throw NurvV3SnapshotCacheException("rental_context_snapshot_scope_mismatch");
}

}  // namespace nurv
