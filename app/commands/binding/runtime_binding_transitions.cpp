#include "commands/binding/binding_field_rules.h"
#include "commands/binding/runtime_binding_validation.h"

#include <algorithm>
#include <chrono>

namespace nurv {

ClientPilotRuntimeBinding invalidateRuntimeBinding(const ClientPilotRuntimeBinding& binding, const std::string& code,
                                                   const ClientContractSettings& settings) {
    if (!isSealReasonCode(code)) refuseRuntimeBinding("runtime_binding_invalidation_invalid");
    ClientPilotRuntimeBindingFields fields = binding.fields();
    fields.sealState = "invalidated";
    fields.invalidationCode = code;
    return ClientPilotRuntimeBinding::make(std::move(fields), settings);
}

ClientPilotRuntimeBinding advanceRuntimeBindingClock(const ClientPilotRuntimeBinding& binding,
                                                     const std::string& bootSessionId, std::int64_t monotonicUptimeMs,
                                                     const Instant& now,
                                                     const AdvanceRuntimeBindingClockOptions& options,
                                                     const ClientContractSettings& settings) {
    const ClientPilotRuntimeBindingFields& old = binding.fields();
    const bool rebase = options.rebaseBootSession;
    if (bootSessionId.empty()) refuseRuntimeBinding(runtimeBindingInvalidCode("boot_session_id"));
    if (!isBootSessionIdText(bootSessionId)) refuseRuntimeBinding("runtime_binding_boot_session_invalid");
    if (!rebase && bootSessionId != old.bootSessionId) refuseRuntimeBinding("runtime_binding_boot_session_changed");

    const Instant nowUtc = now.toUtc();
    const Duration tolerance = std::chrono::seconds(old.clockRollbackToleranceSeconds);
    if (!rebase && nowUtc < old.localWallTimeHighWater - tolerance)
        refuseRuntimeBinding("runtime_binding_clock_rollback");
    if (!rebase && monotonicUptimeMs < old.monotonicUptimeHighWaterMs) {
        refuseRuntimeBinding("runtime_binding_monotonic_restarted");
    }
    if (monotonicUptimeMs < 0) refuseRuntimeBinding("runtime_binding_monotonic_invalid");

    Duration elapsed{0};
    if (!rebase) {
        const Duration wallStep =
            nowUtc > old.localWallTimeHighWater ? nowUtc - old.localWallTimeHighWater : Duration{0};
        const Duration monotonicStep = std::chrono::milliseconds(monotonicUptimeMs - old.monotonicUptimeHighWaterMs);
        elapsed = std::max(wallStep, monotonicStep);
    }

    ClientPilotRuntimeBindingFields fields = old;
    fields.trustedServerTimeHighWater = (old.trustedServerTimeHighWater + elapsed).toUtc();
    if (options.observedServerTime && options.observedServerTime->toUtc() > fields.trustedServerTimeHighWater) {
        fields.trustedServerTimeHighWater = options.observedServerTime->toUtc();
    }
    fields.localWallTimeHighWater = rebase ? nowUtc : std::max(nowUtc, old.localWallTimeHighWater);
    fields.monotonicUptimeHighWaterMs = monotonicUptimeMs;
    fields.bootSessionId = bootSessionId;
    return ClientPilotRuntimeBinding::make(std::move(fields), settings);
}

}  // namespace nurv
