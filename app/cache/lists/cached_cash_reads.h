#pragma once
// The cash reads of the entity cache: cash operations of a period, point and
// shift; cached rows by their ids or their parents' ids; and the author
// names and corrections of a cash list.

#include "cache/lists/cash_list_records.h"
#include "cache/records/projections/cached_clients_map.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct CashOperationFilter {
    std::string dateFrom;  // business dates, YYYY-MM-DD; empty for open
    std::string dateTo;
    std::string cashShiftId;
    std::optional<RentalPoint> point;
};

// The cached cash operations of the filter. A point matches under its
// external id and, with a map of cached points, under the ids of every
// cached copy with that external id.
std::vector<CachedEntityRecord> queryCachedCashOperations(
    EntityCacheStore& store, const std::optional<std::map<std::string, RentalPoint>>& points,
    const CashOperationFilter& filter);

// The cached rows of the ids (trimmed, empty and repeated ids dropped) in the
// order of the ids; ids that are not cached or are deleted are skipped. An
// entity cached under both names of its type comes from its newest row.
std::vector<CachedEntityRecord> loadCachedEntitiesByIds(EntityCacheStore& store, std::string_view entityType,
                                                        const std::vector<std::string>& ids);

// The cached clients the rows name (their payloads' client_id), read by id
// through the primary key: a page of rentals or repairs names a few of the
// season's clients.
CachedClientsMap loadClientsNamedByRows(EntityCacheStore& store, const std::vector<CachedEntityRecord>& rows);

// The live rows of the type whose parent_id is one of the ids (trimmed,
// empty and repeated ones dropped), 400 ids per read, ordered by parent_id
// then entity_id; the first row of each entity id. No ids, no read.
std::vector<CachedEntityRecord> loadCachedChildRows(EntityCacheStore& store, std::string_view entityType,
                                                    const std::vector<std::string>& parentIds);

// The names of the users who last changed the given cash rows or corrected
// them, and the latest correction of each row.
UserNameLookup buildUserNameLookup(EntityCacheStore& store, const std::vector<CachedEntityRecord>& operations);

}  // namespace nurv
