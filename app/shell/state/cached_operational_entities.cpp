#include "shell/state/cached_operational_entities.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/entity_query_memo.h"
#include "cache/lists/rental_timelines.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/lists/repair_timelines.h"
#include "shell/state/app_shell_runtime.h"

#include <utility>

namespace nurv {

CachedOperationalEntities loadCachedOperationalEntities(const EntityCacheListReader& reader) {
    EntityQueryMemo memo = reader.newMemo();
    CachedOperationalEntities entities;
    std::vector<InventoryItemRecord> bikes = reader.listCachedBikes(std::nullopt, &memo);
    entities.openRentals = loadAllOpenRentals(reader, &memo);
    entities.openRepairs = loadAllOpenRepairs(reader, &memo);
    entities.bikes = releaseBikesWithoutOpenRental(bikes, entities.openRentals);
    return entities;
}

CachedOperationalEntities loadCachedOperationalEntities(AppShellRuntime& shell) {
    return loadCachedOperationalEntities(shell.services.listReader.get());
}

}  // namespace nurv
