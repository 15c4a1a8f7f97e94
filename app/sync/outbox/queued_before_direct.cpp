#include "sync/outbox/queued_before_direct.h"

#include "core/base/text.h"
#include "core/json/value_coercion.h"

namespace nurv {

std::int64_t countQueuedBeforeDirect(SqliteDatabase& db, const std::string& pointId) {
    if (!db.queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'next_outbox_events'")) return 0;
    // Delivered: applied, refused or replaced by a later event; everything
    // else (waiting, in flight, held for a probe or a reconciliation) is not.
    const Json count = db.queryValue(
        "SELECT COUNT(*) FROM next_outbox_events WHERE status NOT IN ('Applied', 'Rejected', 'Superseded') AND "
        "entity_type <> 'read_or_pull' AND (?1 = '' OR NOT json_valid(payload_json) OR "
        "COALESCE(LOWER(TRIM(json_extract(payload_json, '$.point_id'))), '') IN ('', ?1))",
        {toLowerText(trimText(pointId))});
    return coerceToIntegerOrZero(count);
}

void requireQueueDeliveredBeforeDirect(SqliteDatabase& db, const std::string& pointId, DirectRequestKind kind) {
    if (countQueuedBeforeDirect(db, pointId) > 0) throw QueuedOperationsUndelivered(kind);
}

QCoro::Task<void> deliverQueuedBeforeDirect(EntityCacheStore& cache, std::string pointId, DirectRequestKind kind,
                                            std::function<QCoro::Task<void>()> sendQueue,
                                            std::function<void(const std::string&)> log) {
    const auto undelivered = [&cache, &pointId] {
        return cache.runEntityCacheTransaction(
            [&](SqliteDatabase& db) { return countQueuedBeforeDirect(db, pointId); });
    };
    if (undelivered() == 0) co_return;
    try {
        co_await sendQueue();
    } catch (const std::exception& error) {
        if (log) log(std::string("queued_before_direct:send_failed error=") + error.what());
    }
    if (undelivered() > 0) throw QueuedOperationsUndelivered(kind);
}

}  // namespace nurv
