#include "commands/runtime/build_pilot_runtime.h"

#include "core/base/errors.h"

#include <string>
#include <utility>

namespace nurv {

namespace {

template <typename T>
T requiredPilotRuntimeArgument(std::optional<T> value, const char* name) {
    if (!value) throw ArgumentError(std::string("buildPilotRuntime requires ") + name + ".");
    return std::move(*value);
}

}  // namespace

bool cashAdjudicationIntakeEnabled(const ApiClient&) { return false; }

ClientPilotRuntime buildPilotRuntime(PilotRuntimeArguments arguments) {
    if (arguments.api == nullptr) throw ArgumentError("buildPilotRuntime requires api.");
    if (!arguments.http) throw ArgumentError("buildPilotRuntime requires http.");
    if (!arguments.database) throw ArgumentError("buildPilotRuntime requires database.");
    if (!arguments.sessionSource) throw ArgumentError("buildPilotRuntime requires sessionSource.");
    PilotRecoveryContext context =
        requiredPilotRuntimeArgument(std::move(arguments.recoveryContext), "recoveryContext");

    ClientPilotCoordinatorOptions options;
    options.http = std::move(arguments.http);
    ClientPilotSwitches& switches = options.switches;
    switches.closePartialPreserve.recovery =
        requiredPilotRuntimeArgument(arguments.recoverPartialPreserveCloses, "recoverPartialPreserveCloses");
    switches.closeFinalPreserveNoDeposit.recovery = requiredPilotRuntimeArgument(
        arguments.recoverFinalPreserveNoDepositCloses, "recoverFinalPreserveNoDepositCloses");
    switches.closeFinalPreserveCashDepositReturn.recovery = requiredPilotRuntimeArgument(
        arguments.recoverFinalPreserveCashDepositReturnCloses, "recoverFinalPreserveCashDepositReturnCloses");
    switches.cashAdjudication.recovery =
        requiredPilotRuntimeArgument(arguments.recoverCashAdjudications, "recoverCashAdjudications");
    switches.cashAdjudication.intake = cashAdjudicationIntakeEnabled(*arguments.api);
    // The pilot makes no commands: rental create and consent prefetch stay
    // off, and so does every close intake.
    const bool protocol = switches.anyRecovery();
    options.atomicSubmit = protocol;
    options.receiptProbe = protocol;
    options.pullWire2 = protocol;

    Clock& clock = arguments.clock != nullptr ? *arguments.clock : Clock::system();
    return ClientPilotRuntime{
        ClientPilotCoordinator::create(*arguments.api, std::move(options), std::move(arguments.database),
                                       std::move(arguments.sessionSource), std::move(context), clock)};
}

}  // namespace nurv
