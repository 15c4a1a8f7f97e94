#include "cache/store/rental_point_rows.h"

#include "cache/store/timeline_projection_backfill.h"
#include "core/base/text.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>

namespace nurv {

namespace {

// The columns of kCachedPayloadColumns (the type is the read's own), then
// the order columns (kOrderColumnsAt on), then an item's parent.
constexpr const char* kRentalRowColumns =
    "'rentals', entity_id, payload_json, operation, revision, point_id, changed_at, cached_at, rowid";
constexpr const char* kRentalItemRowColumns =
    "'rental_items', entity_id, payload_json, operation, revision, point_id, changed_at, cached_at, rowid, "
    "parent_id";
constexpr int kOrderColumnsAt = 6;
constexpr int kParentColumn = 9;

constexpr std::size_t kParentBatchSize = 400;

// The places of rows in the cache's order "changed_at DESC, revision DESC,
// cached_at DESC, rowid DESC" (texts by their bytes, a missing change time
// after every present one; the row id makes it total). The reads leave the
// order to this: SQLite's sorter would copy every payload through its
// temporary tree, where this keeps the order columns only, their texts in
// one buffer reused from read to read.
class NewestFirstOrder {
public:
    void clear() {
        text_.clear();
        keys_.clear();
    }

    // The order columns of `row` (kOrderColumnsAt on) and its revision.
    void add(const SqliteStatement& row, std::int64_t revision) {
        enum Column { changed = kOrderColumnsAt, cached, rowId };
        Key key;
        key.revision = revision;
        key.rowId = row.columnInt64(rowId);
        key.hasChangedAt = !row.columnIsNull(changed);
        if (key.hasChangedAt) key.changedAt = keep(row.columnText(changed));
        key.cachedAt = keep(row.columnText(cached));
        keys_.push_back(key);
    }

    std::size_t size() const { return keys_.size(); }

    // The positions of the added rows, newest first.
    std::vector<std::size_t> positions() const {
        std::vector<std::size_t> order(keys_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(),
                  [this](std::size_t a, std::size_t b) { return newer(keys_[a], keys_[b]); });
        return order;
    }

private:
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    struct Key {
        std::int64_t revision = 0;
        std::int64_t rowId = 0;
        bool hasChangedAt = false;
        Span changedAt;
        Span cachedAt;
    };

    Span keep(std::string_view text) {
        const Span span{text_.size(), text.size()};
        text_.append(text);
        return span;
    }
    std::string_view textOf(Span span) const { return std::string_view(text_).substr(span.at, span.size); }

    bool newer(const Key& a, const Key& b) const {
        if (a.hasChangedAt != b.hasChangedAt) return a.hasChangedAt;
        if (a.hasChangedAt) {
            const int changed = textOf(a.changedAt).compare(textOf(b.changedAt));
            if (changed != 0) return changed > 0;
        }
        if (a.revision != b.revision) return a.revision > b.revision;
        const int cached = textOf(a.cachedAt).compare(textOf(b.cachedAt));
        if (cached != 0) return cached > 0;
        return a.rowId > b.rowId;
    }

    std::string text_;
    std::vector<Key> keys_;
};

// Moves `rows` into `out` newest first.
void appendNewestFirst(std::vector<CachedEntityRecord>& rows, const NewestFirstOrder& order,
                       std::vector<CachedEntityRecord>& out) {
    if (rows.size() == 1) {
        out.push_back(std::move(rows.front()));
        return;
    }
    for (std::size_t position : order.positions()) out.push_back(std::move(rows[position]));
}

// The indexes the reads name: the type and point index for a point's
// rentals, the parent index for their items.
constexpr const char* kRentalsByPointIndex = " INDEXED BY idx_next_entity_type_point";
constexpr const char* kItemsByParentIndex = " INDEXED BY idx_next_timeline_parent";

// The stored text point ids of live rentals, each once, in index order:
// one seek per id on the point index instead of a walk over every rental.
// (The cache stores a point id as text or none.)
std::vector<std::string> storedRentalPointIds(SqliteDatabase& db, const std::string& index) {
    const std::string select = "SELECT point_id FROM next_entity_cache" + index +
                               " WHERE entity_type = 'rentals' AND operation <> 'delete' AND point_id ";
    std::vector<std::string> ids;
    for (bool first = true;; first = false) {
        std::optional<std::string> next;
        db.forEachStatementRow(select + (first ? ">= ?" : "> ?") + " ORDER BY point_id LIMIT 1",
                               {ids.empty() ? std::string() : ids.back()}, [&](const SqliteStatement& row) {
                                   if (row.columnIsText(0)) next = std::string(row.columnText(0));
                               });
        if (!next) return ids;
        ids.push_back(std::move(*next));
    }
}

}  // namespace

void forEachRentalRowOutsidePoints(EntityCacheStore& store, const std::vector<std::string>& excludedPointIds,
                                   const std::function<void(CachedEntityRecord&&)>& onRow) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    const std::string index = kRentalsByPointIndex;
    const std::string select = std::string("SELECT ") + kRentalRowColumns + " FROM next_entity_cache" + index +
                               " WHERE entity_type = 'rentals' AND operation <> 'delete' AND ";

    // Each kept point is one range of the index; the rows of all ranges are
    // then put in the cache's order together.
    std::vector<CachedEntityRecord> rows;
    NewestFirstOrder order;
    const auto readRange = [&](const std::string& condition, const SqlParams& params) {
        db->forEachStatementRow(select + condition, params, [&](const SqliteStatement& row) {
            rows.push_back(readEntityPayloadColumns(row));
            order.add(row, rows.back().revision);
        });
    };
    readRange("point_id IS NULL", {});
    for (const std::string& id : storedRentalPointIds(*db, index)) {
        if (std::find(excludedPointIds.begin(), excludedPointIds.end(), id) == excludedPointIds.end()) {
            readRange("point_id = ?", {id});
        }
    }
    for (std::size_t position : order.positions()) onRow(std::move(rows[position]));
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
    const std::string index = kItemsByParentIndex;
    std::vector<CachedEntityRecord> rows;
    // The parent index gives the rows parent by parent; each parent's rows
    // are put newest first as they are complete.
    std::vector<CachedEntityRecord> parentRows;
    NewestFirstOrder parentOrder;
    std::string parent;
    const auto endParent = [&] {
        if (!parentRows.empty()) appendNewestFirst(parentRows, parentOrder, rows);
        parentRows.clear();
        parentOrder.clear();
    };
    for (std::size_t start = 0; start < wanted.size(); start += kParentBatchSize) {
        const std::size_t count = std::min(kParentBatchSize, wanted.size() - start);
        const SqlParams params(wanted.begin() + static_cast<std::ptrdiff_t>(start),
                               wanted.begin() + static_cast<std::ptrdiff_t>(start + count));
        db->forEachStatementRow(std::string("SELECT ") + kRentalItemRowColumns + " FROM next_entity_cache" + index +
                                    " WHERE entity_type = 'rental_items' AND operation <> 'delete' AND parent_id IN (" +
                                    sqlPlaceholders(count) + ") ORDER BY parent_id",
                                params, [&](const SqliteStatement& row) {
                                    const std::string_view rowParent = row.columnText(kParentColumn);
                                    if (rowParent != parent) {
                                        endParent();
                                        parent.assign(rowParent);
                                    }
                                    parentRows.push_back(readEntityPayloadColumns(row));
                                    parentOrder.add(row, parentRows.back().revision);
                                });
    }
    endParent();
    return rows;
}

}  // namespace nurv
