#include "sync/pull/authoritative_snapshot.h"

#include "cache/store/entity_cache_store.h"
#include "cache/store/pulled_changes.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"
#include "core/text/redaction.h"
#include "core/words/entity_types.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_time.h"
#include "sync/pull/cash_table_group.h"
#include "sync/pull/device_recovery.h"
#include "sync/pull/failure_text.h"
#include "sync/pull/request_timeout_within_budget.h"

#include <map>
#include <set>

namespace nurv {

namespace {

constexpr Duration kSnapshotRequestTimeout = std::chrono::seconds(180);

std::vector<std::string> normalisedEventIds(const std::vector<std::string>& eventIds) {
    std::vector<std::string> ids;
    std::set<std::string> seen;
    for (const std::string& id : eventIds) {
        std::string trimmed = trimText(id);
        if (trimmed.empty() || !seen.insert(trimmed).second) continue;
        ids.push_back(std::move(trimmed));
    }
    return ids;
}

std::int64_t snapshotCursor(const Json& document) {
    const Json* cursor = findMember(document, "cursor");
    if (cursor == nullptr || cursor->is_null()) return 0;
    if (const std::optional<std::int64_t> read = readPulledPageCursor(document)) return *read;
    throw FormatError("Authoritative snapshot has an unreadable cursor");
}

std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
    return text;
}

// Resolves the named tasks and finalises their events as Rejected; a count
// that does not match fails the snapshot's transaction.
void resolveReconciliationTasks(SqliteDatabase& db, const std::vector<std::string>& eventIds, const std::string& now,
                                bool outboxPresent) {
    if (eventIds.empty()) return;
    SqlParams params{now};
    params.insert(params.end(), eventIds.begin(), eventIds.end());
    const int resolved = db.execute(
        "UPDATE next_reconciliation_tasks SET state = 'Resolved', updated_at = ?, last_error = NULL, next_attempt_at = "
        "NULL, authoritative_state_restored = 1 WHERE event_id IN (" +
            placeholders(eventIds.size()) + ") AND state IN ('PendingSnapshot', 'SnapshotInFlight', 'Blocked')",
        params);
    if (resolved != static_cast<int>(eventIds.size())) {
        throw StateError("Authoritative snapshot could not resolve every reconciliation task");
    }
    if (!outboxPresent) return;
    const int finalised = db.execute(
        "UPDATE next_outbox_events SET status = 'Rejected', updated_at = ?, lease_expires_at = NULL WHERE event_id IN "
        "(" +
            placeholders(eventIds.size()) + ") AND status IN ('RejectedPendingReconcile', 'Rejected')",
        params);
    if (finalised != static_cast<int>(eventIds.size())) {
        throw StateError("Authoritative snapshot could not finalize every rejected event");
    }
}

// The rows the refused events of `eventIds` changed locally, by entity
// type: a business operation's rows as the protection reads them, any other
// event's own entity.
ProtectedEntityIds rowsOfRefusedEvents(SqliteDatabase& db, const std::vector<std::string>& eventIds) {
    ProtectedEntityIds rows;
    for (const std::string& eventId : eventIds) {
        const std::optional<Json> event = db.queryOne(
            "SELECT entity_type, entity_id, payload_json FROM next_outbox_events WHERE event_id = ? AND status IN "
            "('RejectedPendingReconcile', 'Rejected')",
            {eventId});
        if (!event) continue;
        const std::string type = canonicalEntityType(memberText(*event, "entity_type").value_or(""));
        const std::string id = trimText(memberText(*event, "entity_id").value_or(""));
        if (type.empty() || id.empty()) continue;
        if (type != "business_operations") {
            rows[type].insert(id);
            continue;
        }
        const std::optional<Json> payload = tryParseJson(memberText(*event, "payload_json").value_or(""));
        if (!payload || !payload->is_object()) continue;
        for (auto& [rowType, ids] : loadEntitiesOfOperation(db, id, *payload)) {
            rows[rowType].insert(ids.begin(), ids.end());
        }
    }
    rows.erase("business_operations");
    return rows;
}

ProtectedEntityIds readRowsToReread(SqliteDatabase& db) {
    ProtectedEntityIds rows;
    const Json stored = db.queryValue("SELECT value FROM app_meta WHERE key = ?", {kRefusedRowsToRereadKey});
    const std::optional<Json> list = stored.is_string() ? tryParseJson(stored.get<std::string>()) : std::nullopt;
    if (!list || !list->is_object()) return rows;
    for (const auto& [type, ids] : list->items()) {
        if (!ids.is_array()) continue;
        for (const Json& id : ids) {
            if (id.is_string() && !id.get<std::string>().empty()) rows[type].insert(id.get<std::string>());
        }
    }
    return rows;
}

void writeRowsToReread(SqliteDatabase& db, const ProtectedEntityIds& rows) {
    Json list = Json::object();
    for (const auto& [type, ids] : rows) {
        if (!ids.empty()) list[type] = Json(std::vector<std::string>(ids.begin(), ids.end()));
    }
    if (list.empty()) {
        db.execute("DELETE FROM app_meta WHERE key = ?", {kRefusedRowsToRereadKey});
    } else {
        db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                   {kRefusedRowsToRereadKey, list.dump()});
    }
}

