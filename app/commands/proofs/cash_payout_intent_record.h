#pragma once
// A stored cash payout intent after its row passed the checks: the close
// operation it belongs to, the permit it was prepared against, its intent
// text with the digest stored beside it, and the times the payout was
// prepared, confirmed or flagged for attention.

#include "commands/proofs/cash_payout_permit.h"
#include "core/base/instant.h"

#include <optional>
#include <string>

namespace nurv {

struct CashPayoutIntentRecord {
    std::string operationId;
    SignedPayloadEnvelope permit;
    std::string intentJson;
    std::string intentSha256;
    Instant reservedAt;
    std::optional<Instant> confirmedAt;
    std::optional<Instant> attentionAt;
    std::optional<std::string> attentionCode;
};

}  // namespace nurv
