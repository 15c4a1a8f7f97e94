#pragma once
// What the rental close workspace sees of the observation queue: one entry
// per outbox row and the observation state of a payout operation.

#include "commands/host/runtime/cash_observation_authority.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Operation id, observation digest, received (a receipt is stored) and the
// failure code.
using CashObservationEntry = CashObservationSummary;

enum class CashObservationState { pending, receivedForReview, requiresAttention };

// None when no entry has the operation; `requiresAttention` when one not
// received carries "report_rejected" or "invalid_receipt"; else `pending`
// while one is not received; else `receivedForReview`.
std::optional<CashObservationState> cashObservationStateOf(const std::string& operationId,
                                                           const std::vector<CashObservationEntry>& entries);

// "report_rejected" and "invalid_receipt": not uploaded again unless forced.
bool isTerminalCashObservationFailure(const std::optional<std::string>& failureCode);

}  // namespace nurv
