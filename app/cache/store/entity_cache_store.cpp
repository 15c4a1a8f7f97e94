/*
 * Writes, back-fills and reads the rows of next_entity_cache. A write derives the cash, timeline
 * and rental point columns from the payload in the same statement that stores it, then updates
 * dependent item rows and hands changes of analytics source types to the projection hook. Reads go
 * through openPrepared, turn the query into one WHERE clause with positional values, and stream
 * rows to a callback either newest first, by a list of rowids, or in rowid pages. Ordered reads of
 * cash types first bring stale derived columns up to date, because their filters test those
 * columns. The SQL builders are shared so that reads meant to agree use the same conditions and
 * order.
 */
#include "cache/store/entity_cache_store.h"

#include "cache/store/entity_cache_schema.h"
#include "cache/store/entity_row_projection.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/rental_item_points.h"
#include "core/json/lenient_values.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace nurv {

namespace {

// Rows handled per back-fill transaction, which bounds how long one page holds the database. The
// loop also compares against it to recognise the last page, so the LIMIT and that test must use
// the same value.
constexpr int kBackfillPageSize = 1000;

// Keeps a missing value apart from an empty text: nothing becomes JSON null, while "" stays "".
Json optionalJson(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

// Treats a member set to JSON null like one that is absent, so callers fall through to their
// default. The pointer refers into `payload` and is valid only as long as that object lives
// unchanged.
const Json* presentMember(const Json& payload, std::string_view key) {
    const Json* member = findMember(payload, key);
    return member != nullptr && !member->is_null() ? member : nullptr;
}

// The stored payload of a row as an object; nothing for anything else.
std::optional<Json> decodeStoredPayload(const Json& stored) {
    // A null column counts as an empty object, whereas text that does not parse, or parses to
    // something else such as [1], yields nothing. Callers can therefore tell "no members" from
    // "unusable".
    const std::string text = stored.is_null() ? std::string("{}") : jsonTextForm(stored);
    std::optional<Json> decoded = tryParseJson(text);
    if (!decoded || !decoded->is_object()) return std::nullopt;
    return decoded;
}

// Shared by the list reads and the single lookup, so both agree on which row of an entity is the
// newest. SQLite sorts NULL lowest, so under DESC rows without changed_at come after all dated
// ones. The leading space lets it follow a WHERE clause directly.
constexpr const char* kSelectOrder = " ORDER BY changed_at DESC, revision DESC, cached_at DESC";

}  // namespace

// The database and clock are kept by reference and must outlive the store; the hook is owned by
// it. An empty hook is allowed, and writes then skip the projection.
EntityCacheStore::EntityCacheStore(MainDatabase& database, Clock& clock, AnalyticsProjectionHook projection)
    : database_(database), clock_(clock), projection_(std::move(projection)) {}

// The schema set-up must run outside any transaction, so the first call on a store has to come
// before BEGIN. runEntityCacheTransaction keeps this order by calling openPrepared first; calls
// made later from inside its action return at the flag.
void EntityCacheStore::ensureEntityCacheSchemaOnce(SqliteDatabase& db) {
    if (schemaReady_) return;
    ensureEntityCacheSchema(db);
    // Set only after the set-up has returned, since an exception must leave the flag false.
    schemaReady_ = true;
}

std::shared_ptr<SqliteDatabase> EntityCacheStore::openPrepared() {
    std::shared_ptr<SqliteDatabase> db = database_.open();
    ensureEntityCacheSchemaOnce(*db);
    return db;
}

void EntityCacheStore::upsertEntityCacheRow(SqliteDatabase& db, const std::optional<std::string>& changedAt,
                                            const std::string& entityId, std::string_view entityType,
                                            const Json& payload, std::optional<std::int64_t> revision,
                                            const std::string& operation) {
    // The point id is left unset here, so the write takes it from the payload's point_id. A caller
    // that needs another point has to use writeEntityCacheRecord with its own options.
    EntityCacheWriteOptions options;
    options.revision = revision;
    options.changedAt = changedAt;
    writeEntityCacheRecord(db, clock_.now().toUtc().toIso8601(), entityId, entityType, operation, payload, options);
}

// Runs several statements on `db` and opens no transaction itself: the row, the item points and
// the projection stay consistent only if the caller wraps them in one, as
// runEntityCacheTransaction does. `cachedAt` is taken as given, so a batch can share one cache
// time.
void EntityCacheStore::writeEntityCacheRecord(SqliteDatabase& db, const std::string& cachedAt,
                                              const std::string& entityId, std::string_view entityType,
                                              const std::string& operation, const Json& payload,
                                              const EntityCacheWriteOptions& options) {
    // The row is stored under the canonical name, and the later comparisons with "rentals" and
    // "rental_items" rely on that form too.
    const std::string type = canonicalEntityType(entityType);
    const bool isSource = isAnalyticsSourceEntityType(type);
    // Turning the analytics update off skips the hook and the decoding of the old payload, but not
    // the existence test: a source row is still updated in place.
    const bool runAnalytics = isSource && options.analyticsUpdate;

    bool exists = false;
    std::optional<Json> previous;
    if (isSource) {
        // Must run before the write, which overwrites the old payload that the hook receives as
        // previousPayload. That payload stays empty for a new row and for a stored one that is not
        // a JSON object.
        const std::optional<Json> stored = db.queryOne(
            "SELECT payload_json, operation FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? LIMIT 1",
            {type, entityId});
        exists = stored.has_value();
        if (exists && runAnalytics) previous = decodeStoredPayload((*stored)["payload_json"]);
    }

    const Json* payloadRevision = presentMember(payload, "revision");
    // Takes the caller's revision first, then the payload's, read leniently, then 1. With
    // options.revision unset and a payload of {"revision": 7} the row gets 7; with {"revision":
    // null} it gets 1.
    const std::int64_t revision =
        options.revision ? *options.revision : toIntLenient(payloadRevision ? *payloadRevision : Json(), 1);
    // Only the changed_at column uses this fallback chain. The two projections below receive
    // options.changedAt as the caller gave it, possibly empty, and look at the payload themselves.
    std::optional<std::string> changedAt = options.changedAt;
    if (!changedAt) changedAt = memberText(payload, "updated_at");
    if (!changedAt) changedAt = memberText(payload, "created_at");

    const CashRowBusinessKey cash = cashRowBusinessKey(cachedAt, options.changedAt, type, payload);
    const EntityTimelineProjection timeline = businessTimestampCandidates(cachedAt, options.changedAt, type, payload);

    const std::optional<std::string> pointId = options.pointId ? options.pointId : memberText(payload, "point_id");
    // Both statements below bind this one list by position: sixteen column values, then type and
    // id. The two keys stand last because the UPDATE uses them in its WHERE clause, and the INSERT
    // lists its columns in the same order. A new column must be added at the same place in the
    // list and in both statements, with one more placeholder in each.
    const SqlParams values = {
        payload.dump(),
        operation,
        revision,
        optionalJson(pointId),
        optionalJson(changedAt),
        cachedAt,
        optionalJson(cash.business_date),
        optionalJson(cash.cash_shift_id),
        cash.cache_projection_version,
        timeline.timeline_at.value_or(""),
        timeline.status_key,
        timeline.lifecycle_key,
        optionalJson(timeline.parent_id),
        timeline.timeline_projection_version,
        timeline.lifecycle_projection_version,
        optionalJson(type == "rental_items" ? rentalPointOfParent(db, timeline.parent_id) : std::nullopt),
        type,
        entityId,
    };
    // A source row that exists is updated in place and keeps its rowid. Other types use INSERT OR
    // REPLACE, which removes the old row and adds a new one, so their rowid can change with each
    // write. A source row not found above uses a plain INSERT, so a conflict on the key raises an
    // error instead of silently replacing a row whose old payload was not read.
    if (isSource && exists) {
        db.execute(
            "UPDATE next_entity_cache SET payload_json = ?, operation = ?, revision = ?, point_id = ?, changed_at = ?, "
            "cached_at = ?, business_date = ?, cash_shift_id = ?, cache_projection_version = ?, timeline_at = ?, "
            "status_key = ?, lifecycle_key = ?, parent_id = ?, timeline_projection_version = ?, "
            "lifecycle_projection_version = ?, rental_point_id = ? WHERE entity_type = ? AND entity_id = ?",
            values);
    } else {
        db.execute(std::string(isSource ? "INSERT" : "INSERT OR REPLACE") +
                       " INTO next_entity_cache (payload_json, operation, revision, point_id, changed_at, cached_at, "
                       "business_date, cash_shift_id, cache_projection_version, timeline_at, status_key, "
                       "lifecycle_key, parent_id, timeline_projection_version, lifecycle_projection_version, "
                       "rental_point_id, entity_type, entity_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?)",
                   values);
    }
    // Items copy their point from the parent rental when they are written. A rental written after
    // its items, or moved to another point, must therefore pass its point on to them here, once
    // its own row is stored.
    if (type == "rentals") refreshItemPointsOfRental(db, entityId, pointId, operation);

    // Last step, so the hook finds the new row and the item points already in place on the same
    // connection. An exception from it leaves this method, and the surrounding transaction decides
    // what happens to the row.
    if (runAnalytics && projection_) {
        AnalyticsEntityChange change;
        change.entityId = entityId;
        change.entityType = type;
        change.payload = payload;
        change.previousPayload = std::move(previous);
        change.tablesReady = true;
        projection_(db, change);
    }
}

// The names are matched as stored, without adding aliases, so a caller must pass both names of a
// cash type. When nothing is stale, each name costs one query that finds no rows.
void EntityCacheStore::backfillCashProjection(SqliteDatabase& db, const std::vector<std::string>& entityTypes) {
    for (const std::string& type : entityTypes) {
        // The cursor starts afresh for each type, because entity ids are ordered within one type
        // only.
        std::optional<std::string> cursor;
        while (true) {
            // Reading and updating a page share one transaction, so the projected values belong to
            // the payloads just read. Pages finished earlier stay committed if a later one fails,
            // and the next run picks up only the rows still below the version.
            const auto [count, last] = db.transaction([&] {
                std::string sql =
                    "SELECT entity_type, entity_id, payload_json, changed_at, cached_at FROM next_entity_cache "
                    "WHERE entity_type = ? AND cache_projection_version < 3";
                SqlParams params = {type};
                // Moving past the last id guarantees progress even if a row's new version were
                // still below 3; the version test alone could then select the same page again.
                if (cursor) {
                    sql += " AND entity_id > ?";
                    params.push_back(*cursor);
                }
                sql += " ORDER BY entity_id ASC LIMIT ?";
                params.push_back(kBackfillPageSize);
                const std::vector<Json> rows = db.query(sql, params);
                for (const Json& row : rows) {
                    // An unusable payload is projected as an empty object, so one bad row neither
                    // stops the page nor is passed over.
                    const Json payload = decodeStoredPayload(row["payload_json"]).value_or(Json::object());
                    const std::string rowType = jsonTextForm(row["entity_type"]);
                    const std::string cachedAt = jsonTextForm(row["cached_at"]);
                    const std::optional<std::string> changedAt =
                        row["changed_at"].is_null() ? std::nullopt
                                                    : std::optional<std::string>(jsonTextForm(row["changed_at"]));
                    const CashRowBusinessKey cash = cashRowBusinessKey(cachedAt, changedAt, rowType, payload);
                    const EntityTimelineProjection timeline =
                        businessTimestampCandidates(cachedAt, changedAt, rowType, payload);
                    // Only derived columns change; payload, revision and both time columns stay as
                    // they were, so the back-fill does not move a row in the newest-first order.
                    // The repeated version test leaves alone a row that is already current.
                    db.execute(
                        "UPDATE next_entity_cache SET business_date = ?, cash_shift_id = ?, "
                        "cache_projection_version = ?, timeline_at = ?, status_key = ?, lifecycle_key = ?, "
                        "parent_id = ?, timeline_projection_version = ?, lifecycle_projection_version = ? "
                        "WHERE entity_type = ? AND entity_id = ? AND cache_projection_version < 3",
                        {optionalJson(cash.business_date), optionalJson(cash.cash_shift_id),
                         cash.cache_projection_version, timeline.timeline_at.value_or(""), timeline.status_key,
                         timeline.lifecycle_key, optionalJson(timeline.parent_id), timeline.timeline_projection_version,
                         timeline.lifecycle_projection_version, row["entity_type"], row["entity_id"]});
                    // The UPDATE does not set rental_point_id, so an item's point is refreshed
                    // separately, after its parent_id has been stored.
                    if (rowType == "rental_items") refreshPointOfRentalItem(db, jsonTextForm(row["entity_id"]));
                }
                return std::pair<std::size_t, std::string>(
                    rows.size(), rows.empty() ? std::string() : jsonTextForm(rows.back()["entity_id"]));
            });
            // A short page is the last one. With 2500 stale rows the pages hold 1000, 1000 and 500
            // and the loop ends; with exactly 1000, a second, empty page ends it.
            if (count < static_cast<std::size_t>(kBackfillPageSize)) break;
            cursor = last;
        }
    }
}

// The second name lets a read find rows stored under the path form, since writes through this
// store use the canonical one. A result of two names is also how the readers know that an entity
// id may occur twice.
std::vector<std::string> entityTypeWithAliases(std::string_view entityType) {
    std::string canonical = canonicalEntityType(entityType);
    if (canonical == "cash_shifts") return {canonical, "cash/shifts"};
    if (canonical == "cash_operations") return {canonical, "cash/operations"};
    return {canonical};
}

// The caller must bind exactly `count` values for it, in the place where the clause stands. A
// count of 0 gives an empty list, which SQLite accepts and which matches no row.
std::string entityTypeInClause(std::size_t count) { return "entity_type IN (" + sqlPlaceholders(count) + ")"; }

std::string sqlPlaceholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
    return text;
}

