#pragma once
// What a cached cash operation's payload says of its direction and its
// payment label.

#include "core/base/json.h"
#include "core/base/payload_members.h"

#include <optional>
#include <string>

namespace nurv {

// The row's status is cancelled or void (trimmed, any case): a payment the
// server cancelled (an annulled rental's), which moved no money.
bool isCancelledCashPayload(const Json& payload);
bool isCancelledCashPayload(const PayloadMembers& payload);

// The direction of a cached cash operation by its payload's type (trimmed,
// lower-cased): "income" for income, in, rental_deposit_receive; "expense"
// for expense, out, rental_deposit_return; nothing otherwise, and nothing
// for a cancelled row (isCancelledCashPayload).
std::optional<std::string> cashDirectionOfPayload(const Json& payload);
std::optional<std::string> cashDirectionOfPayload(const PayloadMembers& payload);

// The payload's payment_type_display, trimmed, when not empty, else its
// payment_method, trimmed (maybe empty); the case is kept.
std::string paymentLabelOfPayload(const Json& payload);
std::string paymentLabelOfPayload(const PayloadMembers& payload);

// The payload's entity_type names a repair's money of any kind ("repair_..."
// : its prepayment, issue, payment, split, correction or refund).
bool isRepairCashPayload(const Json& payload);
bool isRepairCashPayload(const PayloadMembers& payload);

}  // namespace nurv
