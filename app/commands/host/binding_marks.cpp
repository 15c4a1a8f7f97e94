/*
 * Copies selected fields of a runtime binding into two flat sets of marks, one for the high-water
 * record and one for the host context. Writing and matching the anchor both go through
 * highWaterMarksOf, so the values they compare are derived in the same way.
 */
#include "commands/host/binding_marks.h"

namespace nurv {

SecureHighWaterBindingMarks highWaterMarksOf(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    SecureHighWaterBindingMarks marks;
    marks.installationId = fields.installationId;
    // Computed from the whole binding, unlike the marks around it, which are copied fields.
    marks.bindingDigest = runtimeBindingDigest(binding);
    marks.trustedServerTimeHighWater = fields.trustedServerTimeHighWater;
    marks.localWallTimeHighWater = fields.localWallTimeHighWater;
    marks.monotonicUptimeHighWaterMs = fields.monotonicUptimeHighWaterMs;
    marks.bootSessionId = fields.bootSessionId;
    marks.cashPayoutCheckpoint = fields.cashPayoutCheckpoint;
    // Any other seal state counts as not invalidated; the invalidation code is copied either way.
    marks.invalidated = fields.sealState == "invalidated";
    marks.invalidationCode = fields.invalidationCode;
    return marks;
}

ClientPilotBindingContextMarks contextMarksOf(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    ClientPilotBindingContextMarks marks;
    marks.userId = fields.finalBootstrap.userId;
    marks.deviceId = fields.finalBootstrap.deviceId;
    marks.pointId = fields.finalBootstrap.pointId;
    marks.role = fields.finalBootstrap.role;
    marks.deviceOwnerUserId = fields.deviceOwnerUserId;
    marks.deviceScopeAll = fields.deviceScopeAll;
    marks.installationId = fields.installationId;
    marks.localPermissionSnapshotDigest = fields.localPermissionSnapshotSha256;
    marks.deviceKeySha256 = fields.deviceKeySha256;
    return marks;
}

}  // namespace nurv
