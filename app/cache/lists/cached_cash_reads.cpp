/*
 * Reads cash operations by filter, cached rows by their own or their parents' ids, and the names
 * and corrections shown beside cash rows. The id reads share one path: ids are trimmed and made
 * distinct, queried in batches under all names of the entity type, and reduced to one row per
 * entity id. Client and user lookups are built on the read by ids. The name lookup first gathers
 * user ids from the operations and the correction notes, and only then loads the users.
 */
#include "cache/lists/cached_cash_reads.h"

#include "cache/records/values/payload_values.h"
#include "cache/store/timeline_projection_backfill.h"
#include "core/base/text.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace nurv {

namespace {

// SQLite limits the bound parameters of one statement, so long id lists are split; the type names
// take a few parameters on top of these.
constexpr std::size_t kIdBatchSize = 400;

// The ids trimmed, empty and repeated ones dropped, in order.
std::vector<std::string> distinctTrimmedIds(const std::vector<std::string>& ids) {
    std::vector<std::string> wanted;
    std::unordered_set<std::string> seen;
    for (const std::string& id : ids) {
        std::string trimmed = trimText(id);
        // The insertion test keeps the first occurrence, so the result follows the order of the
        // input.
        if (!trimmed.empty() && seen.insert(trimmed).second) wanted.push_back(std::move(trimmed));
    }
    return wanted;
}

// Reads the rows of the types whose column named in `tail` is one of the ids,
// 400 ids per statement; `tail` holds "%" where the placeholders go. With
// `payloadOnly` only kCachedPayloadColumns are read.
template <typename OnRow>
void forEachIdBatch(SqliteDatabase& db, const std::vector<std::string>& types, const std::vector<std::string>& ids,
                    const std::string& tail, OnRow onRow, bool payloadOnly = false) {
    // The tail must contain the mark, and only the first "%" is replaced, so a tail cannot also
    // carry a LIKE pattern ahead of it.
    const std::size_t mark = tail.find('%');
    // 900 ids give statements of 400, 400 and 100; no ids give no statement. An ORDER BY in the
    // tail orders one batch, not the whole result.
    for (std::size_t start = 0; start < ids.size(); start += kIdBatchSize) {
        const std::size_t count = std::min(kIdBatchSize, ids.size() - start);
        // The types are bound first because their IN clause stands before the tail's placeholders
        // in the statement.
        SqlParams params(types.begin(), types.end());
        params.insert(params.end(), ids.begin() + static_cast<std::ptrdiff_t>(start),
                      ids.begin() + static_cast<std::ptrdiff_t>(start + count));
        const std::string sql = std::string("SELECT ") + (payloadOnly ? kCachedPayloadColumns : kCachedEntityColumns) +
                                " FROM next_entity_cache WHERE " + entityTypeInClause(types.size()) +
                                tail.substr(0, mark) + sqlPlaceholders(count) + tail.substr(mark + 1);
        db.forEachStatementRow(sql, params, [&](const SqliteStatement& row) {
            onRow(payloadOnly ? readEntityPayloadColumns(row) : readEntityCacheColumns(row));
        });
    }
}

}  // namespace

std::vector<CachedEntityRecord> queryCachedCashOperations(
    EntityCacheStore& store, const std::optional<std::map<std::string, RentalPoint>>& points,
    const CashOperationFilter& filter) {
    EntityCacheQuery query;
    query.businessDateFrom = filter.dateFrom;
    query.businessDateTo = filter.dateTo;
    query.cashShiftId = filter.cashShiftId;
    // No point, or one with a blank external id, leaves the point ids empty, and the query is then
    // not narrowed by point.
    const std::string externalId = filter.point ? trimText(filter.point->external_id.value_or("")) : std::string();
    if (!externalId.empty()) {
        query.pointIds.push_back(externalId);
        if (points) {
            // Operations may name the point by a cached copy's key instead of its external id. For
            // the external id "7" and a copy cached as "p3" with that external id, both "7" and
            // "p3" are searched.
            for (const auto& [key, point] : *points) {
                const std::string id = trimText(key);
                if (!id.empty() && trimText(point.external_id.value_or("")) == externalId) query.pointIds.push_back(id);
            }
        }
    }
    return store.queryEntityCacheRows("cash_operations", query);
}

