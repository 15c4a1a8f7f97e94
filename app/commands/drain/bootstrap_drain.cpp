/*
 * Runs one bootstrap drain for a coordinator: stored commands first, then a single step of the
 * change feed. The change step loads the cursor state, chooses a pull form, pulls a page from the
 * delivered cursor, applies it, reloads the state and acknowledges the cursor found there. The
 * whole drain is queued on the coordinator's drain chain, while the pull and the acknowledgement
 * are queued separately on its serial chain. Applying the page and storing the acknowledgement
 * happen outside the serial chain. Errors are not caught here, so a failure at one stage keeps the
 * later ones from running.
 */
#include "commands/drain/bootstrap_drain.h"

#include "commands/database/client_pilot_database.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {

namespace {

// The pull and the acknowledgement share this key, so they queue behind one another.
constexpr const char* kPilotSerialChainKey = "pilot-client";
// Used on a separate serializer from the key above. A running drain awaits work on the serial
// chain; queued behind the drain itself, that work could never start.
constexpr const char* kPilotDrainChainKey = "bootstrap-drain";
constexpr const char* kAckIdentityMismatchText = "ACK response does not identify the exact applied boundary.";

// Parameters are taken by value so the coroutine frame owns them across suspensions; the shared
// pointer also keeps the object behind commands() alive. An exception from the first await leaves
// before the second begins.
QCoro::Task<BootstrapDrainResult> drainInOrder(std::shared_ptr<PilotDrainCoordinator> coordinator,
                                               PilotBootstrapResult result,
                                               std::optional<std::int64_t> loginGeneration) {
    co_await coordinator->commands().drainPersistedCommands(deliveryDrainModeOf(result.drainCommands), result.scope);
    co_await pullAndAcknowledgeChanges(coordinator, deliveryDrainModeOf(result.drainChanges), result.scope,
                                       loginGeneration);
    co_return BootstrapDrainResult{};
}

// A named coroutine rather than a coroutine lambda: its arguments are copied into its own frame,
// whereas a lambda's captures stay in the closure and would dangle if that were destroyed while
// the pull is suspended.
QCoro::Task<V3ChangePullResponse> pullOnChain(std::shared_ptr<PilotChangeDelivery> delivery, ChangePullModes modes,
                                              std::int64_t fromCursor, PilotBootstrapScope scope) {
    co_return co_await delivery->pullChangePage(modes, fromCursor, std::move(scope));
}

QCoro::Task<ChangeAckReceipt> acknowledgeOnChain(std::shared_ptr<PilotChangeDelivery> delivery, std::int64_t cursor,
                                                 PilotBootstrapScope scope) {
    co_return co_await delivery->acknowledgeChangeCursor(cursor, std::move(scope));
}

}  // namespace

DeliveryDrainMode deliveryDrainModeOf(bool drain) {
    return drain ? PilotDrainMode::drainExisting : PilotDrainMode::skip;
}

ChangePullModes chooseChangePullModes(const V3CloseModes& authorized, const V3CapabilityFlags& flags) {
    ChangePullModes modes;
    modes.partialPreserve = authorized.partialPreserve && flags.closePartialPreserve;
    modes.finalPreserveNoDeposit = authorized.finalPreserveNoDeposit && flags.closeFinalPreserveNoDeposit;
    modes.finalPreserveCashDepositReturn =
        authorized.finalPreserveCashDepositReturn && flags.closeFinalPreserveCashDepositReturn;
    // The close mode flags keep their values when wire 2 is off. With partialPreserve authorized
    // and enabled but pullWire2 false, the result has partialPreserve true and wire2 false, so a
    // version 1 page is expected.
    modes.wire2 = flags.pullWire2 &&
                  (modes.partialPreserve || modes.finalPreserveNoDeposit || modes.finalPreserveCashDepositReturn);
    return modes;
}