// The rows a refused event changed are the server's again once a snapshot
// carrying their table wrote them. One that local work still on its way
// kept back holds the refused change with its revision, ahead of the
// server's: its revision goes back to 0, so that a pull takes the server's
// state of it, and it stays to be re-read by the next snapshot once nothing
// protects it (a pull may have skipped its last change while it was
// protected). Rows of a table the snapshot does not carry get the revision
// reset only.
void settleRowsOfRefusedEvents(SqliteDatabase& db, const ProtectedEntityIds& refused, const Json& tables,
                               const ProtectedEntityIds& protectedRows) {
    std::set<std::string> carried;
    for (const auto& [name, rows] : tables.items()) {
        if (rows.is_array()) carried.insert(canonicalEntityType(trimText(name)));
    }
    const auto isProtected = [&](const std::string& type, const std::string& id) {
        const auto kept = protectedRows.find(type);
        return kept != protectedRows.end() && kept->second.count(id) > 0;
    };
    ProtectedEntityIds left;
    for (const auto& [type, ids] : readRowsToReread(db)) {
        for (const std::string& id : ids) {
            if (carried.count(type) == 0 || isProtected(type, id)) left[type].insert(id);
        }
    }
    for (const auto& [type, ids] : refused) {
        for (const std::string& id : ids) {
            const bool isCarried = carried.count(type) > 0;
            if (isCarried && !isProtected(type, id)) continue;
            if (isCarried) left[type].insert(id);
            for (const std::string& alias : entityTypeWithAliases(type)) {
                db.execute("UPDATE next_entity_cache SET revision = 0 WHERE entity_type = ? AND entity_id = ?",
                           {alias, id});
            }
        }
    }
    writeRowsToReread(db, left);
}

// Replaces the cached rows of one carried table; returns written and deleted.
std::pair<int, int> replaceSnapshotTable(EntityCacheStore& store, SqliteDatabase& db, const std::string& entityType,
                                         const Json& rows, const std::set<std::string>& protectedIds,
                                         const std::string& now) {
    const std::vector<std::string> aliases = entityTypeWithAliases(entityType);
    SqlParams aliasParams(aliases.begin(), aliases.end());
    const std::vector<Json> cached =
        db.query("SELECT entity_type, entity_id FROM next_entity_cache WHERE entity_type IN (" +
                     placeholders(aliases.size()) + ")",
                 aliasParams);

    std::map<std::string, Json> snapshotRows;
    std::vector<std::string> order;
    for (const Json& row : rows) {
        if (!row.is_object()) continue;
        const std::string id = trimText(memberText(row, "id").value_or(""));
        if (id.empty()) continue;
        if (snapshotRows.count(id) == 0) order.push_back(id);
        snapshotRows[id] = row;
    }

    int deleted = 0;
    for (const Json& row : cached) {
        const std::string id = memberText(row, "entity_id").value_or("");
        const std::string storedType = memberText(row, "entity_type").value_or("");
        if (id.empty() || protectedIds.count(trimText(id)) > 0) continue;
        if (storedType == entityType && snapshotRows.count(id) > 0) continue;
        deleted +=
            db.execute("DELETE FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?", {storedType, id});
    }

    int written = 0;
    for (const std::string& id : order) {
        if (protectedIds.count(id) > 0) continue;
        EntityCacheWriteOptions options;
        options.analyticsUpdate = false;
        store.writeEntityCacheRecord(db, now, id, entityType, "upsert", snapshotRows[id], options);
        ++written;
    }
    return {written, deleted};
}

}  // namespace

