#include "seeded_entity_cache.h"

namespace nurv::testing {

void seedCatalogAndStaffRows(EntityCacheStore& store, SqliteDatabase& db) {
    (void)store;
    (void)db;
}

}  // namespace nurv::testing
