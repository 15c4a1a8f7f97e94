#pragma once
// The runtime's drain of the commands already stored: one drain pass of
// the stored-command claims over the runtime's database, each claimed
// command handed to the delivery step, for the runtime's own scope only.

#include "commands/drain/bootstrap_drain.h"
#include "commands/runtime/pilot_runtime_context.h"

#include <memory>
#include <utility>

namespace nurv {

class RuntimeCommandDrain final : public PilotCommandDrain {
public:
    RuntimeCommandDrain(std::shared_ptr<ClientPilotDatabase> database, PilotRecoveryContext context,
                        DeliveryStep deliver)
        : database_(std::move(database)), context_(std::move(context)), deliver_(std::move(deliver)) {}

    // "bootstrap_scope_mismatch" for another scope, before anything is read.
    QCoro::Task<void> drainPersistedCommands(DeliveryDrainMode mode, PilotBootstrapScope scope) override;

private:
    std::shared_ptr<ClientPilotDatabase> database_;
    PilotRecoveryContext context_;
    DeliveryStep deliver_;
};

}  // namespace nurv
