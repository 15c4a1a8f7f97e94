/*
 * Takes the columns legacyRentalCacheRow gives for the record and sets cached_at to the caller's
 * text.
 */
#include "rentals/operations/legacy/legacy_rental_row_map.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"

namespace nurv {

Json legacyRentalRowMap(const RentalRecord& record, const std::string& cachedAt) {
    Json columns = legacyRentalCacheRow(record).columns;
    columns["cached_at"] = cachedAt;
    return columns;
}

}  // namespace nurv
