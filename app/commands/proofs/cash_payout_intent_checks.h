#pragma once
// The field checks of a protected cash payout intent. Each refusal is the
// coded NurvV3CashPayoutIntentException with its code.

#include "core/base/instant.h"

#include <string>
#include <string_view>

namespace nurv {

[[noreturn]] void raiseCashPayoutIntentError(const std::string& code);

// An ISO-8601 UTC time written exactly in its canonical form
// ("2025-03-01T09:15:00.000Z", three more digits for microseconds); else
// "cash_payout_time_invalid".
Instant requireCashPayoutUtcTime(std::string_view text);

// A canonical UUID; else "cash_payout_identity_invalid".
void requireCashPayoutUuid(std::string_view text);

// The claimed digest is 64 lower-case hex digits and the SHA-256 of the
// stored text's bytes as stored; else "cash_payout_intent_hash_invalid".
void requireCashPayoutTextHash(std::string_view storedText, std::string_view claimedSha256);

}  // namespace nurv
