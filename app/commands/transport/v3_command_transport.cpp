/*
 * Checks the parts of command delivery once, at construction, then decides per call whether a
 * rental close of a given mode may travel. The switch set is reduced to capability flags for the
 * wire, where intake and recovery count alike. The full set is kept as well, because
 * authorizeCloseModeTransport treats the two differently: intake answers at once, while recovery
 * puts the question to the authorizer of that mode.
 */
#include "commands/transport/v3_command_transport.h"

#include "commands/fields/pilot_problem.h"
#include "core/base/errors.h"

#include <utility>

namespace nurv {

namespace {

constexpr auto kV3LeaseSafetyMargin = std::chrono::seconds(5);

bool v3CloseModeOn(const V3CloseModeSwitches& mode) { return mode.intake || mode.recovery; }

// Runs in the initialiser list, where capabilities_ needs a reference, so a null pointer has to be
// refused here; the constructor body would be too late.
V3HttpTransport& v3RequireHttp(V3HttpTransport* http) {
    if (http == nullptr) throw ArgumentError("The v3 command transport requires its HTTP transport.");
    return *http;
}

}  // namespace

V3CapabilityFlags v3CapabilityFlagsOf(const V3CommandTransportSwitches& switches) {
    V3CapabilityFlags flags;
    flags.pullWire2 = switches.pullWire2;
    flags.probeWire2 = switches.receiptProbe;
    flags.submitWire2 = switches.atomicSubmit;
    flags.rentalCreate = switches.rentalCreateIntake;
    flags.closePartialPreserve = v3CloseModeOn(switches.partialPreserve);
    flags.closeFinalPreserveNoDeposit = v3CloseModeOn(switches.finalPreserveNoDeposit);
    flags.closeFinalPreserveCashDepositReturn = v3CloseModeOn(switches.finalPreserveCashDepositReturn);
    flags.cashAdjudication = switches.cashAdjudicationIntake || switches.cashAdjudicationRecovery;
    return flags;
}

V3CommandTransport::V3CommandTransport(V3CommandTransportParts parts)
    : database_(parts.database),
      allowsReceiptV2_(parts.switches.receiptProbe || parts.switches.atomicSubmit),
      capabilities_(v3RequireHttp(parts.http), v3CapabilityFlagsOf(parts.switches)),
      sessionSource_(std::move(parts.sessionSource)),
      clock_(parts.clock),
      switches_(parts.switches),
      durations_(parts.durations),
      partialPreserveRecovery_(std::move(parts.partialPreserveRecovery)),
      finalPreserveNoDepositRecovery_(std::move(parts.finalPreserveNoDepositRecovery)),
      finalPreserveCashDepositReturnRecovery_(std::move(parts.finalPreserveCashDepositReturnRecovery)) {
    // With the default durations this is 4 × 25 s + 5 s = 105 s, below the 120 s lease. The
    // comparison is strict: a lease of exactly 105 s is refused.
    if (!(4 * durations_.requestTimeout + kV3LeaseSafetyMargin < durations_.commandLease)) {
        throw ArgumentError(
            "Command lease must outlive one bounded receipt probe and submit plus the local persistence safety "
            "margin.");
    }
    if (database_ == nullptr || clock_ == nullptr)
        throw ArgumentError("The v3 command transport requires its database and clock.");
}

QCoro::Task<bool> V3CommandTransport::authorizeCloseModeTransport(V3RentalCloseMode mode, std::string deviceId,
                                                                  std::string organizationId, std::string pointId,
                                                                  std::string actorUserId, bool required) {
    // Partial preserve is the starting choice; the tests below replace switches and authorizer
    // together, so that both belong to the same mode.
    const V3CloseModeSwitches* switches = &switches_.partialPreserve;
    RentalCloseRecoveryAuthorizer* authorizer = partialPreserveRecovery_.get();
    if (mode == V3RentalCloseMode::finalPreserveNoDeposit) {
        switches = &switches_.finalPreserveNoDeposit;
        authorizer = finalPreserveNoDepositRecovery_.get();
    } else if (mode == V3RentalCloseMode::finalPreserveCashDepositReturn) {
        switches = &switches_.finalPreserveCashDepositReturn;
        authorizer = finalPreserveCashDepositReturnRecovery_.get();
    }
    if (switches->intake) co_return true;
    if (!switches->recovery) {
        if (required)
            raisePilotProblem("rental_close_transport_unauthorized",
                              "Persisted close command has no intake or recovery transport authority.");
        co_return false;
    }
    // Raised even when required is false: with recovery switched on, a missing authorizer is a
    // configuration problem and not a plain no.
    if (authorizer == nullptr)
        raisePilotProblem("rental_close_recovery_scope_missing",
                          "Dynamic close recovery requires the exact authenticated scope.");
    // The question takes the organization first, while the parameters begin with the device. Both
    // are strings, so a swap would compile and ask about the wrong scope.
    RentalCloseRecoveryQuestion question{std::move(organizationId), std::move(deviceId), std::move(pointId),
                                         std::move(actorUserId)};
    const bool recoverable = co_await authorizer->hasRecoverableRentalClose(std::move(question));
    if (!recoverable && required)
        raisePilotProblem("rental_close_recovery_not_authorized",
                          "Close transport is unavailable without exact persisted recovery.");
    co_return recoverable;
}

}  // namespace nurv
