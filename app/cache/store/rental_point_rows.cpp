#include "cache/store/rental_point_rows.h"

#include "cache/store/timeline_projection_backfill.h"
#include "core/base/text.h"
#include "core/database/rental_item_points.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace nurv {

namespace {

// The columns of kCachedPayloadColumns (the type is the read's own), then
// the order columns.
constexpr const char* kRentalRowColumns =
    "'rentals', entity_id, payload_json, operation, revision, point_id, changed_at, cached_at, rowid";
constexpr const char* kRentalItemRowColumns = "'rental_items', entity_id, payload_json, operation, revision, point_id";

constexpr const char* kNewestFirst = " ORDER BY changed_at DESC, revision DESC, cached_at DESC, rowid DESC";

constexpr std::size_t kParentBatchSize = 400;

// A rental's items newest first (after their parents in descending order),
// as the point-ordered items index gives them read backwards.
constexpr const char* kItemsNewestFirst =
    " ORDER BY parent_id DESC, changed_at DESC, revision DESC, cached_at DESC, rowid DESC";

// A rental row with the columns of its place in the cache's order.
struct OrderedRentalRow {
    CachedEntityRecord record;
    std::optional<std::string> changedAt;
    std::string cachedAt;
    std::int64_t rowId = 0;
};

OrderedRentalRow readOrderedRentalRow(const SqliteStatement& row) {
    enum Column { changed = 6, cached, rowId };
    OrderedRentalRow ordered;
    ordered.record = readEntityPayloadColumns(row);
    if (!row.columnIsNull(changed)) ordered.changedAt = std::string(row.columnText(changed));
    ordered.cachedAt = std::string(row.columnText(cached));
    ordered.rowId = row.columnInt64(rowId);
    return ordered;
}

// SQLite's order of kNewestFirst: texts by their bytes, a missing change
// time after every present one.
bool newerInCache(const OrderedRentalRow& a, const OrderedRentalRow& b) {
    if (a.changedAt.has_value() != b.changedAt.has_value()) return a.changedAt.has_value();
    if (a.changedAt && *a.changedAt != *b.changedAt) return *a.changedAt > *b.changedAt;
    if (a.record.revision != b.record.revision) return a.record.revision > b.record.revision;
    if (a.cachedAt != b.cachedAt) return a.cachedAt > b.cachedAt;
    return a.rowId > b.rowId;
}

// The indexes the reads name: the type and point index for a point's
// rentals; for their items the point-ordered items index, and the parent
// index for the items of named rentals.
constexpr const char* kRentalsByPointIndex = " INDEXED BY idx_next_entity_type_point";
constexpr const char* kItemsByPointIndex = " INDEXED BY idx_next_rental_items_point_order";
constexpr const char* kItemsByParentIndex = " INDEXED BY idx_next_timeline_parent";

// The running rentals are a few of a season's: their range of the lifecycle
// index, sorted, instead of a walk over every rental in the cache's order.
constexpr const char* kOpenRentalsIndex = " INDEXED BY idx_next_timeline_type_lifecycle_sort";

constexpr const char* kLiveItemsWhere = " WHERE entity_type = 'rental_items' AND operation <> 'delete' AND ";

// The stored text point ids of live rentals, each once, in index order:
// one seek per id on the point index instead of a walk over every rental.
// (The cache stores a point id as text or none.)
std::vector<std::string> storedRentalPointIds(SqliteDatabase& db, const std::string& index) {
    const std::string select = "SELECT point_id FROM next_entity_cache" + index +
                               " WHERE entity_type = 'rentals' AND operation <> 'delete' AND point_id ";
    std::vector<std::string> ids;
    const auto nextAfter = [&](SqliteStatement& statement, const Json& bound) {
        statement.bind({bound});
        if (!statement.step() || !statement.columnIsText(0)) return false;
        ids.emplace_back(statement.columnText(0));
        return true;
    };
    SqliteStatement first(db.handle(), select + ">= ? ORDER BY point_id LIMIT 1");
    if (!nextAfter(first, std::string())) return ids;
    SqliteStatement next(db.handle(), select + "> ? ORDER BY point_id LIMIT 1");
    while (nextAfter(next, ids.back())) {
    }
    return ids;
}

}  // namespace

void forEachRentalRowOutsidePoints(EntityCacheStore& store, const std::vector<std::string>& excludedPointIds,
                                   const std::function<void(CachedEntityRecord&&)>& onRow) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    const std::string index = kRentalsByPointIndex;
    const std::string select = std::string("SELECT ") + kRentalRowColumns + " FROM next_entity_cache" + index +
                               " WHERE entity_type = 'rentals' AND operation <> 'delete' AND ";

    // Each kept point is one range of the index, already in the cache's
    // order; the rows of several ranges are merged into that order.
    std::vector<std::vector<OrderedRentalRow>> ranges;
    const auto readRange = [&](const std::string& condition, const SqlParams& params) {
        std::vector<OrderedRentalRow> rows;
        db->forEachStatementRow(select + condition + kNewestFirst, params,
                                [&](const SqliteStatement& row) { rows.push_back(readOrderedRentalRow(row)); });
        if (!rows.empty()) ranges.push_back(std::move(rows));
    };
    readRange("point_id IS NULL", {});
    for (const std::string& id : storedRentalPointIds(*db, index)) {
        if (std::find(excludedPointIds.begin(), excludedPointIds.end(), id) == excludedPointIds.end()) {
            readRange("point_id = ?", {id});
        }
    }

    if (ranges.size() == 1) {
        for (OrderedRentalRow& row : ranges.front()) onRow(std::move(row.record));
        return;
    }
    std::vector<OrderedRentalRow> merged;
    for (std::vector<OrderedRentalRow>& range : ranges) {
        std::move(range.begin(), range.end(), std::back_inserter(merged));
    }
    std::stable_sort(merged.begin(), merged.end(), newerInCache);
    for (OrderedRentalRow& row : merged) onRow(std::move(row.record));
}

