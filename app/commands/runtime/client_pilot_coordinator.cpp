#include "commands/runtime/client_pilot_coordinator.h"

#include "commands/database/client_pilot_database.h"
#include "commands/runtime/runtime_change_delivery.h"
#include "commands/runtime/runtime_command_drain.h"
#include "commands/transport/v3_http_transport.h"
#include "core/base/errors.h"

#include <string>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kCoordinatorWorkChainKey = "pilot-session";

QCoro::Task<void> coordinatorSessionTask(std::shared_ptr<ClientPilotCoordinator> self,
                                         std::shared_ptr<PilotDrainCoordinator> drain, PilotRuntimeBootstrap bootstrap,
                                         std::optional<std::int64_t> loginGeneration) {
    PilotBootstrapResult result = co_await bootstrap(self);
    co_await runBootstrapDrain(std::move(drain), std::move(result), loginGeneration);
}

std::shared_ptr<RentalCloseRecoveryAuthorizer> coordinatorRecoveryOf(const PilotRecoveryContext& context,
                                                                     ClientPilotDatabase* database,
                                                                     const ClientPilotFamilySwitches& family,
                                                                     V3RentalCloseMode mode) {
    if (!family.recovery || !context.closeRecovery) return nullptr;
    return context.closeRecovery(database, mode);
}

}  // namespace

bool ClientPilotSwitches::anyRecovery() const {
    return closePartialPreserve.recovery || closeFinalPreserveNoDeposit.recovery ||
           closeFinalPreserveCashDepositReturn.recovery || cashAdjudication.recovery || rentalCreate.recovery;
}

V3CommandTransportSwitches v3TransportSwitchesOf(const ClientPilotCoordinatorOptions& options) {
    const ClientPilotSwitches& s = options.switches;
    V3CommandTransportSwitches switches;
    switches.pullWire2 = options.pullWire2;
    switches.receiptProbe = options.receiptProbe;
    switches.atomicSubmit = options.atomicSubmit;
    switches.rentalCreateIntake = s.rentalCreate.intake;
    switches.partialPreserve = {s.closePartialPreserve.intake, s.closePartialPreserve.recovery};
    switches.finalPreserveNoDeposit = {s.closeFinalPreserveNoDeposit.intake, s.closeFinalPreserveNoDeposit.recovery};
    switches.finalPreserveCashDepositReturn = {s.closeFinalPreserveCashDepositReturn.intake,
                                               s.closeFinalPreserveCashDepositReturn.recovery};
    switches.cashAdjudicationIntake = s.cashAdjudication.intake;
    switches.cashAdjudicationRecovery = s.cashAdjudication.recovery;
    return switches;
}

std::shared_ptr<ClientPilotCoordinator> ClientPilotCoordinator::create(ApiClient& api,
                                                                       ClientPilotCoordinatorOptions options,
                                                                       std::shared_ptr<ClientPilotDatabase> database,
                                                                       PilotSessionSource sessionSource,
                                                                       PilotRecoveryContext context, Clock& clock) {
    if (!database || !options.http || !sessionSource || !context.deliveryStep) {
        throw ArgumentError(
            "The pilot coordinator requires its database, HTTP transport, session source and "
            "delivery step.");
    }
    return std::shared_ptr<ClientPilotCoordinator>(new ClientPilotCoordinator(
        api, std::move(options), std::move(database), std::move(sessionSource), std::move(context), clock));
}

ClientPilotCoordinator::ClientPilotCoordinator(ApiClient& api, ClientPilotCoordinatorOptions options,
                                               std::shared_ptr<ClientPilotDatabase> database,
                                               PilotSessionSource sessionSource, PilotRecoveryContext context,
                                               Clock& clock)
    : api_(&api),
      options_(std::move(options)),
      featureSwitches_(options_.switches),
      database_(std::move(database)),
      sessionSource_(std::move(sessionSource)),
      context_(std::move(context)),
      clock_(&clock) {
    const ClientPilotSwitches& s = options_.switches;
    V3CommandTransportParts parts;
    parts.database = database_.get();
    parts.http = options_.http.get();
    parts.sessionSource = sessionSource_;
    parts.clock = clock_;
    parts.switches = v3TransportSwitchesOf(options_);
    parts.partialPreserveRecovery =
        coordinatorRecoveryOf(context_, database_.get(), s.closePartialPreserve, V3RentalCloseMode::partialPreserve);
    parts.finalPreserveNoDepositRecovery = coordinatorRecoveryOf(
        context_, database_.get(), s.closeFinalPreserveNoDeposit, V3RentalCloseMode::finalPreserveNoDeposit);
    parts.finalPreserveCashDepositReturnRecovery =
        coordinatorRecoveryOf(context_, database_.get(), s.closeFinalPreserveCashDepositReturn,
                              V3RentalCloseMode::finalPreserveCashDepositReturn);
    transport_ = std::make_shared<V3CommandTransport>(std::move(parts));
    auto commands = std::make_shared<RuntimeCommandDrain>(database_, context_, context_.deliveryStep(transport_));
    auto changes = std::make_shared<RuntimeChangeDelivery>(database_, options_.http, transport_, context_);
    drain_ = std::make_shared<PilotDrainCoordinator>(std::move(commands), std::move(changes));
}

PilotBootstrapResult ClientPilotCoordinator::bootstrapResult(bool drainCommands, bool drainChanges) const {
    return drain_->bootstrapResult(bootstrapScopeOf(context_), drainCommands, drainChanges);
}

QCoro::Task<void> ClientPilotCoordinator::runSessionTask(PilotRuntimeBootstrap bootstrap,
                                                         std::optional<std::int64_t> loginGeneration) {
    std::function<QCoro::Task<void>()> task = [self = shared_from_this(), drain = drain_,
                                               bootstrap = std::move(bootstrap), loginGeneration] {
        return coordinatorSessionTask(self, drain, bootstrap, loginGeneration);
    };
    return workChain_.run<void>(kCoordinatorWorkChainKey, std::move(task));
}

}  // namespace nurv
