/*
 * Turns stored status text into an enum, and reduces a command's status and latest receipt to one
 * presentation, which is then folded into a coarser client-level state. The functions work only on
 * the arguments passed in and share no state. Meaning lies in the order of the checks: a receipt
 * may override most stored statuses, but not a send under way or a raised attention.
 */
#include "commands/presentation/command_delivery_view.h"

#include "core/errors/errors_pilot.h"

#include <array>
#include <utility>

namespace nurv {

namespace {

// An empty optional compares unequal to both texts, so a receipt without a reason code is not a
// dependency wait.
bool isDependencyWait(const std::optional<std::string>& reason) {
    return reason == "dependency_missing" || reason == "dependency_pending";
}

// The presentation a receipt decides, or nothing when the stored status
// decides.
std::optional<CommandSyncPresentation> receiptPresentation(const V3CommandDeliveryView& view) {
    // A receipt counts only with a status and a sequence of at least 1: sequence 0 with "rejected"
    // is ignored here and the stored status decides.
    if (!view.receiptSequence || *view.receiptSequence < 1 || !view.receiptStatus) return std::nullopt;
    const std::string& receipt = *view.receiptStatus;
    if (receipt == "applied" || receipt == "duplicate") {
        // Server acceptance alone is not enough for synchronized; the command's feed must also
        // have been applied locally.
        return view.feedReconciled ? CommandSyncPresentation::synchronized
                                   : CommandSyncPresentation::receiptAcceptedAwaitingReconciliation;
    }
    if (receipt == "rejected") return CommandSyncPresentation::requiresAttention;
    if (receipt == "conflict") {
        // A missing retryable flag counts as false, so such a conflict needs attention even when
        // its reason is "dependency_missing".
        if (!view.receiptRetryable.value_or(false)) return CommandSyncPresentation::requiresAttention;
        return isDependencyWait(view.receiptReasonCode) ? CommandSyncPresentation::awaitingServerDependency
                                                        : CommandSyncPresentation::retryScheduled;
    }
    // The retryable flag plays no part here; only the reason code separates the two waits.
    if (receipt == "pending_external") {
        return isDependencyWait(view.receiptReasonCode) ? CommandSyncPresentation::awaitingServerDependency
                                                        : CommandSyncPresentation::awaitingExternalConfirmation;
    }
    // An unknown receipt text raises nothing and leaves the decision to the stored status.
    return std::nullopt;
}

}  // namespace

CommandDeliveryStatus parseCommandDeliveryStatus(std::string_view stored) {
    // The array size must equal the number of rows: a larger one would add a row with an empty
    // key, and empty text would then be accepted as a status.
    static constexpr std::array<std::pair<std::string_view, CommandDeliveryStatus>, 9> kStatuses = {{
        {"pending", CommandDeliveryStatus::pending},
        {"in_flight", CommandDeliveryStatus::inFlight},
        {"retry", CommandDeliveryStatus::retry},
        {"pending_external", CommandDeliveryStatus::pendingExternal},
        {"applied", CommandDeliveryStatus::applied},
        {"duplicate", CommandDeliveryStatus::duplicate},
        {"conflict", CommandDeliveryStatus::conflict},
        {"rejected", CommandDeliveryStatus::rejected},
        {"attention", CommandDeliveryStatus::attention},
    }};
    for (const auto& [text, status] : kStatuses)
        if (text == stored) return status;
    throw NurvV3ClientPilotMutationException(kRuntimeReadStatusInvalid,
                                             "Unsupported durable v3 operation status: " + std::string(stored) + ".");
}

CommandSyncPresentation commandSyncPresentation(const V3CommandDeliveryView& view) {
    // Tested before the receipt, so a command being sent again shows as sending even if its last
    // receipt was a conflict.
    if (view.status == CommandDeliveryStatus::inFlight) return CommandSyncPresentation::sending;
    if (view.status == CommandDeliveryStatus::attention) return CommandSyncPresentation::requiresAttention;
    if (const std::optional<CommandSyncPresentation> decided = receiptPresentation(view)) return *decided;
    switch (view.status) {
        case CommandDeliveryStatus::rejected:
        case CommandDeliveryStatus::conflict:
            return CommandSyncPresentation::requiresAttention;
        case CommandDeliveryStatus::retry:
            return CommandSyncPresentation::retryScheduled;
        case CommandDeliveryStatus::pendingExternal:
            // The local error code tells a command held back by another local one from a command
            // whose server receipt is still to be checked.
            return view.lastErrorCode == "dependency_not_ready" ? CommandSyncPresentation::awaitingLocalDependency
                                                                : CommandSyncPresentation::verifyingServerReceipt;
        case CommandDeliveryStatus::applied:
        case CommandDeliveryStatus::duplicate:
            return CommandSyncPresentation::verifyingServerReceipt;
        // Of the nine statuses only pending gets here, as inFlight and attention returned above. A
        // newly added status would land here silently.
        default:
            return CommandSyncPresentation::awaitingSynchronization;
    }
}

ClientMutationSyncState clientMutationSyncState(const V3CommandDeliveryView& view) {
    switch (commandSyncPresentation(view)) {
        case CommandSyncPresentation::synchronized:
            return ClientMutationSyncState::synchronized;
        case CommandSyncPresentation::receiptAcceptedAwaitingReconciliation:
            return ClientMutationSyncState::receiptAcceptedAwaitingReconciliation;
        case CommandSyncPresentation::requiresAttention:
            return ClientMutationSyncState::requiresAttention;
        default:
            return ClientMutationSyncState::pendingSynchronization;
    }
}

}  // namespace nurv
