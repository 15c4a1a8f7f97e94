#pragma once
// Whether a stored rental snapshot belongs to the caller's runtime binding:
// the binding's scope is its final bootstrap answer (organization, point,
// user, device, role, user authorization epoch) and its trusted reference
// time the trusted server time it has advanced to.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "rentals/operations/authority/nurv_v3_rental_context.h"
#include "rentals/operations/authority/nurv_v3_rental_inventory.h"

namespace nurv {

// NurvV3SnapshotCacheException "inventory_snapshot_scope_mismatch" unless
// organization, point, user, device and epoch are the binding's.
void checkInventorySnapshotScope(const RentalInventorySnapshot& snapshot, const ClientPilotRuntimeBinding& binding);
// NurvV3SnapshotCacheException "rental_context_snapshot_scope_mismatch"
// unless the same holds, a shift is required exactly when the binding's role
// is not "super_admin", and the observation is not after the binding's
// trusted reference time.
void checkRentalContextSnapshotScope(const RentalContextSnapshot& snapshot, const ClientPilotRuntimeBinding& binding);

}  // namespace nurv
