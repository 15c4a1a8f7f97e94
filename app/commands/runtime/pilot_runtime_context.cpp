/*
 * Supplies the default pieces of a runtime context and converts between that context and the scope
 * a bootstrap reports. A scope is built without the device key; on its way back it is compared
 * with the context, and only then does a delivery context with the key come into being. The
 * factories build nothing until they are called.
 */
#include "commands/runtime/pilot_runtime_context.h"

#include "commands/dispatch/claimed_command_delivery.h"
#include "commands/recovery/rental_close_recovery.h"
#include "core/errors/errors_pilot.h"

namespace nurv {

RentalCloseRecoveryFactory storedCloseRecoveryScan() {
    return [](ClientPilotDatabase* database, V3RentalCloseMode mode) -> std::shared_ptr<RentalCloseRecoveryAuthorizer> {
        return std::make_shared<RentalCloseRecoveryProbe>(database, mode);
    };
}

// The step keeps the transport's address; the coordinator that asks for it
// owns the transport for as long as it drains.
PilotDeliveryStepFactory claimedCommandDelivery() {
    // The shared pointer parameter ends with this call, so the returned step does not prolong the
    // transport's life.
    return [](std::shared_ptr<V3CommandTransport> transport) { return claimedCommandDeliveryStep(transport.get()); };
}

PilotBootstrapScope bootstrapScopeOf(const PilotRecoveryContext& context) {
    PilotBootstrapScope scope;
    scope.organizationId = context.organizationId;
    scope.deviceId = context.deviceId;
    scope.pointId = context.pointId;
    scope.actorUserId = context.actorUserId;
    return scope;
}

// All four ids must be equal, so one differing point is enough to refuse. The key can only come
// from the context, since a scope has none.
DeliveryContext deliveryContextFor(const PilotRecoveryContext& context, const PilotBootstrapScope& scope) {
    if (scope.organizationId != context.organizationId || scope.deviceId != context.deviceId ||
        scope.pointId != context.pointId || scope.actorUserId != context.actorUserId) {
        throw NurvV3ClientPilotCoordinatorException("bootstrap_scope_mismatch",
                                                    "Bootstrap scope does not match the runtime context.");
    }
    DeliveryContext delivery;
    delivery.deviceId = context.deviceId;
    delivery.deviceKey = context.deviceKey;
    delivery.organizationId = context.organizationId;
    delivery.pointId = context.pointId;
    delivery.actorUserId = context.actorUserId;
    return delivery;
}

}  // namespace nurv
