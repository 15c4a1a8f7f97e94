#pragma once
// The cash payout checkpoint as the secure high-water record repeats it:
// the count of protected payout intents and their running digest. Made and
// read only through the checks below; a bad one is refused with the
// FormatError "Invalid cash payout checkpoint.".

#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv {

inline constexpr const char* kHighWaterCheckpointFormat = "nurv.cash_payout_checkpoint.v1";

struct HighWaterCashCheckpoint {
    std::int64_t count = 0;  // 1..2147483647
    std::string sha256;      // 64 lower-case hex digits

    bool operator==(const HighWaterCashCheckpoint&) const = default;
};

HighWaterCashCheckpoint makeHighWaterCashCheckpoint(std::int64_t count, std::string sha256);

// {"format", "count", "sha256"}; never fails for a made checkpoint.
Json encodeHighWaterCashCheckpoint(const HighWaterCashCheckpoint& checkpoint);

// Exactly the three keys, the format text, an integer count and a text
// digest, then the checks of makeHighWaterCashCheckpoint.
HighWaterCashCheckpoint readHighWaterCashCheckpoint(const Json& value);

}  // namespace nurv
