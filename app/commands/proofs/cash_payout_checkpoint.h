#pragma once
// The cash payout checkpoint: the count and digest of every protected payout
// intent of the installation. Only a checked checkpoint exists: a count
// outside 1..2147483647 or a digest other than 64 lower-case hex digits
// raises the ContractFormatError "Invalid cash payout checkpoint.".

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCashPayoutCheckpointFormat = "nurv.cash_payout_checkpoint.v1";
inline constexpr const char* kCashPayoutCheckpointInvalid = "Invalid cash payout checkpoint.";

class CashPayoutCheckpoint {
public:
    CashPayoutCheckpoint(std::int64_t count, std::string sha256);

    std::int64_t count() const { return count_; }
    const std::string& sha256() const { return sha256_; }

private:
    std::int64_t count_;
    std::string sha256_;
};

// {"format", "count", "sha256"} in this order.
Json encodeCashPayoutCheckpoint(const CashPayoutCheckpoint& checkpoint);

// The other checkpoint exists and has the same count and digest.
bool cashPayoutCheckpointEquals(const CashPayoutCheckpoint& checkpoint,
                                const std::optional<CashPayoutCheckpoint>& other);

}  // namespace nurv
