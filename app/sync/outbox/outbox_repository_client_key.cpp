// The numeric client key of a queued photo mapped back to the client id.

#include "cache/store/entity_cache_store.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "sync/outbox/outbox_repository.h"

#include <set>

namespace nurv {

namespace {

// The one id of the set, or nothing when it is empty or holds several: a
// photo must never reach another client that shares the 31-bit key.
std::optional<std::string> onlyId(const std::set<std::string>& ids) {
    if (ids.size() != 1) return std::nullopt;
    return *ids.begin();
}

}  // namespace

std::optional<std::string> OutboxRepository::resolveClientIdByNumericKey(std::int64_t key) {
    EntityCacheStore cache(database_, clock_);
    std::set<std::string> cached;
    for (const CachedEntityRecord& row : cache.queryEntityCacheRows("clients")) {
        if (!row.entity_id.empty() && stablePositiveHash31(row.entity_id) == key) cached.insert(row.entity_id);
    }
    if (!cached.empty()) return onlyId(cached);

    try {
        const std::shared_ptr<SqliteDatabase> db = database_.open();
        ensureOutboxSchema(*db);
        std::set<std::string> requested;
        db->forEachRow(
            "SELECT payload_json FROM next_outbox_events WHERE entity_type = ? AND status = ? "
            "ORDER BY local_sequence DESC",
            {"business_operations", "Applied"}, [&](const Json& row) {
                const std::optional<std::string> text = memberText(row, "payload_json");
                const std::optional<Json> payload = text ? tryParseJson(*text) : std::nullopt;
                if (!payload || !payload->is_object()) return;
                if (trimText(memberText(*payload, "kind").value_or("")) != "client_resolve_or_create") return;
                const std::string id = trimText(memberText(*payload, "requested_client_id").value_or(""));
                if (!id.empty() && stablePositiveHash31(id) == key) requested.insert(id);
            });
        return onlyId(requested);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace nurv
