#pragma once
// Bringing the timeline columns of entity cache rows written before those
// columns (or their current rules) existed up to date, lazily, in batches.

#include <string>
#include <vector>

namespace nurv {

class SqliteDatabase;

// For each stored type name: every row whose timeline_projection_version is
// below the type's current one (timelineProjectionVersionOf) gets timeline_at, status_key, lifecycle_key,
// parent_id and both versions from its payload and times; 1000 rows by
// entity_id per transaction. Must run outside a transaction.
void backfillTimelineProjection(SqliteDatabase& db, const std::vector<std::string>& entityTypes);

// The same for lifecycle_projection_version; sets only lifecycle_key and
// that version.
void backfillLifecycleProjection(SqliteDatabase& db, const std::vector<std::string>& entityTypes);

}  // namespace nurv
