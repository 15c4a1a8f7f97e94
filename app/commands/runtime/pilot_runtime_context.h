#pragma once
// What a pilot runtime is built for: the signed-in organization, device,
// device key, point and actor user whose stored commands it drains and
// whose change feed it pulls, and the delivery pieces it composes (the
// recovery scan of each close mode and the delivery step of one claimed
// command). The device key is a secret: it goes only into request headers
// and the delivery step, never into a text or a log line.

#include "commands/claims/delivery_drain.h"
#include "commands/drain/bootstrap_drain.h"
#include "commands/transport/v3_command_transport.h"

#include <functional>
#include <memory>
#include <string>

namespace nurv {

class ClientPilotDatabase;

// The recovery scan of one close mode over the runtime's database.
using RentalCloseRecoveryFactory =
    std::function<std::shared_ptr<RentalCloseRecoveryAuthorizer>(ClientPilotDatabase*, V3RentalCloseMode)>;

// The delivery step of one claimed command over the runtime's transport.
using PilotDeliveryStepFactory = std::function<DeliveryStep(std::shared_ptr<V3CommandTransport>)>;

// The system's own pieces: the recovery scan of the stored closes
// (`RentalCloseRecoveryProbe`) and the delivery step of one claimed
// command (`claimedCommandDeliveryStep`).
RentalCloseRecoveryFactory storedCloseRecoveryScan();
PilotDeliveryStepFactory claimedCommandDelivery();

struct PilotRecoveryContext {
    std::string organizationId;
    std::string deviceId;
    std::string deviceKey;
    std::string pointId;
    std::string actorUserId;
    // Asked once per close mode whose recovery switch is on.
    RentalCloseRecoveryFactory closeRecovery = storedCloseRecoveryScan();
    PilotDeliveryStepFactory deliveryStep = claimedCommandDelivery();
};

// The bootstrap scope of the context (scope value 0).
PilotBootstrapScope bootstrapScopeOf(const PilotRecoveryContext& context);

// The drain's context for a bootstrap scope: "bootstrap_scope_mismatch"
// unless the scope names the context's organization, device, point and
// actor user, so that the device key never travels for another scope.
DeliveryContext deliveryContextFor(const PilotRecoveryContext& context, const PilotBootstrapScope& scope);

}  // namespace nurv
