#pragma once
// The secure high-water record: the small anchor kept apart from the
// pipeline's database that names the current runtime binding by its
// document digest, repeats the binding's trusted-time marks and boot
// session as of the last seal, says whether intake is allowed ("active") or
// stopped ("blocked" with a reason) and, from version 2 on, carries the cash
// payout checkpoint. Making and reading either succeed or raise one
// NurvV3ClientPilotSecureHighWaterException whose code starts with
// "secure_high_water_" (the checkpoint reader raises its own FormatError).

#include "commands/binding/cash_payout_checkpoint_reader.h"
#include "core/base/instant.h"
#include "core/enums/enums_core.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kSecureHighWaterTarget = "NURV/Stable/ClientPilot/RuntimeBinding/v1/high-water";
inline constexpr const char* kSecureHighWaterFormatV1 = "nurv.client_pilot_secure_high_water.v1";
inline constexpr const char* kSecureHighWaterFormatV2 = "nurv.client_pilot_secure_high_water.v2";
// The credential slot holds at most this many bytes of UTF-8.
inline constexpr std::size_t kSecureHighWaterMaxBytes = 2048;
// The digest a blocked record names when there is no binding.
inline constexpr std::string_view kSecureHighWaterNoBindingDigest =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The fields of a record, in record order; what makeSecureHighWaterRecord
// checks.
struct SecureHighWaterRecord {
    std::int64_t recordVersion = 0;  // at least 1; each write stores the previous plus one
    std::string installationId;      // lower-case UUID version 4
    std::string bindingDigest;       // runtimeBindingDigest of the binding, or 64 zeros (blocked only)
    Instant trustedServerTimeHighWater;
    Instant localWallTimeHighWater;
    std::int64_t monotonicUptimeHighWaterMs = 0;
    std::string bootSessionId;  // 8-4-4-4-12 lower-case hex, not the nil UUID
    NurvV3ClientPilotSecureHighWaterState state = NurvV3ClientPilotSecureHighWaterState::active;
    std::optional<std::string> reason;  // none when active; ^[a-z][a-z0-9_]{0,79}$ when blocked
    std::optional<CashPayoutCheckpoint> cashPayoutCheckpoint;

    bool operator==(const SecureHighWaterRecord&) const = default;
};

// Checks the fields (both times taken to UTC first) and returns the record.
SecureHighWaterRecord makeSecureHighWaterRecord(SecureHighWaterRecord fields);
// The same fields made into a blocked record with the given reason.
SecureHighWaterRecord makeBlockedSecureHighWaterRecord(SecureHighWaterRecord fields, std::string reason);

// The canonical JSON text; more than 2048 bytes raises
// "secure_high_water_record_too_large".
std::string encodeSecureHighWaterRecord(const SecureHighWaterRecord& record);

// The strict reader of a stored text: canonical, exact keys, nothing
// repaired or defaulted.
SecureHighWaterRecord validateSecureHighWaterRecord(std::string_view text);

// What one read of the slot gives.
struct SecureHighWaterReadResult {
    bool present = false;
    std::optional<std::string> textSha256;        // lower-case hex SHA-256 of the stored text; none when absent
    std::optional<SecureHighWaterRecord> record;  // none when absent or when the text does not read
};

// The result of reading the given slot text (none: the slot is empty). A
// text that does not read as a record gives a present result with its
// digest and no record.
SecureHighWaterReadResult secureHighWaterReadResultOf(const std::optional<std::string>& storedText);

// Same presence and same text digest: the compare step of the anchor's
// compare-and-swap writes.
bool sameHighWaterRead(const SecureHighWaterReadResult& a, const SecureHighWaterReadResult& b);

}  // namespace nurv