// For point id " p1 " and the list {"p1", "", "p2"} this adds "point_id IN (?, ?)" and the values
// p1, p2. With no point left neither vector changes, and the read covers every point.
void appendPointCondition(std::vector<std::string>& conditions, SqlParams& params, std::string_view pointId,
                          const std::vector<std::string>& pointIds) {
    std::vector<std::string> points;
    auto addPoint = [&](std::string_view point) {
        std::string trimmed = trimText(point);
        if (!trimmed.empty() && std::find(points.begin(), points.end(), trimmed) == points.end()) {
            points.push_back(std::move(trimmed));
        }
    };
    addPoint(pointId);
    for (const std::string& point : pointIds) addPoint(point);
    if (points.size() == 1) {
        conditions.push_back("point_id = ?");
    } else if (points.size() > 1) {
        std::string clause = "point_id IN (";
        for (std::size_t i = 0; i < points.size(); ++i) clause += i == 0 ? "?" : ", ?";
        conditions.push_back(clause + ")");
    }
    // Values go in at the end in the order of their placeholders, so the call must come at the
    // same position among the conditions as among the values.
    params.insert(params.end(), points.begin(), points.end());
}

std::vector<CachedEntityRecord> EntityCacheStore::queryEntityCacheRows(std::string_view entityType,
                                                                       const EntityCacheQuery& query) {
    std::vector<CachedEntityRecord> records;
    forEachEntityCacheRow(entityType, query,
                          [&records](CachedEntityRecord&& record) { records.push_back(std::move(record)); });
    return records;
}

