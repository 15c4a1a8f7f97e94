/*
 * Turns the bootstrap scope into a delivery context, refusing a foreign one, and then runs the
 * stored-command drain with the kept delivery step.
 */
#include "commands/runtime/runtime_command_drain.h"

#include "commands/database/client_pilot_database.h"

#include <utility>

namespace nurv {

QCoro::Task<void> RuntimeCommandDrain::drainPersistedCommands(DeliveryDrainMode mode, PilotBootstrapScope scope) {
    DeliveryContext delivery = deliveryContextFor(context_, scope);
    co_await nurv::drainPersistedCommands(database_.get(), deliver_, mode, std::move(delivery));
}

}  // namespace nurv
