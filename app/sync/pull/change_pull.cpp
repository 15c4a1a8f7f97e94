/*
 * Brings the entity cache up to the server's change feed by asking for pages from the stored
 * cursor until a page no longer moves it, the page limit is reached or the time budget runs out.
 * Each page is checked first and then written in its own transaction, so a later failure keeps the
 * pages already applied. The outer entry point joins a pull in flight or queues one on the
 * transport chain, which wraps device recovery, which wraps the page loop.
 */
#include "sync/pull/change_pull.h"

#include "cache/store/entity_cache_store.h"
#include "cache/store/pulled_changes.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"
#include "sync/outbox/outbox_time.h"
#include "sync/pull/authoritative_snapshot.h"
#include "sync/pull/device_recovery.h"
#include "sync/pull/request_timeout_within_budget.h"

namespace nurv {

namespace {

// The page's cursor, 0 when missing; a cursor that cannot be read as an
// integer makes the page malformed.
std::int64_t pageCursor(const Json& page) {
    // A missing or null cursor reads as 0, so the page loop stops at such a page once the device
    // has a positive cursor.
    const Json* cursor = findMember(page, "cursor");
    if (cursor == nullptr || cursor->is_null()) return 0;
    if (const std::optional<std::int64_t> read = readPulledPageCursor(page)) return *read;
    throw FormatError("Pulled page has an unreadable cursor");
}

// Only a JSON boolean true counts; a missing flag, 1 or "true" means an ordinary page.
bool snapshotRequired(const Json& page) {
    const Json* flag = findMember(page, "snapshot_required");
    return flag != nullptr && flag->is_boolean() && flag->get<bool>();
}

}  // namespace

std::int64_t readSyncCursor(MainDatabase& database) {
    const Json value = database.open()->queryValue("SELECT value FROM app_meta WHERE key = ?", {kSyncCursorKey});
    if (!value.is_string()) return 0;
    return toIntLenient(value, 0);
}

AppliedPageResult applyPulledPage(EntityCacheStore& store, const Json& page, const std::string& dataScope) {
    PulledPageContext context;
    context.pointScope = dataScope;
    context.cursor = pageCursor(page);
    const Json* changes = findMember(page, "changes");
    if (changes != nullptr && !changes->is_null()) {
        // Thrown before the transaction opens, so neither rows nor cursor change.
        if (!changes->is_array()) throw FormatError("Pulled page changes is not a list");
        context.changes = *changes;
    }
    const PulledPageResult written = store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        context.cachedAt = outboxTimeText(store.clock().now().toUtc());
        context.outboxTableExists =
            db.queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'next_outbox_events'").has_value();
        return applyPulledChangesToEntityCache(store, db, context);
    });
    AppliedPageResult result;
    result.cursor = *context.cursor;
    result.applied = written.written;
    result.changedTypes.insert(written.writtenTypes.begin(), written.writtenTypes.end());
    return result;
}

// The strings are taken by value because the coroutine keeps its own copies across suspension;
// `api` is a reference and must outlive the call.
QCoro::Task<void> postSyncAck(ApiClient& api, int appliedCount, std::int64_t cursor, std::string deviceId,
                              std::string deviceKey, int attempts, Duration timeout) {
    ApiRequestOptions options;
    options.body = Json{{"device_id", deviceId}, {"cursor", cursor}, {"applied_count", appliedCount}};
    options.deviceId = deviceId;
    options.deviceKey = deviceKey;
    options.attempts = attempts;
    options.timeout = timeout;
    co_await api.requestApiJson("POST", "/api/sync/ack", std::move(options));
}

QCoro::Task<PullResult> pullChangePages(SyncTransportService* service, int pageLimit, NetworkBudget budget) {
    const DeviceSession device = service->requireDeviceSession();
    const Clock& clock = service->clock();
    PullResult result;
    result.cursor = readSyncCursor(service->database());
    const std::string scope = deviceDataScope(device);
    bool snapshotTaken = false;

    for (int page = 0; page < pageLimit; ++page) {
        const std::optional<Duration> timeout = requestTimeoutWithinBudget(budget, clock);
        // Running out of time is not an error: the pages written so far stay and are returned.
        if (!timeout) break;
        ApiRequestOptions options;
        options.query = QueryParameters{{"device_id", device.deviceId}, {"cursor", std::to_string(result.cursor)}};
        options.deviceId = device.deviceId;
        options.deviceKey = device.deviceKey;
        options.attempts = budget.attempts;
        options.timeout = *timeout;
        const Json answer = co_await service->api().requestApiJson("GET", "/api/sync/pull", std::move(options));

        if (snapshotRequired(answer)) {
            // One snapshot per pull: a server that still asks for one after
            // it was applied would otherwise make the pull loop on snapshots.
            if (snapshotTaken || budget.deadlinePassed(clock)) break;
            // When this throws, the pull ends without an acknowledgement, though pages applied
            // earlier stay committed.
            throwIfSnapshotDeferred(*service, budget);
            const SnapshotApplyResult snapshot = co_await fetchAndApplyAuthoritativeSnapshot(service, device);
            snapshotTaken = true;
            // The snapshot's cursor replaces the pull's, and the next request continues from it.
            // The snapshot uses up one of the `pageLimit` rounds.
            result.cursor = snapshot.cursor;
            result.changedTypes.insert("*");
            service->notifyWorkspace({"*"});
            result.applied += snapshot.rowsWritten;
            continue;
        }

        // Only a page that moves the cursor forward is applied, so the loop cannot repeat itself.
        // At cursor 120, an answer with 120 ends the pull and one with 150 is written.
        if (pageCursor(answer) <= result.cursor) break;
        const AppliedPageResult applied = applyPulledPage(service->cache(), answer, scope);
        result.cursor = applied.cursor;
        result.changedTypes.insert(applied.changedTypes.begin(), applied.changedTypes.end());
        service->notifyWorkspace(applied.changedTypes);
        result.applied += applied.applied;
    }

    // Sent even when nothing was applied, but skipped when no time is left. The count adds page
    // and snapshot rows: 40 from a page and 300 from a snapshot give 340.
    if (const std::optional<Duration> timeout = requestTimeoutWithinBudget(budget, clock)) {
        co_await postSyncAck(service->api(), result.applied, result.cursor, device.deviceId, device.deviceKey,
                             budget.attempts, *timeout);
    }
    co_return result;
}

QCoro::Task<PullResult> pullWithDeviceRecovery(SyncTransportService* service, int pageLimit, NetworkBudget budget) {
    std::function<QCoro::Task<PullResult>()> pull = [service, pageLimit, budget]() {
        // A re-run calls this afresh, so it reads the device session and the stored cursor again
        // and continues after the pages already committed.
        return pullChangePages(service, pageLimit, budget);
    };
    co_return co_await runWithDeviceRecovery<PullResult>(service->reRegisterSyncDevice, pull);
}

QCoro::Task<PullResult> pullChangesCoalesced(SyncTransportService* service, int pageLimit, NetworkBudget budget) {
    auto start = [service, pageLimit, budget]() {
        std::function<QCoro::Task<PullResult>()> pull = [service, pageLimit, budget]() {
            return pullWithDeviceRecovery(service, pageLimit, budget);
        };
        // Recovery runs inside the serial slot, so a re-registration and the second pull stay
        // within the same turn on the chain.
        return service->runSyncTransportSerially<PullResult>(pull);
    };
    co_return co_await service->pullFlight.run(start);
}

}  // namespace nurv
