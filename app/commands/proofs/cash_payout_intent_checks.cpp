/*
 * Each check raises the coded exception on a bad value and otherwise returns, so a caller can run
 * them one after another without testing results.
 */
#include "commands/proofs/cash_payout_intent_checks.h"

#include "commands/fields/command_syntax.h"
#include "commands/fields/contract_field_rules.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"

#include <optional>

namespace nurv {

void raiseCashPayoutIntentError(const std::string& code) { throw NurvV3CashPayoutIntentException(code); }

Instant requireCashPayoutUtcTime(std::string_view text) {
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    // Writing the instant back out must give the same text: "2025-03-01T09:15:00+00:00" names a
    // real UTC time but is refused, because the canonical form ends in Z.
    if (!parsed || !parsed->isUtc() || formatUtcIsoTimestamp(*parsed) != text)
        raiseCashPayoutIntentError("cash_payout_time_invalid");
    return *parsed;
}

void requireCashPayoutUuid(std::string_view text) {
    if (!isCanonicalUuidText(text)) raiseCashPayoutIntentError("cash_payout_identity_invalid");
}

void requireCashPayoutTextHash(std::string_view storedText, std::string_view claimedSha256) {
    if (!isLowerHexText(claimedSha256, 64) || sha256HexOfText(storedText) != claimedSha256)
        raiseCashPayoutIntentError("cash_payout_intent_hash_invalid");
}

}  // namespace nurv
