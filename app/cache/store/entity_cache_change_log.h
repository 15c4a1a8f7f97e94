#pragma once
// The entity cache rows this process writes, recorded on its shared
// connection by temporary triggers (they live and end with the connection and
// are no part of the file): each written row's type and id with the serial
// of its last write. The file's own change counter (the report source
// generation) rises with every row any connection writes, the serial with
// every row this connection writes: while both moved by the same count no
// other connection wrote, and the log holds every change. A reader that sees
// anything else reads everything again.

#include "cache/store/entity_cache_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct EntityCacheLogPosition {
    std::int64_t serial = 0;
    std::int64_t generation = 0;
    bool operator==(const EntityCacheLogPosition&) const = default;
};

struct EntityCacheWrittenRow {
    std::string entityType;
    std::string entityId;
};

struct EntityCacheChanges {
    std::vector<EntityCacheWrittenRow> rows;  // each written row once, whatever its count of writes
    EntityCacheLogPosition position;          // where the next look starts
};

class EntityCacheChangeLog {
public:
    // Installs the log on the store's connection when it is not there yet;
    // the position now. Call it before reading what the log will update.
    static EntityCacheLogPosition start(EntityCacheStore& store);
    // The rows written since `from`; none when the log cannot tell (another
    // connection wrote, the counter is missing, the log was installed or
    // trimmed after `from`, or more than `limit` rows were written).
    static std::optional<EntityCacheChanges> changesSince(EntityCacheStore& store, const EntityCacheLogPosition& from,
                                                          std::size_t limit);
    // Drops the entries up to the position; a later look from before it
    // gets none. The log never holds more than one entry per cache row.
    static void trim(EntityCacheStore& store, const EntityCacheLogPosition& upTo);
};

}  // namespace nurv
