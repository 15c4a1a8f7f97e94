#pragma once
// The legacy read cache of parts in stock (parts_cache): its snapshot import
// and its readers for the parts screens.

#include "cache/legacy/snapshot/legacy_table_import.h"
#include "cache/records/part_stock_record.h"

#include <QCoroTask>

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

struct LegacyPartsSummary {
    std::vector<PartStockRecord> parts;
    std::int64_t part_count = 0;       // every part of the point
    std::int64_t low_stock_count = 0;  // parts of the point with a quantity of 1 or less
};

class LegacyPartsCache {
public:
    LegacyPartsCache(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Refreshes parts_cache from the snapshot table "parts"; returns the
    // number of entries of its "items".
    QCoro::Task<int> importLegacyParts();

    // Parts of the point (all points for a blank name) by name, then id.
    std::vector<PartStockRecord> listLegacyPartsCache(const std::string& pointName, std::int64_t limit = 500);
    // The list as listLegacyPartsCache gives it; the counts over the whole
    // cache of the point, not only the listed parts.
    LegacyPartsSummary loadLegacyPartsSummary(const std::string& pointName);

private:
    LegacyCacheContext context_;
};

}  // namespace nurv