namespace {

// The WHERE clause and its values of a row read of one entity type (both
// names of a cash type) under the query's filters.
struct EntityRowFilter {
    std::string where;
    SqlParams params;
    bool byPoint = false;  // a point condition is among the conditions
};

// Conditions and values grow in step because the placeholders are positional. For one type, point
// p1 and a start date, the clause is "entity_type IN (?) AND operation <> 'delete' AND point_id =
// ? AND business_date >= ?" with three values: type, point, date. The operation test carries none.
// Callers may append further conditions only after this clause, with their values after these.
EntityRowFilter entityRowFilter(const std::vector<std::string>& names, const EntityCacheQuery& query) {
    std::vector<std::string> conditions = {entityTypeInClause(names.size())};
    SqlParams params(names.begin(), names.end());
    if (!query.includeDeleted) conditions.push_back("operation <> 'delete'");

    const std::size_t beforePoint = conditions.size();
    appendPointCondition(conditions, params, query.pointId, query.pointIds);

    // Each condition passed here must hold exactly one placeholder. A blank value drops the
    // condition; a set one also leaves out rows whose column is NULL, since such a comparison is
    // not true in SQL.
    const auto addFilter = [&](const std::string& value, const char* condition) {
        std::string trimmed = trimText(value);
        if (trimmed.empty()) return;
        conditions.push_back(condition);
        params.push_back(std::move(trimmed));
    };
    // Compares the number of conditions rather than the query's fields, so a point list made only
    // of blanks does not count as a point filter. It must be taken before the date and shift
    // filters are added.
    const bool byPoint = conditions.size() > beforePoint;
    addFilter(query.businessDateFrom, "business_date >= ?");
    addFilter(query.businessDateTo, "business_date <= ?");
    addFilter(query.cashShiftId, "cash_shift_id = ?");

    EntityRowFilter filter;
    filter.byPoint = byPoint;
    for (std::size_t i = 0; i < conditions.size(); ++i) filter.where += (i == 0 ? "" : " AND ") + conditions[i];
    filter.params = std::move(params);
    return filter;
}

}  // namespace

