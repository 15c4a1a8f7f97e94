/*
 * Reads the points table afresh on each call, without a row limit, and converts the rows through
 * parseRentalPointRow.
 */
#include "cache/legacy/rental_point_store.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/records/table_rows/rental_point_row.h"

namespace nurv {

std::vector<RentalPoint> RentalPointStore::listLegacyRentalPoints() const {
    std::shared_ptr<SqliteDatabase> db = database_.open();
    return readLegacyRecords(db->query("SELECT * FROM points ORDER BY name ASC"), &parseRentalPointRow);
}

}  // namespace nurv
