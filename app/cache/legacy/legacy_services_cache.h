#pragma once
// The legacy read cache of the service catalogue (services_cache): its
// snapshot import and its reader.

#include "cache/legacy/snapshot/legacy_table_import.h"
#include "cache/records/service_record.h"

#include <QCoroTask>

#include <cstdint>
#include <vector>

namespace nurv {

class LegacyServicesCache {
public:
    LegacyServicesCache(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Refreshes services_cache from the snapshot table "services"; returns
    // the number of entries of its "items".
    QCoro::Task<int> importLegacyServices();

    // By category, name, then id.
    std::vector<ServiceRecord> listLegacyServices(std::int64_t limit = 500);

private:
    LegacyCacheContext context_;
};

}  // namespace nurv
