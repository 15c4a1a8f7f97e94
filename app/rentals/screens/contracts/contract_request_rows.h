#pragma once
// The rows of "Незавершённые договоры": one per unfinished contract request
// of the signed-in employee, with its kind, state line, time and amount, and
// the rule that makes an old unsigned request stale.

#include "core/base/instant.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ContractRequestRow {
    std::string intentId;
    std::string clientName;
    std::string kind;
    bool signedByClient = false;
    bool releasePending = false;
    std::optional<Instant> time;
    std::optional<Money> amount;
};

ContractRequestRow contractRequestRowOf(const RentalContractIntent& intent, std::string clientName);
std::string contractRequestKindLabel(const std::string& kind);
// "dd.MM HH:mm" (local time) and " · " and the whole roubles, each only when
// known; empty when neither is.
std::string describeIntentTimeAndAmount(const std::optional<Money>& amount, const std::optional<Instant>& time);
// The two subtitle lines: kind and time/amount, then the state line.
std::string contractRequestFirstLine(const ContractRequestRow& row);
std::string contractRequestStateLine(const ContractRequestRow& row);
// Signed rows first, each group in the given order.
std::vector<ContractRequestRow> signedContractRequestsFirst(std::vector<ContractRequestRow> rows);
// The confirmation text before a request is cancelled.
std::string contractRequestCancelText(const ContractRequestRow& row);

// Not signed or applied, not queued or cancelled, and its later time of
// occurred_at and updated_at two hours or more before now (neither: not
// stale).
bool isStaleRentalContractIntent(const RentalContractIntent& intent, Instant now);

}  // namespace nurv
