/*
 * Takes one leased command through its whole delivery attempt: check the stored envelope, choose
 * the form of the requests, probe for an existing receipt, submit under the offline grant if the
 * probe allows it, and record what came back. An attempt that yields no receipt ends by moving the
 * command to attention or to a later probe, while errors meant for the drain are thrown. The probe
 * has to precede the submit, because an earlier attempt may already have reached the server. A
 * retryable receipt found by the probe is recorded with the lease kept and carried along in case
 * the submit brings nothing better. The last functions wrap this step for the drain.
 */
#include "commands/dispatch/claimed_command_delivery.h"

#include "commands/claims/command_transitions.h"
#include "commands/claims/receipt_recording.h"
#include "commands/database/offline_grant_secrets.h"
#include "commands/delivery/delivery_decisions.h"
#include "commands/envelope/command_envelope.h"
#include "commands/proofs/payout_adjudication_proof.h"
#include "commands/transport/v3_command_transport.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

namespace {

constexpr const char* kDeliveryStepCloseContract = "rental.close.v3";
constexpr const char* kDeliveryStepCreateContract = "rental.create.v3";
// The one database problem that deliverClaimedCommandGuarded turns into an ordinary outcome.
constexpr const char* kDeliveryStepLeaseMismatchCode = "command_lease_mismatch";

enum class DeliveryStepCloseMode { notClose, partialPreserve, finalNoDeposit, finalCashReturn, unsupported };

// A close's transport mode from its payload: partial, final without a
// deposit resolution, or final returning exactly the held cash deposit.
// Any other deposit resolution is unsupported.
DeliveryStepCloseMode deliveryStepCloseMode(const CommandEnvelope& envelope) {
    if (envelope.contract() != kDeliveryStepCloseContract) return DeliveryStepCloseMode::notClose;
    const Json& payload = envelope.payload();
    const bool deposit = findMember(payload, "deposit_resolution") != nullptr;
    // A cash return needs scope "final", so a partial close with a deposit resolution ends here.
    // Past this line a present resolution is already known to be the exact cash return, which the
    // choice under "final" relies on.
    if (deposit && !isFinalPreserveCashDepositReturn(payload)) return DeliveryStepCloseMode::unsupported;
    const Json* scope = findMember(payload, "scope");
    if (scope && *scope == "partial") return DeliveryStepCloseMode::partialPreserve;
    if (scope && *scope == "final")
        return deposit ? DeliveryStepCloseMode::finalCashReturn : DeliveryStepCloseMode::finalNoDeposit;
    return DeliveryStepCloseMode::unsupported;
}

// The stored row and its envelope name the same command, both belong to
// the session's organization and device, and the stored digest is the
// envelope's.
bool deliveryStepIdentityHolds(const PilotCommandRecord& command, const CommandEnvelope& envelope,
                               const DeliveryContext& context) {
    // The digest comes last, so the envelope is hashed only after all ids have matched.
    return command.operationId == envelope.operationId() && command.organizationId == context.organizationId &&
           envelope.organizationId() == context.organizationId && command.deviceId == context.deviceId &&
           envelope.deviceId() == context.deviceId && command.envelopeSha256 == commandEnvelopeSha256(envelope);
}

// Which forms of the probe and the submit the command travels in.
struct DeliveryStepPath {
    // With every flag false the command travels in the plain form. If both flags apply,
    // cashAdjudication wins over contractAware in the probe and in the submit alike.
    bool cashAdjudication = false;
    bool rentalCreate = false;
    V3CloseModes closeModes;
    bool contractAware = false;
};

bool deliveryStepRentalSwitchesOff(const V3CommandTransportSwitches& switches) {
    // A close mode is off only when neither intake nor recovery is on.
    const auto off = [](const V3CloseModeSwitches& mode) { return !mode.intake && !mode.recovery; };
    return !switches.rentalCreateIntake && off(switches.partialPreserve) && off(switches.finalPreserveNoDeposit) &&
           off(switches.finalPreserveCashDepositReturn);
}

// The close mode's transport authority, asked as the delivery step asks it:
// a refusal is the authority's coded problem.
QCoro::Task<bool> deliveryStepCloseAuthority(V3CommandTransport* transport, V3RentalCloseMode mode,
                                             DeliveryContext context) {
    co_return co_await transport->authorizeCloseModeTransport(mode, context.deviceId, context.organizationId,
                                                              context.pointId, context.actorUserId, true);
}

// Parameters are taken by value so that the coroutine's own frame holds them while it is
// suspended; references could outlive what they refer to. The transport is a pointer and must
// outlive the task.
QCoro::Task<DeliveryStepPath> deliveryStepPathOf(V3CommandTransport* transport, CommandEnvelope envelope,
                                                 DeliveryStepCloseMode mode, DeliveryContext context) {
    DeliveryStepPath path;
    path.cashAdjudication = envelope.contract() == kCashPayoutAdjudicateContract;
    // At most one authority is asked, for the mode of this very close, so at most one close flag
    // can be set. A command that is not a close asks none.
    if (mode == DeliveryStepCloseMode::finalNoDeposit) {
        path.closeModes.finalPreserveNoDeposit =
            co_await deliveryStepCloseAuthority(transport, V3RentalCloseMode::finalPreserveNoDeposit, context);
    } else if (mode == DeliveryStepCloseMode::finalCashReturn) {
        path.closeModes.finalPreserveCashDepositReturn =
            co_await deliveryStepCloseAuthority(transport, V3RentalCloseMode::finalPreserveCashDepositReturn, context);
    } else if (mode == DeliveryStepCloseMode::partialPreserve) {
        path.closeModes.partialPreserve =
            co_await deliveryStepCloseAuthority(transport, V3RentalCloseMode::partialPreserve, context);
    }
    const V3CommandTransportSwitches& switches = transport->switches();
    path.rentalCreate = envelope.contract() == kDeliveryStepCreateContract && switches.rentalCreateIntake;
    // The last case covers commands unrelated to rentals: on a contract-aware transport with all
    // rental switches off they use the contract-aware form with every mode flag false. Once rental
    // create intake is on, the same command goes out in the plain form.
    path.contractAware = path.rentalCreate || path.closeModes.partialPreserve ||
                         path.closeModes.finalPreserveNoDeposit || path.closeModes.finalPreserveCashDepositReturn ||
                         (transport->contractAware() && deliveryStepRentalSwitchesOff(switches));
    co_return path;
}

// The probe's answer, or none when the probe failed in any way (network,
// refusal, contract): the question stays open for the next probe.
QCoro::Task<std::optional<ReceiptProbeAnswer>> deliveryStepProbe(V3CommandTransport* transport,
                                                                 PilotCommandRecord command, DeliveryStepPath path,
                                                                 DeliveryContext context) {
    V3TransportCapabilities& capabilities = transport->capabilities();
    const Duration timeout = transport->durations().requestTimeout;
    std::optional<ReceiptProbeAnswer> answer;
    try {
        // The order of these branches must match the one in deliveryStepSubmitUnderGrant, so that
        // a command is probed and submitted in the same form.
        if (path.cashAdjudication) {
            answer = co_await capabilities.probeCashAdjudicationReceipt(
                context.deviceId, context.deviceKey, command.operationId, command.envelopeSha256, timeout);
        } else if (path.contractAware) {
            answer = co_await capabilities.probeReceiptContractAware(context.deviceId, context.deviceKey,
                                                                     command.operationId, command.envelopeSha256,
                                                                     path.closeModes, timeout);
        } else {
            answer = co_await capabilities.probeReceipt(context.deviceId, context.deviceKey, command.operationId,
                                                        command.envelopeSha256, timeout);
        }
    } catch (const ApiOfflineError&) {
        // Nothing was sent: the drain gives the claim back.
        throw;
    } catch (const std::exception&) {
        // Handlers are tried in order, so the offline handler has to stay above this broad one;
        // otherwise an offline device would look like a failed probe and the command would wait
        // for a later one.
        answer.reset();
    }
    co_return answer;
}

// One submit under the grant. Its failures are held here, not raised, so
// that the grant scope reports only its own problems.
struct DeliveryStepSubmit {
    // Lives in the frame of deliverClaimedCommand, which waits for the submit to finish. An empty
    // answer means the result is unknown, not that the server refused.
    V3CommandTransport* transport = nullptr;
    std::vector<CommandEnvelope> batch;
    DeliveryContext context;
    std::string grantId;
    DeliveryStepPath path;
    std::optional<CommandSubmitResponse> answer;
    bool refusedOffline = false;  // the transport's offline window refused the request
};

QCoro::Task<void> deliveryStepSubmitUnderGrant(DeliveryStepSubmit* submit, std::string secret) {
    V3TransportCapabilities& capabilities = submit->transport->capabilities();
    const Duration timeout = submit->transport->durations().requestTimeout;
    const DeliveryStepPath& path = submit->path;
    // The secret goes into the grant header only.
    CommandSubmitCredentials credentials{submit->context.deviceId, submit->context.deviceKey, submit->grantId,
                                         std::move(secret)};
    // Building the batch is inside the try as well, so a batch refused by its constructor also
    // ends as an empty answer instead of escaping into the grant scope.
    try {
        CommandSubmitBatch batch(submit->batch);
        if (path.cashAdjudication) {
            submit->answer =
                co_await capabilities.submitCashAdjudicationBatch(std::move(credentials), std::move(batch), timeout);
        } else if (path.contractAware) {
            submit->answer = co_await capabilities.submitContractAwareBatch(
                std::move(credentials), std::move(batch), path.rentalCreate, path.closeModes, timeout);
        } else {
            submit->answer =
                co_await capabilities.submitCommandBatch(std::move(credentials), std::move(batch), timeout);
        }
    } catch (const V3SubmitReceiptsMismatch& mismatch) {
        // An answer whose receipts do not answer the batch: the outcome
        // table tells a missing receipt from an untrusted one.
        submit->answer = mismatch.response();
    } catch (const ApiOfflineError&) {
        // Only a mark is left here; deliverClaimedCommand decides afterwards whether to raise the
        // offline error again.
        submit->refusedOffline = true;
    } catch (const std::exception&) {
        submit->answer.reset();
    }
}

bool deliveryStepGrantRefusal(const std::string& code) {
    return code == kOfflineGrantUnavailableCode || code == kOfflineGrantUnprotectableCode;
}

// Consumes the claim: the lease is handed over with the move, so callers return right after this.
QCoro::Task<DeliveryOutcome> deliveryStepAttention(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                                   std::string code) {
    co_await moveClaimedCommandToAttention(&transport->database(), std::move(claim), std::move(code));
    co_return DeliveryOutcome{};
}

QCoro::Task<DeliveryOutcome> deliveryStepProbeLater(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                                    std::string code) {
    ClientPilotDatabase* database = &transport->database();
    // The time is taken from the database's clock, not from the system directly. With a delay of
    // 30 seconds, a failure at 12:00:00 sets the next probe to 12:00:30.
    const Instant nextProbeAt = database->now() + transport->durations().probeRetryDelay;
    co_await moveClaimedCommandToProbe(database, std::move(claim), std::move(code), nextProbeAt);
    co_return DeliveryOutcome{};
}

// Ends an attempt whose submit gave no receipt to record: the command waits
// for its probe, or, when the probe found a retryable receipt that was
// recorded under the kept lease, that receipt is recorded again without it,
// which ends the lease and sets the next action from the receipt.
QCoro::Task<DeliveryOutcome> deliveryStepFinishWithoutSubmit(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                                             std::optional<CommandReceipt> retained, std::string code) {
    // With a retained receipt the code passed in is dropped, because the receipt decides what
    // happens next.
    if (!retained) co_return co_await deliveryStepProbeLater(transport, std::move(claim), std::move(code));
    co_await recordReceiptOrFlagAttention(transport, std::move(claim), std::move(*retained), false);
    co_return DeliveryOutcome{};
}

QCoro::Task<DeliveryOutcome> deliveryStepRecordFinal(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                                     CommandReceipt receipt) {
    // Read before the receipt is moved into the next call. The outcome is positive only when the
    // receipt says applied or duplicate and the recording succeeded too.
    const bool applied = isAppliedOrDuplicateReceipt(receipt);
    const bool recorded = co_await recordReceiptOrFlagAttention(transport, std::move(claim), std::move(receipt), false);
    co_return DeliveryOutcome{recorded && applied};
}

}  // namespace

