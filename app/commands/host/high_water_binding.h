#pragma once
// The secure high-water record made from, and compared with, a runtime
// binding. The binding enters as the marks the record repeats of it, so
// that these rules do not depend on the binding's document type; the
// binding's own code gives the marks (with the digest of its document).

#include "commands/binding/cash_payout_checkpoint_reader.h"
#include "commands/host/high_water_record.h"
#include "core/base/instant.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct SecureHighWaterBindingMarks {
    std::string installationId;
    std::string bindingDigest;  // runtimeBindingDigest: SHA-256 of the binding's document text
    Instant trustedServerTimeHighWater;
    Instant localWallTimeHighWater;
    std::int64_t monotonicUptimeHighWaterMs = 0;
    std::string bootSessionId;
    std::optional<CashPayoutCheckpoint> cashPayoutCheckpoint;
    bool invalidated = false;  // seal state "invalidated" rather than "active"
    std::optional<std::string> invalidationCode;
};

// Active, no reason, every other field from the binding.
SecureHighWaterRecord activeHighWaterFromBinding(const SecureHighWaterBindingMarks& binding,
                                                 std::int64_t recordVersion);

// Blocked with the binding's invalidation code as reason; a binding that is
// not invalidated or has no code raises
// "secure_high_water_binding_not_invalidated".
SecureHighWaterRecord blockedHighWaterFromBinding(const SecureHighWaterBindingMarks& binding,
                                                  std::int64_t recordVersion);

// True when the record describes the binding: same installation, checkpoint,
// document digest, time marks (same instants), uptime and boot session, and
// active for an active binding or blocked with its invalidation code for an
// invalidated one. The record version is not compared.
bool highWaterMatchesBinding(const SecureHighWaterRecord& record, const SecureHighWaterBindingMarks& binding);

}  // namespace nurv
