#include "sync/runs/authoritative_snapshot_due.h"

#include "core/database/main_database.h"
#include "sync/pull/authoritative_snapshot.h"

#include <chrono>
#include <optional>
#include <string>

namespace nurv {

bool isAuthoritativeSnapshotDue(MainDatabase& database, const Clock& clock) {
    const std::optional<std::string> version = readAppMetaValue(database, kAuthoritativeSnapshotVersionKey);
    if (!version || *version != kAuthoritativeSnapshotVersion) return true;
    const std::optional<std::string> at = readAppMetaValue(database, kAuthoritativeSnapshotAtKey);
    if (!at) return true;
    const std::optional<Instant> last = Instant::parseIso8601(*at);
    if (!last) return true;
    return clock.now() - *last >= std::chrono::hours(6);
}

}  // namespace nurv