// Checks that need no network come first, so a damaged or foreign command never causes a request.
// Wherever the claim is moved away the function returns at once.
QCoro::Task<DeliveryOutcome> deliverClaimedCommand(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                                   DeliveryContext context) {
    // A copy, since the claim is moved on most paths while the record is still needed for the
    // probe, the grant and the receipt checks.
    const PilotCommandRecord command = claim.record;
    std::optional<CommandEnvelope> envelope;
    try {
        envelope = parseCommandEnvelope(command.envelope);
    } catch (const FormatError&) {
        // C++ does not allow co_await inside a handler, so the failure is kept as an empty
        // optional and acted on after the try block.
        envelope.reset();
    }
    if (!envelope) co_return co_await deliveryStepAttention(transport, std::move(claim), kDeliveryIdentityInvalidCode);
    if (!deliveryStepIdentityHolds(command, *envelope, context))
        co_return co_await deliveryStepAttention(transport, std::move(claim), kDeliveryIdentityMismatchCode);

    if (envelope->contract() == kCashPayoutAdjudicateContract) {
        const V3CommandTransportSwitches& switches = transport->switches();
        const bool switchedOn = switches.cashAdjudicationIntake || switches.cashAdjudicationRecovery;
        // Either switch is enough, but the session must also be at the command's own point and
        // under its own actor. Otherwise the command is put off to a later probe and not sent to
        // attention.
        if (!switchedOn || envelope->pointId() != context.pointId || envelope->actorUserId() != context.actorUserId)
            co_return co_await deliveryStepProbeLater(transport, std::move(claim),
                                                      kDeliveryCashTransportUnavailableCode);
    }
    const DeliveryStepCloseMode closeMode = deliveryStepCloseMode(*envelope);
    if (closeMode == DeliveryStepCloseMode::unsupported)
        co_return co_await deliveryStepAttention(transport, std::move(claim), kDeliveryCloseModeUnsupportedCode);
    // A refused close authority is thrown from here, before any probe and with the claim not yet
    // moved.
    const DeliveryStepPath path = co_await deliveryStepPathOf(transport, *envelope, closeMode, context);

    const std::optional<ReceiptProbeAnswer> probed = co_await deliveryStepProbe(transport, command, path, context);
    // Without an answer nothing is submitted, since a receipt from an earlier attempt may exist
    // unseen.
    if (!probed) co_return co_await deliveryStepProbeLater(transport, std::move(claim), kDeliveryProbeFailedCode);
    const ReceiptProbeAnswer& answer = *probed;
    // Anything other than a confirmed match counts as a mismatch.
    if (answer.found && answer.identityMatch != true)
        co_return co_await deliveryStepAttention(transport, std::move(claim), kDeliveryProbeIdentityMismatchCode);
    std::optional<CommandReceipt> retained;
    if (answer.found && answer.receipt) {
        const CommandReceipt& found = *answer.receipt;
        if (!receiptMatchesCommand(command, found))
            co_return co_await deliveryStepProbeLater(transport, std::move(claim), kDeliveryProbeUntrustedCode);
        // Stored receipts are numbered from 1, so a lower number is not recorded and the probe is
        // repeated later.
        if (found.receiptSequence < 1)
            co_return co_await deliveryStepProbeLater(transport, std::move(claim), kDeliveryProbeNotDurableCode);
        if (!found.retryable) co_return co_await deliveryStepRecordFinal(transport, std::move(claim), found);
        // The claim is copied, not moved, and true keeps the lease, because both are needed for
        // the submit that follows. If the recording fails, the attempt ends here without a submit.
        if (!co_await recordReceiptOrFlagAttention(transport, claim, found, true)) co_return DeliveryOutcome{};
        retained = found;
    }
    // Applies whether or not a receipt was found; a retryable one has already been recorded by
    // now.
    if (!answer.retryAllowed)
        co_return co_await deliveryStepAttention(transport, std::move(claim), kDeliveryRetryNotAllowedCode);

    DeliveryStepSubmit submit;
    submit.transport = transport;
    submit.batch.push_back(*envelope);
    submit.context = context;
    submit.grantId = command.offlineActorGrantId;
    submit.path = path;
    // The lambda is not a coroutine itself; it only passes the address of the local submit on.
    // That local must stay alive until the await below is done.
    std::function<QCoro::Task<void>(std::string)> action = [&submit](std::string secret) {
        return deliveryStepSubmitUnderGrant(&submit, std::move(secret));
    };
    std::optional<std::string> grantRefusal;
    try {
        co_await withOfflineGrantSecret(&transport->database(), std::move(action), command.offlineActorGrantId);
    } catch (const NurvV3PilotDatabaseException& problem) {
        // A protector that cannot answer now is no problem of this kind: it
        // passes on with the lease kept and the secret stored.
        if (!deliveryStepGrantRefusal(problem.code())) throw;
        // Only the code is carried out of the handler, because moving the command to attention
        // needs a co_await.
        grantRefusal = problem.code();
    }
    if (grantRefusal) co_return co_await deliveryStepAttention(transport, std::move(claim), *grantRefusal);
    // A submit that never left the device: the drain gives the claim back,
    // unless a probe receipt was recorded under it.
    if (submit.refusedOffline && !retained) throw ApiOfflineError();

    // The request may have reached the server even though no answer came back, so the command
    // waits for a probe rather than being submitted again right away.
    if (!submit.answer)
        co_return co_await deliveryStepFinishWithoutSubmit(transport, std::move(claim), std::move(retained),
                                                           kDeliverySubmitIndeterminateCode);
    const std::vector<CommandReceipt>& receipts = submit.answer->receipts;
    if (receipts.empty())
        co_return co_await deliveryStepFinishWithoutSubmit(transport, std::move(claim), std::move(retained),
                                                           kDeliverySubmitReceiptMissingCode);
    // The batch held one command, so exactly one receipt is expected. Two receipts, or one that
    // belongs to another command, fall through to the untrusted case at the end.
    if (receipts.size() == 1 && receiptMatchesCommand(command, receipts.front())) {
        // Sequence 0 marks a receipt that is not recorded; a later probe has to find the numbered
        // one.
        if (receipts.front().receiptSequence == 0)
            co_return co_await deliveryStepFinishWithoutSubmit(transport, std::move(claim), std::move(retained),
                                                               kDeliveryEphemeralSubmitReceiptCode);
        co_return co_await deliveryStepRecordFinal(transport, std::move(claim), receipts.front());
    }
    co_return co_await deliveryStepFinishWithoutSubmit(transport, std::move(claim), std::move(retained),
                                                       kDeliverySubmitReceiptUntrustedCode);
}

