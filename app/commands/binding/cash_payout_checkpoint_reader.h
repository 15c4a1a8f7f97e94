#pragma once
// The strict reader of a cash payout checkpoint's JSON form, as the runtime
// binding and the secure high-water record embed it, and the value equality
// the binding record's comparison uses.

#include "commands/proofs/cash_payout_checkpoint.h"
#include "core/base/json.h"

namespace nurv {

// Exactly the keys "format" ("nurv.cash_payout_checkpoint.v1"), "count" (an
// integer) and "sha256" (a text), then the checkpoint's own check; any
// failure is the format error "Invalid cash payout checkpoint.".
CashPayoutCheckpoint readCashPayoutCheckpoint(const Json& value);

// Equal count and digest.
bool operator==(const CashPayoutCheckpoint& a, const CashPayoutCheckpoint& b);

}  // namespace nurv
