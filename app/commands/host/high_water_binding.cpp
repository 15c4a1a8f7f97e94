/*
 * Builds high-water records from a binding's marks and tests whether a stored record still
 * describes a binding. Active and blocked records start from the same copied fields and differ in
 * state and reason, and the match compares those fields one by one. A mark added to the copy
 * therefore also needs its comparison in the match, or a difference in it would go unnoticed.
 */
#include "commands/host/high_water_binding.h"

#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {

namespace {

// Sets neither state nor reason; the two builders below settle those.
SecureHighWaterRecord highWaterFieldsOf(const SecureHighWaterBindingMarks& binding, std::int64_t recordVersion) {
    SecureHighWaterRecord fields;
    fields.recordVersion = recordVersion;
    fields.installationId = binding.installationId;
    fields.bindingDigest = binding.bindingDigest;
    fields.trustedServerTimeHighWater = binding.trustedServerTimeHighWater;
    fields.localWallTimeHighWater = binding.localWallTimeHighWater;
    fields.monotonicUptimeHighWaterMs = binding.monotonicUptimeHighWaterMs;
    fields.bootSessionId = binding.bootSessionId;
    fields.cashPayoutCheckpoint = binding.cashPayoutCheckpoint;
    return fields;
}

}  // namespace

SecureHighWaterRecord activeHighWaterFromBinding(const SecureHighWaterBindingMarks& binding,
                                                 std::int64_t recordVersion) {
    SecureHighWaterRecord fields = highWaterFieldsOf(binding, recordVersion);
    fields.state = NurvV3ClientPilotSecureHighWaterState::active;
    return makeSecureHighWaterRecord(std::move(fields));
}

SecureHighWaterRecord blockedHighWaterFromBinding(const SecureHighWaterBindingMarks& binding,
                                                  std::int64_t recordVersion) {
    // Both conditions matter: the code is dereferenced below as the blocking reason, and a binding
    // that is still valid must not yield a blocked record.
    if (!binding.invalidated || !binding.invalidationCode) {
        throw NurvV3ClientPilotSecureHighWaterException("secure_high_water_binding_not_invalidated");
    }
    return makeBlockedSecureHighWaterRecord(highWaterFieldsOf(binding, recordVersion), *binding.invalidationCode);
}

// Marks must be equal, not merely as high: a record with uptime 5000 does not match a binding with
// 5001. The record version is not compared, since a binding's marks carry none.
bool highWaterMatchesBinding(const SecureHighWaterRecord& record, const SecureHighWaterBindingMarks& binding) {
    if (record.installationId != binding.installationId) return false;
    if (record.cashPayoutCheckpoint != binding.cashPayoutCheckpoint) return false;
    if (record.bindingDigest != binding.bindingDigest) return false;
    if (record.trustedServerTimeHighWater != binding.trustedServerTimeHighWater) return false;
    if (record.localWallTimeHighWater != binding.localWallTimeHighWater) return false;
    if (record.monotonicUptimeHighWaterMs != binding.monotonicUptimeHighWaterMs) return false;
    if (record.bootSessionId != binding.bootSessionId) return false;
    if (!binding.invalidated) {
        return record.state == NurvV3ClientPilotSecureHighWaterState::active && !record.reason.has_value();
    }
    // The has_value test is needed because two empty optionals compare equal, so a blocked record
    // without a reason would otherwise match an invalidated binding without a code.
    return record.state == NurvV3ClientPilotSecureHighWaterState::blocked && binding.invalidationCode.has_value() &&
           record.reason == binding.invalidationCode;
}

}  // namespace nurv
