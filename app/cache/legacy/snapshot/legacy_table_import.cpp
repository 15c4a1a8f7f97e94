/*
 * Imports one snapshot table into its cache without losing local work that still waits in the
 * outbox. The answer is fetched and read first; one transaction then scans the pending operations,
 * clears the cache and writes the rows, in that order.
 */
#include "cache/legacy/snapshot/legacy_table_import.h"

#include "cache/records/server_rows/snapshot_table_rows.h"

namespace nurv {

std::string legacyImportTimestamp(const Clock& clock) { return clock.now().toUtc().toIso8601(); }

bool legacySnapshotMayBeCut(std::size_t entries) {
    // Exactly 10000 entries already count as cut, since a full answer cannot be told from a
    // shortened one; 9999 do not.
    return static_cast<std::int64_t>(entries) >= kLegacySnapshotTableLimit;
}

void clearLegacyTableForImport(SqliteDatabase& db, const LegacyTableWrite& write, const PendingLegacyRows& pending) {
    if (write.mayBeCut) return;
    clearLegacyCacheExceptPending(db, write.table, pending, write.referenceColumn);
}

void writeLegacyRowsKeepingPending(SqliteDatabase& db, const LegacyTableWrite& write, const PendingLegacyRows& pending,
                                   const std::string& cachedAt) {
    for (const LegacyCacheRow& row : write.rows) {
        if (row.id < 1) continue;
        // The cached row holds the local change, and writing the server's row would replace it.
        if (pending.patchedIds.count(row.id) != 0) continue;
        if (write.skipPendingDeletions && pending.deletedIds.count(row.id) != 0) continue;
        // The placeholder has a different id from the server row, so replacing by id would leave
        // both in the cache.
        if (!row.reference.empty() && pending.createdRefs.count(row.reference) != 0) {
            dropPendingCreatePlaceholder(db, write.table, row.reference, write.referenceColumn);
        }
        insertLegacyCacheRow(db, write.table, row, cachedAt);
    }
}

namespace {

int writeLegacySnapshotTable(const LegacyCacheContext& context, const LegacySingleTableImport& plan,
                             const Json& answer) {
    const std::vector<Json> rows = requireSnapshotTableRows(answer, plan.snapshotTable, plan.listMessage);
    const std::size_t entries = snapshotTableEntryCount(answer, plan.snapshotTable);

    LegacyTableWrite write;
    write.table = plan.table;
    write.referenceColumn = plan.referenceColumn;
    write.mayBeCut = legacySnapshotMayBeCut(entries);
    write.rows.reserve(rows.size());
    for (const Json& row : rows) write.rows.push_back(plan.readRow(row));

    std::shared_ptr<SqliteDatabase> db = context.database->open();
    const std::string cachedAt = legacyImportTimestamp(*context.clock);
    // Scanning inside the transaction keeps the pending set and the clearing based on one state.
    db->transaction([&] {
        const PendingLegacyRows pending = scanPendingLegacyRows(*db, plan.snapshotTable, plan.createOperation,
                                                                plan.referenceKey, plan.patchOperation);
        clearLegacyTableForImport(*db, write, pending);
        writeLegacyRowsKeepingPending(*db, write, pending, cachedAt);
    });
    return static_cast<int>(plan.countsAllEntries ? entries : rows.size());
}

}  // namespace

// Parameters are taken by value because they must outlive the suspension at co_await.
QCoro::Task<int> importLegacySnapshotTable(LegacyCacheContext context, LegacySingleTableImport plan) {
    std::vector<std::string> tables{plan.snapshotTable};
    const Json answer = co_await context.api->fetchLegacyOfflineSnapshot(kLegacySnapshotTableLimit, std::move(tables));
    co_return writeLegacySnapshotTable(context, plan, answer);
}

}  // namespace nurv