namespace {

// The point index a filtered read names, and the order of its rows.
// Without the index SQLite walks the type's change-time index for the order
// and reads every row of the type, other points' included, to test its
// point; on the point index it reads only the point's rows (the point test
// needs the index alone) and sorts them. Cash reads keep their own date
// indexes. Rows of equal change time, revision and cache time stand the
// later written first, on the point index too, as the change-time index
// walked newest first gives them; cash reads keep the order their indexes
// give.
std::string orderedRowRead(const char* columns, std::string_view entityType, const EntityRowFilter& filter) {
    // INDEXED BY is a demand, not a hint: SQLite refuses the statement when the index is missing
    // or unusable. The schema must be prepared first, and the index may be named only when a point
    // condition is present.
    const bool cash = isCashEntityType(entityType);
    const char* index = filter.byPoint && !cash ? " INDEXED BY idx_next_entity_type_point" : "";
    return std::string("SELECT ") + columns + " FROM next_entity_cache" + index + " WHERE " + filter.where +
           kSelectOrder + (cash ? "" : ", rowid DESC");
}

}  // namespace

// The callback runs while the statement is still being stepped, so the read stays open for as long
// as the callback takes. An exception from it ends the read.
void EntityCacheStore::forEachEntityCacheRow(std::string_view entityType, const EntityCacheQuery& query,
                                             const std::function<void(CachedEntityRecord&&)>& onRow) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::vector<std::string> names = entityTypeWithAliases(entityType);
    // Must precede the read: the date and shift filters test derived columns, and a row with stale
    // ones could be missed.
    if (isCashEntityType(entityType)) backfillCashProjection(*db, names);

    const EntityRowFilter filter = entityRowFilter(names, query);
    const char* columns = query.payloadColumnsOnly ? kCachedPayloadColumns : kCachedEntityColumns;
    // One type name has one row per id (the primary key); only the two
    // names of a cash type can return an id twice.
    const bool aliases = names.size() > 1;
    // Rows arrive newest first, so the first one seen for an id is its newest and the later one,
    // under the other name, is dropped. For a type with one name the set stays empty and costs no
    // memory.
    std::unordered_set<std::string> seen;
    db->forEachStatementRow(
        orderedRowRead(columns, entityType, filter), filter.params, [&](const SqliteStatement& row) {
            CachedEntityRecord record =
                query.payloadColumnsOnly ? readEntityPayloadColumns(row) : readEntityCacheColumns(row);
            if (!aliases || seen.insert(record.entity_id).second) onRow(std::move(record));
        });
}

