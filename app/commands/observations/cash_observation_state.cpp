/*
 * Reduces the outbox entries of one operation to a single state, where an unreceived terminal
 * failure outweighs a pending entry and a pending entry outweighs received ones.
 */
#include "commands/observations/cash_observation_state.h"

namespace nurv {

bool isTerminalCashObservationFailure(const std::optional<std::string>& failureCode) {
    return failureCode && (*failureCode == "report_rejected" || *failureCode == "invalid_receipt");
}

std::optional<CashObservationState> cashObservationStateOf(const std::string& operationId,
                                                           const std::vector<CashObservationEntry>& entries) {
    bool any = false;
    bool open = false;
    bool attention = false;
    for (const CashObservationEntry& entry : entries) {
        if (entry.operationId != operationId) continue;
        any = true;
        // A received entry no longer counts as open, whatever failure code it carries.
        if (entry.recorded) continue;
        open = true;
        attention = attention || isTerminalCashObservationFailure(entry.failureCode);
    }
    if (!any) return std::nullopt;
    // One received entry beside one unreceived "report_rejected" gives requiresAttention; with
    // another failure code it gives pending.
    if (attention) return CashObservationState::requiresAttention;
    return open ? CashObservationState::pending : CashObservationState::receivedForReview;
}

}  // namespace nurv
