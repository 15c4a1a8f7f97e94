// Authoritative snapshots applied to a temporary main database holding a few
// cached rows, one of them protected by a pending outbox event, and a
// reconciliation task of a rejected event. The input is the snapshot
// document ({"cursor", "tables"}), optionally with "outbox" rows to queue
// first and the "event_ids" whose tasks it resolves. A snapshot is applied
// or refused with its documented FormatError (no tables, unreadable cursor)
// or StateError (a task it cannot resolve); a refused snapshot changes
// nothing, an applied one stores its own cursor and never overwrites the
// protected row, and PRAGMA integrity_check stays "ok".

#include "core/base/errors.h"
#include "sync/pull/authoritative_snapshot.h"

#include "fuzz_outbox_database.h"
#include "fuzz_support.h"

namespace nurv {
namespace {

constexpr std::int64_t kStoredCursor = 40;

struct SnapshotFixture : fuzz::OutboxDatabase {
    void cacheRow(const std::string& type, const std::string& id, const Json& payload) {
        cache.runEntityCacheTransaction(
            [&](SqliteDatabase& tx) { cache.upsertEntityCacheRow(tx, std::nullopt, id, type, payload, 1); });
    }

    void enqueue(const std::string& type, const std::string& id, const std::string& eventId, const Json& payload) {
        db().transaction([&] { outbox.enqueueOutboxEvent(db(), id, type, eventId, payload, 1); });
    }

    // The same cache, outbox, task and cursor before every input.
    void reset() {
        fuzz::emptyTables(db(), {"next_entity_cache", "next_outbox_events", "next_reconciliation_tasks"},
                          {"next_sync_cursor", "next_authoritative_snapshot%", "next_cash_drawer_refresh_pending%"});
        cacheRow("clients", "c-old", {{"id", "c-old"}});
        cacheRow("clients", "c-local", {{"id", "c-local"}, {"name", "local"}});
        cacheRow("bikes", "b1", {{"id", "b1"}});
        cacheRow("cash_shifts", "s1", {{"id", "s1"}, {"status", "open"}});
        enqueue("clients", "c-local", "e-local", {{"id", "c-local"}, {"name", "local"}});
        enqueue("clients", "r-e1", "e1", {{"id", "r-e1"}});
        db().execute("UPDATE next_outbox_events SET status = 'RejectedPendingReconcile' WHERE event_id = 'e1'");
        db().execute(
            "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, "
            "created_at, updated_at, state, attempts) VALUES ('e1', 'clients', 'r-e1', 'r-e1', 'rejected', "
            "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', 'PendingSnapshot', 0)");
        db().execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES ('next_sync_cursor', ?)",
                     {std::to_string(kStoredCursor)});
    }

    std::string cacheText() {
        return db()
            .queryValue(
                "SELECT group_concat(entity_type || '/' || entity_id || '=' || payload_json, '|') FROM "
                "(SELECT * FROM next_entity_cache ORDER BY entity_type, entity_id)")
            .dump();
    }

    Json localRow() {
        return db().queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'clients' AND entity_id = 'c-local'");
    }

    void apply(const Json& document) {
        reset();
        std::int64_t sequence = 100;
        if (document.is_object()) fuzz::queueOutboxRows(db(), document.value("outbox", Json()), sequence);
        std::vector<std::string> eventIds;
        if (const Json* ids = findMember(document, "event_ids"); ids != nullptr && ids->is_array()) {
            for (const Json& id : *ids) eventIds.push_back(jsonTextForm(id));
        }
        const std::string before = cacheText();
        const Json protectedRow = localRow();
        try {
            const SnapshotApplyResult result = applyAuthoritativeSnapshot(cache, document, "7", eventIds);
            fuzz::require(fuzz::storedSyncCursor(db()) == result.cursor, "the stored cursor is not the snapshot's");
            fuzz::require(localRow() == protectedRow, "a protected row was overwritten");
            fuzz::require(result.rowsWritten >= 0 && result.rowsDeleted >= 0, "a negative count");
        } catch (const FormatError&) {
            requireUnchanged(before);
        } catch (const StateError&) {
            requireUnchanged(before);
        }
        fuzz::requireIntegrity(db());
    }

    void requireUnchanged(const std::string& before) {
        fuzz::require(fuzz::storedSyncCursor(db()) == kStoredCursor, "a refused snapshot moved the cursor");
        fuzz::require(cacheText() == before, "a refused snapshot changed the cache");
    }
};

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    static SnapshotFixture fixture;
    const std::optional<Json> document = fuzz::inputJson(data, size);
    if (!document) return 0;
    fixture.apply(*document);
    return 0;
}
