/*
 * Chooses the wire version and the mode flags for each request and refuses what the capability
 * flags do not grant. The plain calls pick the version themselves and fall back to wire 1 as soon
 * as a rental capability is on. The contract-aware and cash adjudication calls use wire 2 and
 * throw StateError before anything is sent if their grant is missing. What passes goes to
 * V3HttpTransport, which checks the answer against the version chosen here.
 */
#include "commands/transport/v3_transport_capabilities.h"

#include "core/base/errors.h"

namespace nurv {

namespace {

constexpr const char* kV3CapabilitiesAdjudicationContract = "rental.cash_payout_adjudicate.v3";

// Each bool counts as 0 or 1, so callers can test for at most one mode by comparing the sum with
// 1.
int v3CapabilitiesCloseModeCount(const V3CloseModes& modes) {
    return int(modes.partialPreserve) + int(modes.finalPreserveNoDeposit) + int(modes.finalPreserveCashDepositReturn);
}

}  // namespace

V3TransportCapabilities::V3TransportCapabilities(V3HttpTransport& transport, V3CapabilityFlags flags)
    : transport_(&transport), flags_(flags) {
    // Rental and cash adjudication need the three wire 2 flags together. With rentalCreate,
    // pullWire2 and submitWire2 on but probeWire2 off, construction throws. The flags are already
    // initialised at this point, which anyRentalCapability relies on.
    const bool allWire2 = flags_.pullWire2 && flags_.probeWire2 && flags_.submitWire2;
    if ((anyRentalCapability() || flags_.cashAdjudication) && !allWire2)
        throw ArgumentError("Rental sync requires atomic submit, receipt probe and pull wire v2.");
}

// Cash adjudication is left out on purpose of the rule below: the constructor tests it separately,
// and on its own it does not move the plain calls to wire 1.
bool V3TransportCapabilities::anyRentalCapability() const {
    return flags_.rentalCreate || flags_.closePartialPreserve || flags_.closeFinalPreserveNoDeposit ||
           flags_.closeFinalPreserveCashDepositReturn;
}

// An empty request is granted, since no flag is needed and the count is 0. Two modes are refused
// even when the flags grant both, so a request names one close mode at most.
bool V3TransportCapabilities::closeModesGranted(const V3CloseModes& modes) const {
    if (modes.partialPreserve && !flags_.closePartialPreserve) return false;
    if (modes.finalPreserveNoDeposit && !flags_.closeFinalPreserveNoDeposit) return false;
    if (modes.finalPreserveCashDepositReturn && !flags_.closeFinalPreserveCashDepositReturn) return false;
    return v3CapabilitiesCloseModeCount(modes) <= 1;
}

QCoro::Task<CommandSubmitResponse> V3TransportCapabilities::submitCommandBatch(CommandSubmitCredentials credentials,
                                                                               CommandSubmitBatch batch,
                                                                               Duration timeout) {
    CommandSubmitModes modes;
    // With the three wire 2 flags and rentalCreate on, a plain submit still goes out as wire 1,
    // and checkSubmitResponse then expects schema version 1. Wire 2 needs submitWire2 and no
    // rental capability.
    modes.wire2 = flags_.submitWire2 && !anyRentalCapability();
    co_return co_await transport_->sendCommandSubmit(modes, std::move(credentials), std::move(batch), timeout);
}

QCoro::Task<CommandSubmitResponse> V3TransportCapabilities::submitContractAwareBatch(
    CommandSubmitCredentials credentials, CommandSubmitBatch batch, bool rentalCreate, V3CloseModes requested,
    Duration timeout) {
    // closeModesGranted already limits the close modes to one; the sum adds rental create to that
    // limit. Create plus partial preserve gives 2 and is refused, while neither gives 0 and is
    // granted as a wire 2 submit without a mode.
    const bool granted = flags_.submitWire2 && closeModesGranted(requested) && (!rentalCreate || flags_.rentalCreate) &&
                         int(rentalCreate) + v3CapabilitiesCloseModeCount(requested) <= 1;
    if (!granted) throw StateError("Contract-aware command submit is not authorized.");
    CommandSubmitModes modes;
    modes.wire2 = true;
    modes.rentalCreate = rentalCreate;
    modes.partialPreserve = requested.partialPreserve;
    modes.finalPreserveNoDeposit = requested.finalPreserveNoDeposit;
    modes.finalPreserveCashDepositReturn = requested.finalPreserveCashDepositReturn;
    co_return co_await transport_->sendCommandSubmit(modes, std::move(credentials), std::move(batch), timeout);
}

QCoro::Task<CommandSubmitResponse> V3TransportCapabilities::submitCashAdjudicationBatch(
    CommandSubmitCredentials credentials, CommandSubmitBatch batch, Duration timeout) {
    bool granted = flags_.cashAdjudication && flags_.submitWire2;
    // One command of another contract refuses the whole batch, so adjudications cannot be mixed
    // with other commands in a submit.
    for (const CommandEnvelope& command : batch.commands())
        granted = granted && command.contract() == kV3CapabilitiesAdjudicationContract;
    if (!granted) throw StateError("Dedicated cash adjudication submit is not authorized.");
    CommandSubmitModes modes;
    modes.wire2 = true;
    modes.cashAdjudication = true;
    co_return co_await transport_->sendCommandSubmit(modes, std::move(credentials), std::move(batch), timeout);
}

QCoro::Task<ReceiptProbeAnswer> V3TransportCapabilities::probeReceipt(std::string deviceId, std::string deviceKey,
                                                                      std::string operationId, std::string requestHash,
                                                                      Duration timeout) {
    ReceiptProbeModes modes;
    // Either flag is enough: with submitWire2 on and probeWire2 off, the probe still uses wire 2.
    // V3CommandTransport accepts version 2 receipts under the same pair of switches. A rental
    // capability moves this call to wire 1 as well.
    modes.wire2 = !anyRentalCapability() && (flags_.probeWire2 || flags_.submitWire2);
    co_return co_await transport_->requestReceiptProbe(modes, std::move(deviceId), std::move(deviceKey),
                                                       std::move(operationId), std::move(requestHash), timeout);
}

QCoro::Task<ReceiptProbeAnswer> V3TransportCapabilities::probeReceiptContractAware(
    std::string deviceId, std::string deviceKey, std::string operationId, std::string requestHash,
    V3CloseModes requested, Duration timeout) {
    // There is no argument for rental create here, unlike in the contract-aware submit; a probe
    // that requests no close mode goes out as plain wire 2.
    if (!(flags_.probeWire2 || flags_.submitWire2) || !closeModesGranted(requested))
        throw StateError("Contract-aware receipt probe is not authorized.");
    ReceiptProbeModes modes;
    modes.wire2 = true;
    modes.partialPreserve = requested.partialPreserve;
    modes.finalPreserveNoDeposit = requested.finalPreserveNoDeposit;
    modes.finalPreserveCashDepositReturn = requested.finalPreserveCashDepositReturn;
    co_return co_await transport_->requestReceiptProbe(modes, std::move(deviceId), std::move(deviceKey),
                                                       std::move(operationId), std::move(requestHash), timeout);
}

QCoro::Task<ReceiptProbeAnswer> V3TransportCapabilities::probeCashAdjudicationReceipt(
    std::string deviceId, std::string deviceKey, std::string operationId, std::string requestHash, Duration timeout) {
    // The constructor lets cashAdjudication through only with the wire 2 flags on, so the second
    // condition restates that rule at the point of use.
    if (!flags_.cashAdjudication || !(flags_.probeWire2 || flags_.submitWire2))
        throw StateError("Cash adjudication receipt recovery is not authorized.");
    ReceiptProbeModes modes;
    modes.wire2 = true;
    modes.cashAdjudication = true;
    co_return co_await transport_->requestReceiptProbe(modes, std::move(deviceId), std::move(deviceKey),
                                                       std::move(operationId), std::move(requestHash), timeout);
}

QCoro::Task<V3ChangePullResponse> V3TransportCapabilities::pullChanges(std::string accessToken, std::string deviceId,
                                                                       std::string deviceKey, std::int64_t cursor,
                                                                       std::string expectedOrganizationId,
                                                                       Duration timeout) {
    ChangePullModes modes;
    // On wire 1 checkChangePullResponse leaves the schema version alone, but the changes must
    // still belong to the expected organization.
    modes.wire2 = flags_.pullWire2 && !anyRentalCapability();
    co_return co_await transport_->pullChanges(std::move(accessToken), modes, cursor, std::move(deviceId),
                                               std::move(deviceKey), std::move(expectedOrganizationId),
                                               kChangePullLimit, timeout);
}

QCoro::Task<V3ChangePullResponse> V3TransportCapabilities::pullChangesContractAware(
    std::string accessToken, std::string deviceId, std::string deviceKey, std::int64_t cursor,
    std::string expectedOrganizationId, V3CloseModes requested, Duration timeout) {
    // Depends on pullWire2 alone among the wire flags; the submit and probe flags do not stand in
    // for it as they do for each other in the probes.
    if (!flags_.pullWire2 || !closeModesGranted(requested))
        throw StateError("Contract-aware change pull is not authorized.");
    ChangePullModes modes;
    modes.wire2 = true;
    modes.partialPreserve = requested.partialPreserve;
    modes.finalPreserveNoDeposit = requested.finalPreserveNoDeposit;
    modes.finalPreserveCashDepositReturn = requested.finalPreserveCashDepositReturn;
    // The transport takes modes and cursor ahead of the device strings, unlike this method. The
    // page limit is fixed here, so callers can vary the time-out but not the page size.
    co_return co_await transport_->pullChanges(std::move(accessToken), modes, cursor, std::move(deviceId),
                                               std::move(deviceKey), std::move(expectedOrganizationId),
                                               kChangePullLimit, timeout);
}

QCoro::Task<ChangeAckReceipt> V3TransportCapabilities::acknowledgeChanges(std::string accessToken, std::string deviceId,
                                                                          std::string deviceKey,
                                                                          std::string expectedOrganizationId,
                                                                          std::int64_t cursor, Duration timeout) {
    // Passes no modes and tests no flag: an acknowledgement has the same form whichever wire
    // version the changes were pulled with.
    co_return co_await transport_->requestChangeAck(std::move(accessToken), std::move(deviceId), std::move(deviceKey),
                                                    std::move(expectedOrganizationId), cursor, timeout);
}

}  // namespace nurv
