#pragma once
// One stored command as the user-facing layer sees it, and what the user is
// told about it: its delivery presentation and the client-level sync state
// that presentation counts as.

#include "core/base/instant.h"
#include "core/enums/enums_sync.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

using CommandDeliveryStatus = NurvV3ClientPilotDurableOperationStatus;
using CommandSyncPresentation = NurvV3ClientPilotOperationDeliveryState;
using ClientMutationSyncState = NurvV3ClientPilotLocalMutationState;

inline constexpr const char* kRuntimeReadStatusInvalid = "runtime_read_status_invalid";

struct V3CommandDeliveryView {
    std::string operationId;
    std::string contract;
    Instant occurredAt;
    std::int64_t localSequence = 0;
    CommandDeliveryStatus status = CommandDeliveryStatus::pending;
    std::optional<std::string> lastErrorCode;
    // From the latest receipt.
    std::optional<std::int64_t> receiptSequence;
    std::optional<std::string> receiptStatus;
    std::optional<bool> receiptRetryable;
    std::optional<std::string> receiptReasonCode;
    std::optional<std::int64_t> latestServerChangeCursor;
    // The command's authoritative feed has been applied locally.
    bool feedReconciled = false;
    std::optional<std::string> consentId;
    std::optional<std::string> cardIssueId;
    // The command's expected revision plus 1.
    std::int64_t resultingRevision = 1;
    bool consentChainVerified = false;
};

// The stored status text ("pending", "in_flight", "retry",
// "pending_external", "applied", "duplicate", "conflict", "rejected",
// "attention"); any other raises NurvV3ClientPilotMutationException
// "runtime_read_status_invalid".
CommandDeliveryStatus parseCommandDeliveryStatus(std::string_view stored);

// The first matching row of the presentation table: the stored status for
// a command in flight or in attention, then a receipt of sequence 1 or
// more, then the stored status again.
CommandSyncPresentation commandSyncPresentation(const V3CommandDeliveryView& view);

// synchronized, receiptAcceptedAwaitingReconciliation and requiresAttention
// as they are; every other presentation is pendingSynchronization.
ClientMutationSyncState clientMutationSyncState(const V3CommandDeliveryView& view);

}  // namespace nurv