std::vector<CachedEntityRecord> loadOpenRentalRows(EntityCacheStore& store) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    const std::vector<std::string> types = {"rentals"};
    backfillTimelineProjection(*db, types);
    backfillLifecycleProjection(*db, types);
    std::vector<CachedEntityRecord> rows;
    db->forEachStatementRow(std::string("SELECT ") + kRentalRowColumns + " FROM next_entity_cache" + kOpenRentalsIndex +
                                " WHERE entity_type = 'rentals' AND operation <> 'delete' AND lifecycle_key = 'open'" +
                                kNewestFirst,
                            {}, [&](const SqliteStatement& row) { rows.push_back(readEntityPayloadColumns(row)); });
    return rows;
}

std::vector<CachedEntityRecord> loadRentalItemRowsOfRentals(EntityCacheStore& store,
                                                            const std::vector<std::string>& rentalIds) {
    std::vector<std::string> wanted;
    wanted.reserve(rentalIds.size());
    for (const std::string& id : rentalIds) {
        std::string trimmed = trimText(id);
        if (!trimmed.empty()) wanted.push_back(std::move(trimmed));
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (wanted.empty()) return {};

    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    backfillTimelineProjection(*db, {"rental_items"});
    // One statement for every batch: a short last batch is filled with
    // nulls, which match no parent.
    const std::size_t batch = std::min(kParentBatchSize, wanted.size());
    SqliteStatement select(db->handle(), std::string("SELECT ") + kRentalItemRowColumns + " FROM next_entity_cache" +
                                             kItemsByParentIndex + kLiveItemsWhere + "parent_id IN (" +
                                             sqlPlaceholders(batch) + ")" + kItemsNewestFirst);
    std::vector<CachedEntityRecord> rows;
    SqlParams params;
    for (std::size_t start = 0; start < wanted.size(); start += batch) {
        params.assign(wanted.begin() + static_cast<std::ptrdiff_t>(start),
                      wanted.begin() + static_cast<std::ptrdiff_t>(std::min(start + batch, wanted.size())));
        params.resize(batch);
        select.bind(params);
        while (select.step()) rows.push_back(readEntityPayloadColumns(select));
    }
    return rows;
}

std::vector<CachedEntityRecord> loadRentalItemRowsOfPointRentals(EntityCacheStore& store,
                                                                 const std::vector<CachedEntityRecord>& rentals) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    if (rentalItemPointsPending(*db)) {
        std::vector<std::string> ids;
        for (const CachedEntityRecord& rental : rentals) ids.push_back(rental.entity_id);
        return loadRentalItemRowsOfRentals(store, ids);
    }
    // A rental stored under its exact trimmed id finds its items in the range
    // of its point; one stored with blanks around its id (whose items name it
    // trimmed) is sought by parent, unless a rental of the trimmed id is
    // among them, whose range holds the same items.
    std::vector<std::string> points;
    std::unordered_set<std::string_view> exactIds;
    std::vector<std::string> paddedIds;
    for (const CachedEntityRecord& rental : rentals) {
        const std::string_view id = trimmedView(rental.entity_id);
        if (id.empty()) continue;
        if (id.size() != rental.entity_id.size()) {
            paddedIds.emplace_back(id);
            continue;
        }
        exactIds.insert(id);
        points.push_back(rental.point_id.value_or(""));
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::erase_if(paddedIds, [&](const std::string& id) { return exactIds.contains(id); });

    backfillTimelineProjection(*db, {"rental_items"});
    std::vector<CachedEntityRecord> rows;
    if (!points.empty()) {
        SqliteStatement select(db->handle(), std::string("SELECT ") + kRentalItemRowColumns +
                                                 " FROM next_entity_cache" + kItemsByPointIndex + kLiveItemsWhere +
                                                 "rental_point_id = ?" + kItemsNewestFirst);
        for (const std::string& point : points) {
            select.bind({point});
            while (select.step()) rows.push_back(readEntityPayloadColumns(select));
        }
    }
    if (paddedIds.empty()) return rows;
    // A padded rental's items can also stand in a range read above, when a
    // rental of the trimmed id that is no longer live left them its point.
    std::unordered_set<std::string> read;
    for (const CachedEntityRecord& row : rows) read.insert(row.entity_id);
    for (CachedEntityRecord& row : loadRentalItemRowsOfRentals(store, paddedIds)) {
        if (!read.contains(row.entity_id)) rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace nurv