Duration snapshotBackoffDelay(int failures) {
    if (failures < 1) return Duration::zero();
    if (failures >= 5) return std::chrono::minutes(15);
    return std::chrono::minutes(1 << (failures - 1));
}

std::optional<Duration> snapshotRequestTimeout(const NetworkBudget& budget, const Clock& clock) {
    if (budget.deadlinePassed(clock)) return std::nullopt;
    return kSnapshotRequestTimeout;
}

QCoro::Task<Json> fetchAuthoritativeSnapshot(ApiClient& api, std::string deviceId, std::string deviceKey) {
    ApiRequestOptions options;
    options.query = QueryParameters{{"device_id", deviceId}};
    options.deviceId = deviceId;
    options.deviceKey = deviceKey;
    options.attempts = 1;
    options.timeout = kSnapshotRequestTimeout;
    options.timeoutOpensOfflineWindow = false;
    co_return co_await api.requestApiJson("GET", "/api/sync/snapshot", std::move(options));
}

SnapshotApplyResult applyAuthoritativeSnapshot(EntityCacheStore& store, const Json& document,
                                               const std::string& dataScope, const std::vector<std::string>& eventIds) {
    const Json* tables = findMember(document, "tables");
    if (tables == nullptr || !tables->is_object()) throw FormatError("Authoritative snapshot has no tables");
    SnapshotApplyResult result;
    result.cursor = snapshotCursor(document);
    const std::vector<std::string> ids = normalisedEventIds(eventIds);
    bool cashTouched = false;
    for (const auto& [name, rows] : tables->items()) {
        if (isCashTableGroupMember(canonicalEntityType(trimText(name)))) cashTouched = true;
    }

    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        const std::string now = outboxTimeText(store.clock().now().toUtc());
        const bool outboxPresent =
            db.queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'next_outbox_events'").has_value();
        const ProtectedEntityIds protectedRows = loadProtectedEntityIds(db, outboxPresent);
        const ProtectedEntityIds refusedRows = outboxPresent ? rowsOfRefusedEvents(db, ids) : ProtectedEntityIds();
        static const std::set<std::string> kNothingProtected;
        for (const auto& [name, rows] : tables->items()) {
            const std::string entityType = canonicalEntityType(trimText(name));
            if (entityType.empty() || !rows.is_array()) continue;
            const auto found = protectedRows.find(entityType);
            const std::set<std::string>& protectedIds =
                found != protectedRows.end() ? found->second : kNothingProtected;
            const auto [written, deleted] = replaceSnapshotTable(store, db, entityType, rows, protectedIds, now);
            result.rowsWritten += written;
            result.rowsDeleted += deleted;
        }
        settleRowsOfRefusedEvents(db, refusedRows, *tables, protectedRows);
        const std::string cursorText = std::to_string(result.cursor);
        db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {kSyncCursorKey, cursorText});
        if (cashTouched) markCashDrawerRefreshPending(db, dataScope, now + "|snapshot|" + cursorText);
        db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {kAuthoritativeSnapshotAtKey, now});
        db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                   {kAuthoritativeSnapshotVersionKey, kAuthoritativeSnapshotVersion});
        resolveReconciliationTasks(db, ids, now, outboxPresent);
    });
    return result;
}

QCoro::Task<SnapshotApplyResult> fetchAndApplyAuthoritativeSnapshot(SyncTransportService* service, DeviceSession device,
                                                                    std::vector<std::string> eventIds) {
    std::optional<SnapshotApplyResult> applied;
    try {
        const Json document = co_await fetchAuthoritativeSnapshot(service->api(), device.deviceId, device.deviceKey);
        applied = applyAuthoritativeSnapshot(service->cache(), document, deviceDataScope(device), eventIds);
    } catch (...) {
        service->consecutiveSnapshotFailures += 1;
        service->snapshotBackoffUntil =
            service->clock().now() + snapshotBackoffDelay(service->consecutiveSnapshotFailures);
        throw;
    }
    service->consecutiveSnapshotFailures = 0;
    service->snapshotBackoffUntil.reset();
    co_return *applied;
}

void throwIfSnapshotDeferred(const SyncTransportService& service, const NetworkBudget& budget) {
    if (!budget.hasDeadline() || !service.snapshotBackoffUntil) return;
    if (*service.snapshotBackoffUntil > service.clock().now())
        throw SnapshotDeferredError(*service.snapshotBackoffUntil);
}

