#pragma once
// One drain pass over the stored commands of a device: the due commands
// are claimed one at a time in delivery order; a command whose dependency
// was claimed earlier in the same pass without reaching an applied receipt
// waits for a probe in 60 s ("dependency_not_ready"); every other claimed
// command goes to the delivery step, which the caller supplies.

#include "commands/database/client_pilot_database.h"
#include "commands/delivery/command_delivery_records.h"
#include "commands/store/pilot_command_store.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kDependencyNotReadyCode = "dependency_not_ready";

// The session a pass delivers for. The device key is a secret: it goes to
// the delivery step only and is never logged or shown.
struct DeliveryContext {
    std::string deviceId;
    std::string deviceKey;
    std::string organizationId;
    std::string pointId;
    std::string actorUserId;
};

struct DeliveryOutcome {
    // The step recorded an applied or duplicate receipt.
    bool appliedReceipt = false;
};

struct DrainResult {};

// Delivers one claimed command and ends its lease through one transition.
using DeliveryStep = std::function<QCoro::Task<DeliveryOutcome>(CommandDeliveryClaim, DeliveryContext)>;

// `skip` returns at once. A "command_lease_mismatch" of the hold-back or of
// the step ends that command only; a step refused by the transport's
// offline window (ApiOfflineError) gives its claim back without an attempt
// and ends the pass quietly; every other failure ends the pass.
QCoro::Task<DrainResult> drainPersistedCommands(ClientPilotDatabase* database, DeliveryStep deliver,
                                                PilotDrainMode mode, DeliveryContext context);

}  // namespace nurv
