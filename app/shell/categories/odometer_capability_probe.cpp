#include "shell/categories/odometer_capability_probe.h"

#include "core/database/main_database.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"

namespace nurv {

QCoro::Task<void> fetchOdometerCapability(OdometerCapabilityProbe probe) {
    const std::string account = probe.accountKey();
    if (account.empty() || probe.database == nullptr) co_return;
    const Json answer = co_await probe.request();
    if (probe.accountKey() != account) co_return;
    const Json* version = answer.is_object() ? findMember(answer, "odometer_version") : nullptr;
    // Version 1 is the one whose readings the sync push delivers; any other
    // version collects none.
    const bool first = version != nullptr && version->is_number() && version->get<double>() == 1.0;
    writeAppMetaValue(*probe.database, odometerCapabilityKey(probe.serverBaseAddress), first ? "1" : "0");
}

}  // namespace nurv