namespace {

// Some row a refused event left is no longer protected by local work.
bool hasRowsToRereadNow(EntityCacheStore& store) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    const ProtectedEntityIds rows = readRowsToReread(*db);
    if (rows.empty()) return false;
    const ProtectedEntityIds protectedRows = loadProtectedEntityIds(*db, db->tableExists("next_outbox_events"));
    for (const auto& [type, ids] : rows) {
        const auto kept = protectedRows.find(type);
        for (const std::string& id : ids) {
            if (kept == protectedRows.end() || kept->second.count(id) == 0) return true;
        }
    }
    return false;
}

}  // namespace

QCoro::Task<std::optional<SnapshotPhaseResult>> runReconciliationSnapshot(SyncTransportService* service,
                                                                          NetworkBudget budget, bool force) {
    if (!requestTimeoutWithinBudget(budget, service->clock())) co_return std::nullopt;
    OutboxRepository& outbox = service->outbox();
    if (outbox.listOpenReconciliationTasks().empty()) {
        if (!hasRowsToRereadNow(service->cache())) co_return std::nullopt;
        // Rows a refused event left that nothing protects any more: the
        // server's state of them, as a snapshot carries it.
        const DeviceSession device = service->requireDeviceSession();
        if (!snapshotRequestTimeout(budget, service->clock())) co_return std::nullopt;
        throwIfSnapshotDeferred(*service, budget);
        const SnapshotApplyResult applied = co_await fetchAndApplyAuthoritativeSnapshot(service, device);
        if (applied.rowsWritten > 0 || applied.rowsDeleted > 0) service->notifyWorkspace({"*"});
        co_return SnapshotPhaseResult{applied.rowsWritten, applied.rowsDeleted};
    }
    const DeviceSession device = service->requireDeviceSession();
    const bool claimAll = force || service->firstReconciliationClaim;
    service->firstReconciliationClaim = false;
    const std::vector<ReconciliationTask> claimed = outbox.claimReconciliationTasks(claimAll);
    if (claimed.empty()) throw ReconciliationPendingError();

    std::vector<std::string> eventIds;
    for (const ReconciliationTask& task : claimed) eventIds.push_back(task.event_id);
    if (!snapshotRequestTimeout(budget, service->clock())) {
        outbox.markReconciliationTasksBlocked(eventIds, kSnapshotDeadlineReachedText);
        co_return std::nullopt;
    }
    std::optional<SnapshotApplyResult> applied;
    std::exception_ptr failure;
    try {
        applied = co_await fetchAndApplyAuthoritativeSnapshot(service, device, eventIds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // what-for-code: the reconciliation tasks' stored reason, redacted
        outbox.markReconciliationTasksBlocked(eventIds,
                                              redactSecretText(failureText(failure, "authoritative snapshot failed")));
        std::rethrow_exception(failure);
    }
    if (applied->rowsWritten > 0 || applied->rowsDeleted > 0) service->notifyWorkspace({"*"});
    co_return SnapshotPhaseResult{applied->rowsWritten, applied->rowsDeleted};
}

QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshotPhase(SyncTransportService* service, NetworkBudget budget) {
    if (const std::optional<SnapshotPhaseResult> reconciled =
            co_await runReconciliationSnapshot(service, budget, true)) {
        co_return *reconciled;
    }
    const DeviceSession device = service->requireDeviceSession();
    if (!snapshotRequestTimeout(budget, service->clock())) co_return SnapshotPhaseResult{};
    throwIfSnapshotDeferred(*service, budget);
    const SnapshotApplyResult applied = co_await fetchAndApplyAuthoritativeSnapshot(service, device);
    if (applied.rowsWritten > 0 || applied.rowsDeleted > 0) service->notifyWorkspace({"*"});
    co_return SnapshotPhaseResult{applied.rowsWritten, applied.rowsDeleted};
}

QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshotCoalesced(SyncTransportService* service,
                                                                   NetworkBudget budget) {
    auto start = [service, budget]() {
        std::function<QCoro::Task<SnapshotPhaseResult>()> phase = [service, budget]() {
            return runAuthoritativeSnapshotPhase(service, budget);
        };
        std::function<QCoro::Task<SnapshotPhaseResult>()> recovered = [service, phase]() {
            return runWithDeviceRecovery<SnapshotPhaseResult>(service->reRegisterSyncDevice, phase);
        };
        return service->runSyncTransportSerially<SnapshotPhaseResult>(recovered);
    };
    co_return co_await service->snapshotFlight.run(start);
}

}  // namespace nurv
