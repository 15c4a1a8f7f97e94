#pragma once
// The cash payout checkpoint that a runtime binding and the secure
// high-water record keep: the count of protected payout intents so far and
// their running digest, with its JSON form and strict reader. Every refusal
// is the FormatError "Invalid cash payout checkpoint.".

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCashPayoutCheckpointFormat = "nurv.cash_payout_checkpoint.v1";
inline constexpr std::int64_t kCashPayoutCheckpointMaxCount = 2147483647;

struct CashPayoutCheckpoint {
    std::int64_t count = 0;  // 1..2147483647
    std::string sha256;      // 64 lower-case hex digits

    // The checked checkpoint; a count outside 1..2147483647 or a digest of
    // another form is refused.
    static CashPayoutCheckpoint make(std::int64_t count, std::string sha256);

    bool operator==(const CashPayoutCheckpoint&) const = default;
};

// {"format", "count", "sha256"} in that order.
Json encodeCashPayoutCheckpoint(const CashPayoutCheckpoint& checkpoint);

// True when the other checkpoint exists and both count and digest are equal.
bool cashPayoutCheckpointEquals(const CashPayoutCheckpoint& checkpoint,
                                const std::optional<CashPayoutCheckpoint>& other);

// Exactly the three keys, the format text, an integer count and a text
// digest, then the constructor check.
CashPayoutCheckpoint readCashPayoutCheckpoint(const Json& value);

}  // namespace nurv
