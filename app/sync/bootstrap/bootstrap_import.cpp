/*
 * Brings the cached rows of each table in a downloaded document to that document's content.
 * importBootstrapTables opens the transaction and fixes one timestamp,
 * importSnapshotRowsIntoEntityCache walks the tables and finds their protected ids, and
 * importTable first deletes stale rows, then writes changed ones. All of them work on the same
 * database handle and add to one running count.
 */
#include "sync/bootstrap/bootstrap_import.h"

#include "cache/store/entity_cache_store.h"
#include "cache/store/pulled_changes.h"
#include "core/base/text.h"
#include "core/words/entity_types.h"
#include "sync/bootstrap/cached_row_unchanged.h"
#include "sync/outbox/outbox_time.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace nurv {

namespace {

constexpr std::string_view kReferenceTypes[] = {"rental_points", "users", "employees", "services", "parts", "bikes"};

void importTable(EntityCacheStore& store, SqliteDatabase& db, const std::string& entityType, const Json& rows,
                 const std::set<std::string>& protectedIds, const std::string& cachedAt, int& count) {
    // Incoming rows in list order; a repeated id stays a pair of its own.
    std::vector<std::pair<std::string, const Json*>> incoming;
    std::set<std::string> incomingIds;
    for (const Json& row : rows) {
        if (!row.is_object()) continue;
        std::string id = trimText(memberText(row, "id").value_or(""));
        if (id.empty()) continue;
        // The id is copied into the set before the next line moves it away. The stored row
        // pointers lead into the document, which must stay unchanged until the writes are done.
        incomingIds.insert(id);
        incoming.emplace_back(std::move(id), &row);
    }

    const std::vector<std::string> aliases = entityTypeWithAliases(entityType);
    const std::vector<Json> cached =
        db.query("SELECT * FROM next_entity_cache WHERE " + entityTypeInClause(aliases.size()),
                 SqlParams(aliases.begin(), aliases.end()));
    // Only rows stored under the canonical type can count as unchanged. A row under an alias is
    // not entered here, so its incoming twin is written anew under the canonical type.
    std::map<std::string, const Json*> cachedById;
    for (const Json& row : cached) {
        const std::string storedType = trimText(memberText(row, "entity_type").value_or(""));
        const std::string id = trimText(memberText(row, "entity_id").value_or(""));
        if (storedType == entityType && !id.empty()) cachedById[id] = &row;
    }

    // With a, b and c cached, b incoming and c protected, only a is deleted. An empty incoming
    // list removes every unprotected row of such a table.
    if (entityType == "clients" || !isBootstrapReferenceType(entityType)) {
        for (const Json& row : cached) {
            const std::string id = memberText(row, "entity_id").value_or("");
            const std::string storedType = memberText(row, "entity_type").value_or("");
            if (trimText(id).empty() || protectedIds.count(trimText(id)) > 0) continue;
            // A row under an alias does not pass this test even when its id is incoming, so the
            // old spelling goes and the loop below writes the canonical row.
            if (trimText(storedType) == entityType && incomingIds.count(trimText(id)) > 0) continue;
            // Uses the stored texts untrimmed, since the trimmed forms would miss a row saved with
            // surrounding spaces.
            db.execute("DELETE FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?", {storedType, id});
        }
    }

    for (const auto& [id, row] : incoming) {
        if (protectedIds.count(id) > 0) continue;
        const auto found = cachedById.find(id);
        if (found == cachedById.end() || !isCachedEntityRowUnchanged(*found->second, *row)) {
            EntityCacheWriteOptions options;
            options.analyticsUpdate = false;
            store.writeEntityCacheRecord(db, cachedAt, id, entityType, "upsert", *row, options);
        }
        // Unchanged rows count too: one changed, one unchanged and one protected row make one
        // write and add 2.
        ++count;
    }
}

}  // namespace

bool isBootstrapReferenceType(std::string_view entityType) {
    for (std::string_view type : kReferenceTypes) {
        if (type == entityType) return true;
    }
    return false;
}

void importSnapshotRowsIntoEntityCache(EntityCacheStore& store, SqliteDatabase& db, const Json& document,
                                       const std::string& cachedAt, int& count) {
    if (!document.is_object()) return;
    // The outbox table may not exist in this database, so its presence is looked up and passed on.
    const bool outboxPresent =
        db.queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'next_outbox_events'").has_value();
    const ProtectedEntityIds protectedRows = loadProtectedEntityIds(db, outboxPresent);
    static const std::set<std::string> kNothingProtected;
    for (const auto& [name, rows] : document.items()) {
        const std::string entityType = canonicalEntityType(trimText(name));
        // A member that is not an array leaves its table as it is, unlike an empty array, which
        // can clear it.
        if (!rows.is_array()) continue;
        const auto found = protectedRows.find(entityType);
        const std::set<std::string>& protectedIds = found != protectedRows.end() ? found->second : kNothingProtected;
        importTable(store, db, entityType, rows, protectedIds, cachedAt, count);
        // Stamped even for an empty list, through the same handle as the rows, so rows and stamp
        // are committed or rolled back together.
        if (entityType == "user_permissions") {
            db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                       {kUserPermissionsSnapshotAtKey, cachedAt});
        }
    }
}

int importBootstrapTables(EntityCacheStore& store, const Json& document) {
    int count = 0;
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // Taken once, so all rows of one import carry the same cached_at.
        const std::string cachedAt = outboxTimeText(store.clock().now().toUtc());
        importSnapshotRowsIntoEntityCache(store, db, document, cachedAt, count);
    });
    return count;
}

}  // namespace nurv