// Repeats the back-fill, filter, order and duplicate rule of forEachEntityCacheRow; a change to
// one must be made to the other, or pages would differ from the whole read.
std::vector<std::int64_t> EntityCacheStore::entityCacheRowIds(std::string_view entityType,
                                                              const EntityCacheQuery& query) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::vector<std::string> names = entityTypeWithAliases(entityType);
    if (isCashEntityType(entityType)) backfillCashProjection(*db, names);

    const EntityRowFilter filter = entityRowFilter(names, query);
    const bool aliases = names.size() > 1;
    std::unordered_set<std::string> seen;
    std::vector<std::int64_t> ids;
    db->forEachStatementRow(orderedRowRead("rowid, entity_id", entityType, filter), filter.params,
                            [&](const SqliteStatement& row) {
                                if (!aliases || seen.insert(std::string(row.columnText(1))).second)
                                    ids.push_back(row.columnInt64(0));
                            });
    return ids;
}

// Runs no cash back-fill, as the ids are expected from entityCacheRowIds, which has done it. Each
// id takes one bound value and SQLite limits these per statement, so a long id list has to be
// passed in pages.
void EntityCacheStore::forEachEntityCacheRowOfIds(std::string_view entityType, const EntityCacheQuery& query,
                                                  std::span<const std::int64_t> rowIds,
                                                  const std::function<void(CachedEntityRecord&&)>& onRow) {
    if (rowIds.empty()) return;
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::vector<std::string> names = entityTypeWithAliases(entityType);
    EntityRowFilter filter = entityRowFilter(names, query);
    // The ids follow the filter's own values because the rowid condition stands last in the
    // statement.
    for (const std::int64_t id : rowIds) filter.params.push_back(id);
    const char* columns = query.payloadColumnsOnly ? kCachedPayloadColumns : kCachedEntityColumns;
    // Each row is found by its rowid: on the type's index SQLite would walk
    // every row of the type for each page.
    const std::string sql = std::string("SELECT ") + columns + ", rowid FROM next_entity_cache NOT INDEXED WHERE " +
                            filter.where + " AND rowid IN (" + sqlPlaceholders(rowIds.size()) + ")";
    // The rowid is selected after the record's columns, so its zero-based index equals their
    // count: with five columns at 0 to 4 it would be 5. The counts must stay in line with the
    // column lists.
    const int rowidColumn = query.payloadColumnsOnly ? kCachedPayloadColumnCount : kCachedEntityColumnCount;
    // An IN list sets no order for the result, so the page is collected first and then handed out
    // in the order of `rowIds`. The callback thus runs after the statement has finished, and an id
    // without a matching row is skipped.
    std::unordered_map<std::int64_t, CachedEntityRecord> found;
    found.reserve(rowIds.size());
    db->forEachStatementRow(sql, filter.params, [&](const SqliteStatement& row) {
        found.emplace(row.columnInt64(rowidColumn),
                      query.payloadColumnsOnly ? readEntityPayloadColumns(row) : readEntityCacheColumns(row));
    });
    for (const std::int64_t id : rowIds) {
        const auto record = found.find(id);
        if (record != found.end()) onRow(std::move(record->second));
    }
}

