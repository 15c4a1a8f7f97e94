#pragma once
// The import of the server's reference bootstrap into next_entity_cache:
// every carried table is brought to the document's rows in one transaction,
// rows that unsent local work protects are left alone, reference tables are
// never thinned, and rows that come back unchanged are not rewritten.

#include "core/base/json.h"

#include <string>
#include <string_view>

namespace nurv {

class EntityCacheStore;
class SqliteDatabase;

inline constexpr const char* kUserPermissionsSnapshotAtKey = "next_user_permissions_snapshot_at_v1";

// rental_points, users, employees, services, parts and bikes: the import
// adds and updates their rows but deletes none.
bool isBootstrapReferenceType(std::string_view entityType);

// The body of the import's transaction; adds the rows taken (every
// non-protected incoming row, written or found unchanged) to `count`.
void importSnapshotRowsIntoEntityCache(EntityCacheStore& store, SqliteDatabase& db, const Json& document,
                                       const std::string& cachedAt, int& count);

// Runs the import in one transaction at the current UTC time; returns the
// rows taken. A failure rolls the whole import back.
int importBootstrapTables(EntityCacheStore& store, const Json& document);

}  // namespace nurv