QCoro::Task<DeliveryOutcome> deliverClaimedCommandGuarded(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                                          DeliveryContext context) {
    DeliveryOutcome outcome;
    try {
        outcome = co_await deliverClaimedCommand(transport, std::move(claim), std::move(context));
    } catch (const NurvV3PilotDatabaseException& problem) {
        // Every other problem, the offline error included, passes through to the drain.
        if (problem.code() != kDeliveryStepLeaseMismatchCode) throw;
        outcome = DeliveryOutcome{};
    }
    co_return outcome;
}

DeliveryStep claimedCommandDeliveryStep(V3CommandTransport* transport) {
    // The returned step keeps the bare transport pointer, so the transport has to outlive every
    // use of the step.
    return [transport](CommandDeliveryClaim claim, DeliveryContext context) {
        return deliverClaimedCommandGuarded(transport, std::move(claim), std::move(context));
    };
}

QCoro::Task<DrainResult> drainPersistedCommands(V3CommandTransport* transport, PilotDrainMode mode,
                                                DeliveryContext context) {
    // Calls the overload that takes a database and a step, which does the actual draining.
    co_return co_await drainPersistedCommands(&transport->database(), claimedCommandDeliveryStep(transport), mode,
                                              std::move(context));
}

}  // namespace nurv
