#pragma once
// The legacy read cache of repair orders (repair_cache): its snapshot import
// and the repair list of a point. The repair operations write it too.

#include "cache/legacy/snapshot/legacy_table_import.h"
#include "cache/records/repair_record.h"

#include <QCoroTask>

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

class RepairCacheRepository {
public:
    RepairCacheRepository(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Refreshes repair_cache from the snapshot table "repairs"; returns the
    // number of entries of its "items".
    QCoro::Task<int> importLegacyRepairs();

    // The newest repairs of the point (all points for a blank name), the same
    // repair once, in the legacy repair list order.
    std::vector<RepairRecord> listLegacyRepairsForPoint(const std::string& pointName, std::int64_t limit = 500);

private:
    LegacyCacheContext context_;
};

}  // namespace nurv
