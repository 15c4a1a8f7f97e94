#include "commands/host/pilot_guards.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <algorithm>
#include <string>

namespace nurv {

namespace {

std::string intentOperationIdText(const Json& intent) {
    if (!intent.is_object() || !intent.contains("operation_id")) return {};
    const Json& id = intent["operation_id"];
    return id.is_string() ? id.get<std::string>() : id.dump();
}

}  // namespace

std::int64_t readHostUptime(const HostUptimeSource& uptime) {
    if (!uptime) throw ArgumentError("The host has no uptime source.");
    return uptime();
}

CashObservationAuthorityGuard::CashObservationAuthorityGuard(std::function<HostAuthorityState()> readState)
    : readState_(std::move(readState)), start_(readState_ ? readState_() : HostAuthorityState{true, 0, 0}) {}

void CashObservationAuthorityGuard::check() const {
    const HostAuthorityState now = readState_ ? readState_() : HostAuthorityState{true, 0, 0};
    const bool current = !start_.disposed && !now.disposed && now.sessionEpoch == start_.sessionEpoch &&
                         now.lifecycleGeneration == start_.lifecycleGeneration;
    if (!current) throw NurvV3CashObservationAccessException("cash_observation_authority_changed");
}

void sortCashPayoutIntentsByOperationId(std::vector<Json>& intents) {
    std::stable_sort(intents.begin(), intents.end(),
                     [](const Json& a, const Json& b) { return intentOperationIdText(a) < intentOperationIdText(b); });
}

}  // namespace nurv