QCoro::Task<BootstrapDrainResult> runBootstrapDrain(std::shared_ptr<PilotDrainCoordinator> coordinator,
                                                    PilotBootstrapResult result,
                                                    std::optional<std::int64_t> loginGeneration) {
    // Compares pointers, since the owner type has no content. A default-constructed result has a
    // null owner and fails too. The check precedes queueing, so a foreign result never occupies
    // the drain chain.
    if (result.owner != coordinator->owner()) {
        throw NurvV3ClientPilotCoordinatorException("bootstrap_owner_mismatch",
                                                    std::string(kBootstrapOwnerMismatchMessage));
    }
    std::function<QCoro::Task<BootstrapDrainResult>()> drain = [coordinator, result, loginGeneration] {
        return drainInOrder(coordinator, result, loginGeneration);
    };
    co_return co_await coordinator->drainChain().run<BootstrapDrainResult>(kPilotDrainChainKey, std::move(drain));
}

QCoro::Task<ChangeAckResult> pullAndAcknowledgeChanges(std::shared_ptr<PilotDrainCoordinator> coordinator,
                                                       DeliveryDrainMode mode, PilotBootstrapScope scope,
                                                       std::optional<std::int64_t> loginGeneration) {
    if (mode == PilotDrainMode::skip) co_return ChangeAckResult{};
    const std::shared_ptr<PilotChangeDelivery> delivery = coordinator->changes();
    const ChangeCursorState before = co_await delivery->loadChangeCursorState(scope.organizationId, scope.deviceId);
    const V3CloseModes authorized = co_await delivery->authorizedCloseModes(scope);
    const ChangePullModes modes = chooseChangePullModes(authorized, delivery->featureFlags());

    std::function<QCoro::Task<V3ChangePullResponse>()> pull = [delivery, modes, before, scope] {
        return pullOnChain(delivery, modes, before.deliveredCursor, scope);
    };
    V3ChangePullResponse page =
        co_await coordinator->serialChain().run<V3ChangePullResponse>(kPilotSerialChainKey, std::move(pull));
    // With wire2 chosen, a page of version 1 throws here, and the reverse holds as well. The
    // appliers below differ by form, so this must stay ahead of both.
    if (page.schemaVersion != (modes.wire2 ? 2 : 1)) throw ContractFormatError(kFrozenProtocolMismatchText);

    if (modes.wire2) {
        co_await delivery->applyWire2Page(std::move(page), scope.organizationId, loginGeneration, scope.deviceId);
    } else {
        const std::int64_t cursor = page.cursor;
        const std::int64_t headCursor = page.headCursor;
        co_await delivery->applyWire1Changes(std::move(page.changes), cursor, headCursor, scope.organizationId,
                                             loginGeneration, scope.deviceId);
    }

    // The boundary comes from the reloaded state, not from the page. If the page's cursor were 120
    // but the stored applied cursor 117, then 117 would be acknowledged.
    const ChangeCursorState applied = co_await delivery->loadChangeCursorState(scope.organizationId, scope.deviceId);
    const std::int64_t boundary = applied.appliedCursor;
    std::function<QCoro::Task<ChangeAckReceipt>()> acknowledge = [delivery, boundary, scope] {
        return acknowledgeOnChain(delivery, boundary, scope);
    };
    const ChangeAckReceipt answer =
        co_await coordinator->serialChain().run<ChangeAckReceipt>(kPilotSerialChainKey, std::move(acknowledge));
    // By now the page has been applied; a mismatch only prevents the acknowledgement from being
    // recorded.
    if (answer.organizationId != scope.organizationId || answer.deviceId != scope.deviceId ||
        answer.cursor != boundary) {
        throw NurvV3PilotSyncException("change_ack_identity_mismatch", kAckIdentityMismatchText);
    }
    // The device comes before the organization here, the opposite of loadChangeCursorState. Both
    // are strings, so swapping them would still compile.
    co_await delivery->storeChangeAcknowledgement(boundary, scope.deviceId, loginGeneration, scope.organizationId);
    co_return ChangeAckResult{};
}

}  // namespace nurv