namespace {

// The names of a type read in rowid order: one only.
std::vector<std::string> rowidOrderNames(std::string_view entityType) {
    // Rowid order does not put an entity's newest row first, so the rule of keeping the first row
    // seen cannot settle duplicates between two names. Refusing such types keeps these reads to
    // one row per id.
    std::vector<std::string> names = entityTypeWithAliases(entityType);
    if (names.size() > 1) throw StateError("rows of a type with two names are not read in rowid order");
    return names;
}

// The read of at most `limit` of the filter's rows with a rowid above
// `afterRowid` and at most `lastRowid`, in rowid order, its bounds added to
// the filter's values. The table's key is walked from the cursor: on a
// type's index SQLite would read every row of the type and sort them for
// each page.
std::string rowidPageRead(const std::string& columns, EntityRowFilter& filter, std::int64_t afterRowid,
                          std::int64_t lastRowid, std::size_t limit) {
    // The three values must follow the filter's in the order of the placeholders. They are added
    // to the caller's filter, so each filter serves for one call only. With afterRowid 100,
    // lastRowid 180 and limit 50, the page takes the first 50 matching rows from 101 to 180; if it
    // ends at 163, the next call starts after 163.
    filter.params.push_back(afterRowid);
    filter.params.push_back(lastRowid);
    // A limit of 0 is raised to 1, since an empty page would look to the caller like the end of
    // the rows.
    filter.params.push_back(static_cast<std::int64_t>(std::max<std::size_t>(limit, 1)));
    return "SELECT " + columns + " FROM next_entity_cache NOT INDEXED WHERE " + filter.where +
           " AND rowid > ? AND rowid <= ? ORDER BY rowid LIMIT ?";
}

}  // namespace

std::optional<std::int64_t> EntityCacheStore::forEachEntityCacheRowAfter(
    std::string_view entityType, const EntityCacheQuery& query, std::int64_t afterRowid, std::int64_t lastRowid,
    std::size_t limit, const std::function<void(CachedEntityRecord&&)>& onRow) {
    const std::vector<std::string> names = rowidOrderNames(entityType);
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    EntityRowFilter filter = entityRowFilter(names, query);
    const char* columns = query.payloadColumnsOnly ? kCachedPayloadColumns : kCachedEntityColumns;
    const std::string sql = rowidPageRead(std::string(columns) + ", rowid", filter, afterRowid, lastRowid, limit);
    const int rowidColumn = query.payloadColumnsOnly ? kCachedPayloadColumnCount : kCachedEntityColumnCount;
    std::optional<std::int64_t> last;
    db->forEachStatementRow(sql, filter.params, [&](const SqliteStatement& row) {
        // The caller passes this rowid as the next `afterRowid` and stops when none is returned. A
        // page shorter than the limit still returns its last rowid.
        last = row.columnInt64(rowidColumn);
        onRow(query.payloadColumnsOnly ? readEntityPayloadColumns(row) : readEntityCacheColumns(row));
    });
    return last;
}

