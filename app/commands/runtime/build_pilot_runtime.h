#pragma once
// The runtime factory of the pilot host: a coordinator that only drains and
// recovers commands already stored. Every intake switch is off; recovery of
// each close mode and of cash adjudication is the caller's; the transport's
// three protocol switches are on exactly when a recovery switch is.

#include "commands/runtime/client_pilot_coordinator.h"
#include "commands/runtime/pilot_runtime_context.h"

#include <memory>
#include <optional>

namespace nurv {

class ApiClient;
class ClientPilotDatabase;
class V3HttpTransport;

// A holder of one coordinator.
struct ClientPilotRuntime {
    std::shared_ptr<ClientPilotCoordinator> coordinator;
};

// Intake of new cash adjudication commands; this client's configuration
// never allows it.
bool cashAdjudicationIntakeEnabled(const ApiClient& api);

// The factory's named arguments; every one is required.
struct PilotRuntimeArguments {
    ApiClient* api = nullptr;
    std::shared_ptr<V3HttpTransport> http;
    std::shared_ptr<ClientPilotDatabase> database;
    PilotSessionSource sessionSource;
    std::optional<PilotRecoveryContext> recoveryContext;
    std::optional<bool> recoverPartialPreserveCloses;
    std::optional<bool> recoverFinalPreserveNoDepositCloses;
    std::optional<bool> recoverFinalPreserveCashDepositReturnCloses;
    std::optional<bool> recoverCashAdjudications;
    // Default: the system clock.
    Clock* clock = nullptr;
};

// ArgumentError "buildPilotRuntime requires <argument>." for a missing
// argument.
ClientPilotRuntime buildPilotRuntime(PilotRuntimeArguments arguments);

}  // namespace nurv