std::vector<CachedEntityRecord> loadCachedEntitiesByIds(EntityCacheStore& store, std::string_view entityType,
                                                        const std::vector<std::string>& ids) {
    const std::vector<std::string> wanted = distinctTrimmedIds(ids);
    if (wanted.empty()) return {};

    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    const std::vector<std::string> types = entityTypeWithAliases(entityType);
    std::unordered_map<std::string, CachedEntityRecord> found;
    // The rows come through the primary key and the few found are sorted
    // (the "+" keeps the type's changed_at index from serving the order,
    // which would walk every row of the type to find them).
    forEachIdBatch(*db, types, wanted,
                   std::string(" AND operation <> 'delete' AND entity_id IN (%) ORDER BY +changed_at DESC, revision "
                               "DESC, cached_at DESC, entity_type DESC"),
                   [&](CachedEntityRecord&& record) {
                       // The id is copied out first: the record is moved in the same call, and the
                       // order in which arguments are evaluated is not fixed.
                       std::string id = record.entity_id;
                       // The first row of an id stays, and the statement's order makes that the
                       // newest. The ids are distinct, so all rows of one id arrive in the same
                       // batch and ordering within the batch is enough.
                       found.try_emplace(std::move(id), std::move(record));
                   });
    std::vector<CachedEntityRecord> records;
    // The map has no order of its own, so the walk over the wanted ids restores the caller's order
    // and passes over ids that were not found.
    for (const std::string& id : wanted) {
        const auto record = found.find(id);
        if (record != found.end()) records.push_back(record->second);
    }
    return records;
}

CachedClientsMap loadClientsNamedByRows(EntityCacheStore& store, const std::vector<CachedEntityRecord>& rows) {
    std::vector<std::string> clientIds;
    clientIds.reserve(rows.size());
    // Rows without a client add an empty id and rows of the same client repeat one; the read by
    // ids drops both.
    for (const CachedEntityRecord& row : rows) clientIds.push_back(trimmedPayloadText(row, "client_id"));
    return CachedClientsMap(loadCachedEntitiesByIds(store, "clients", clientIds));
}

std::vector<CachedEntityRecord> loadCachedChildRows(EntityCacheStore& store, std::string_view entityType,
                                                    const std::vector<std::string>& parentIds) {
    const std::vector<std::string> wanted = distinctTrimmedIds(parentIds);
    if (wanted.empty()) return {};

    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    const std::vector<std::string> types = entityTypeWithAliases(entityType);
    // The backfills must come before the reads below, which select by the parent_id column and not
    // by the payload.
    if (isCashEntityType(entityType)) store.backfillCashProjection(*db, types);
    backfillTimelineProjection(*db, types);
    std::vector<CachedEntityRecord> records;
    std::unordered_set<std::string> seen;
    forEachIdBatch(*db, types, wanted,
                   std::string(" AND operation <> 'delete' AND parent_id IN (%) ORDER BY parent_id ASC, entity_id ASC"),
                   [&](CachedEntityRecord&& record) {
                       // The set spans all batches, so an entity cached under both type names is
                       // returned once even if its rows name parents in different batches.
                       if (seen.insert(record.entity_id).second) records.push_back(std::move(record));
                   });
    return records;
}

UserNameLookup buildUserNameLookup(EntityCacheStore& store, const std::vector<CachedEntityRecord>& operations) {
    std::vector<std::string> userIds;
    std::set<std::string> rowIds;
    for (const CachedEntityRecord& operation : operations) {
        std::string user = trimmedPayloadText(operation, "modified_by_user_id");
        if (!user.empty()) userIds.push_back(std::move(user));
        // A correction may target the row by its cache id or by the entity id in its payload, so
        // both are collected.
        std::string own = trimText(operation.entity_id);
        if (!own.empty()) rowIds.insert(std::move(own));
        std::string named = trimmedPayloadText(operation, "entity_id");
        if (!named.empty()) rowIds.insert(std::move(named));
    }

    UserNameLookup lookup;
    // Without row ids no correction could match, and the scan of the business operations is
    // skipped.
    if (!rowIds.empty()) {
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The LIKE only narrows the rows by text. Whether a row really is a correction is
            // decided by parsing its payload, and rows that give no note are passed over.
            db.forEachRow(
                "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                "operation <> 'delete' AND payload_json LIKE '%correction%'",
                {}, [&](const Json& row) {
                    const Json& text = row.contains("payload_json") ? row.at("payload_json") : Json();
                    std::optional<CashCorrectionNote> note =
                        parseCashCorrectionNote(text.is_string() ? text.get<std::string>() : std::string());
                    if (!note) return;
                    for (const std::string& target : note->targets) {
                        if (rowIds.count(target) == 0) continue;
                        const auto held = lookup.corrections.find(target);
                        if (held == lookup.corrections.end()) {
                            // The note is copied because one correction can name several targets.
                            lookup.corrections.emplace(target, *note);
                        } else if (compareUtf16(note->occurred_at, held->second.occurred_at) > 0) {
                            held->second = *note;
                        }
                    }
                    if (!note->actor_user_id.empty()) userIds.push_back(note->actor_user_id);
                });
        });
    }

    // Must follow the scan, which adds the correctors to the ids gathered from the operations.
    if (!userIds.empty()) {
        for (const CachedEntityRecord& user : loadCachedEntitiesByIds(store, "users", userIds)) {
            std::string name = trimmedPayloadText(user, "full_name");
            // The login stands in for a missing full name; a user with neither gets no entry, so a
            // reader of the lookup must expect ids without a name.
            if (name.empty()) name = trimmedPayloadText(user, "login");
            if (name.empty()) continue;
            lookup.names[trimText(user.entity_id)] = std::move(name);
        }
    }
    return lookup;
}

}  // namespace nurv