EntityReadOrderKeyPage EntityCacheStore::readEntityReadOrderKeysAfter(std::string_view entityType,
                                                                      const EntityCacheQuery& query,
                                                                      std::int64_t afterRowid, std::int64_t lastRowid,
                                                                      std::size_t limit,
                                                                      std::vector<EntityReadOrderKey>& keys) {
    const std::vector<std::string> names = rowidOrderNames(entityType);
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    EntityRowFilter filter = entityRowFilter(names, query);
    const std::string sql =
        rowidPageRead("rowid, changed_at, revision, cached_at", filter, afterRowid, lastRowid, limit);
    EntityReadOrderKeyPage page;
    db->forEachStatementRow(sql, filter.params, [&](const SqliteStatement& row) {
        // Recorded before the keys are checked, so the cursor also moves past a row whose key
        // cannot be compared.
        page.lastRowid = row.columnInt64(0);
        std::optional<SqliteSortValue> changedAt = readSqliteSortValue(row, 1);
        std::optional<SqliteSortValue> revision = readSqliteSortValue(row, 2);
        std::optional<SqliteSortValue> cachedAt = readSqliteSortValue(row, 3);
        if (!changedAt || !revision || !cachedAt) {
            // Such a row is left out of `keys` while the rest of the page is still read. Once
            // `comparable` is false the collected keys are incomplete, so the caller must test it
            // before relying on them.
            page.comparable = false;
            return;
        }
        keys.push_back(
            EntityReadOrderKey{*page.lastRowid, std::move(*changedAt), std::move(*revision), std::move(*cachedAt)});
    });
    return page;
}

std::int64_t EntityCacheStore::lastEntityCacheRowid(std::string_view entityType) {
    const std::vector<std::string> names = entityTypeWithAliases(entityType);
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const Json last =
        db->queryValue("SELECT MAX(rowid) FROM next_entity_cache WHERE " + entityTypeInClause(names.size()),
                       SqlParams(names.begin(), names.end()));
    // MAX over no rows gives NULL, which is not an integer and becomes 0.
    return last.is_number_integer() ? last.get<std::int64_t>() : 0;
}

std::size_t EntityCacheStore::countEntityCacheRows(std::string_view entityType, const EntityCacheQuery& query) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::vector<std::string> names = entityTypeWithAliases(entityType);
    if (isCashEntityType(entityType)) backfillCashProjection(*db, names);
    // Deleted rows counted too: without the operation test the count reads
    // the type's index alone instead of every row of the type.
    EntityCacheQuery bound = query;
    // Set on a copy, so the caller's query keeps its own setting. With 3 live and 2 deleted rows
    // the result is 5, a bound for reserving room and not the length of the list.
    bound.includeDeleted = true;
    const EntityRowFilter filter = entityRowFilter(names, bound);
    const std::optional<Json> row =
        db->queryOne("SELECT count(*) AS n FROM next_entity_cache WHERE " + filter.where, filter.params);
    return row ? static_cast<std::size_t>(toIntLenient(row->value("n", Json()), 0)) : 0;
}

// Needs no cash back-fill, because it selects by type and id alone. With two stored names the
// shared order and LIMIT 1 pick the newer row.
std::optional<CachedEntityRecord> EntityCacheStore::findCachedEntityById(std::string_view entityType,
                                                                         const std::string& entityId) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::vector<std::string> names = entityTypeWithAliases(entityType);
    SqlParams params(names.begin(), names.end());
    params.push_back(entityId);
    const std::optional<Json> row =
        db->queryOne("SELECT * FROM next_entity_cache WHERE " + entityTypeInClause(names.size()) +
                         " AND entity_id = ?" + kSelectOrder + " LIMIT 1",
                     params);
    if (!row) return std::nullopt;
    return decodeEntityCacheRow(*row);
}

std::int64_t EntityCacheStore::reportSourceGeneration() {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    return readReportSourceGeneration(*db);
}

}  // namespace nurv
