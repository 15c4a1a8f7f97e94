#include "commands/runtime/pilot_runtime_context.h"

#include "core/errors/errors_pilot.h"

namespace nurv {

PilotBootstrapScope bootstrapScopeOf(const PilotRecoveryContext& context) {
    PilotBootstrapScope scope;
    scope.organizationId = context.organizationId;
    scope.deviceId = context.deviceId;
    scope.pointId = context.pointId;
    scope.actorUserId = context.actorUserId;
    return scope;
}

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
