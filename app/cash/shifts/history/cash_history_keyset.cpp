/*
 * Reads one page of cached cash rows, newest first, by continuing below the position of the last
 * row shown instead of counting an offset. loadCashHistoryPage runs one ordered query per point
 * key, or a single one without a point condition, and merges the results when there are several.
 * The cursor, the ORDER BY and the merge use the same six fields in the same order and must change
 * together. The remaining helpers produce the point keys and date texts the queries filter by.
 */
#include "cash/shifts/history/cash_history_keyset.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace nurv {

namespace {

// Positions in kCachedEntityColumns, and the business date after them.
constexpr int kKeysetTypeColumn = 0;
constexpr int kKeysetIdColumn = 1;
constexpr int kKeysetRevisionColumn = 4;
constexpr int kKeysetTimelineColumn = 7;
constexpr int kKeysetCachedAtColumn = 8;
// business_date is selected after the record columns 0 to 8, so this index moves when
// kCachedEntityColumns changes length.
constexpr int kKeysetDateColumn = 9;

auto keysetTuple(const CashHistoryCursor& c) {
    return std::tie(c.business_date, c.timeline_at, c.revision, c.cached_at, c.entity_type, c.entity_id);
}

// The merge order of the pages of several point queries: newest first.
bool compareCashRowsDescending(const CashHistoryCursor& a, const CashHistoryCursor& b) {
    return keysetTuple(a) > keysetTuple(b);
}

// The position of a read row: the columns' own texts (null as empty), as the
// keyset condition compares them.
CashHistoryCursor cashHistoryCursorFromRow(const SqliteStatement& row) {
    const auto textAt = [&row](int index) {
        if (row.columnIsNull(index)) return std::string();
        if (row.columnIsText(index)) return std::string(row.columnText(index));
        return jsonTextForm(row.columnValue(index));
    };
    CashHistoryCursor position;
    position.business_date = textAt(kKeysetDateColumn);
    position.timeline_at = textAt(kKeysetTimelineColumn);
    // A revision that cannot be read counts as 1, the cursor's own default.
    position.revision = toIntLenient(row.columnValue(kKeysetRevisionColumn), 1);
    position.cached_at = textAt(kKeysetCachedAtColumn);
    position.entity_type = textAt(kKeysetTypeColumn);
    position.entity_id = textAt(kKeysetIdColumn);
    return position;
}

}  // namespace

std::string CashHistoryCursor::key() const {
    // The separator keeps neighbouring fields apart: "ab" + "c" and "a" + "bc" would otherwise
    // give the same key. It is built by count, since a "\0" literal would convert to an empty
    // string.
    const std::string nul(1, '\0');
    return business_date + nul + timeline_at + nul + std::to_string(revision) + nul + cached_at + nul + entity_type +
           nul + entity_id;
}

CashHistoryPage loadCashHistoryPage(EntityCacheStore& store, const std::string& entityType,
                                    const std::optional<CashHistoryCursor>& cursor, const std::string& fromDate,
                                    const std::string& toDate, int limit, const std::set<std::string>& pointKeys) {
    std::string type = trimText(entityType);
    if (type == "cash/operations") type = "cash_operations";
    if (type == "cash/shifts") type = "cash_shifts";
    if (type != "cash_operations" && type != "cash_shifts") {
        throw ArgumentError("entityType: Cash paging supports only cash operations and cash shifts.");
    }
    // A limit of 0 or less reads one row, and 900 reads 500.
    const int pageSize = std::clamp(limit, 1, 500);
    // Trimming into a set drops blank and repeated keys, so no point is queried twice; if nothing
    // is left, the query runs without a point condition.
    std::set<std::string> keys;
    for (const std::string& key : pointKeys) {
        const std::string trimmed = trimText(key);
        if (!trimmed.empty()) keys.insert(trimmed);
    }
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    std::vector<std::optional<std::string>> queries;
    if (keys.empty()) queries.push_back(std::nullopt);
    for (const std::string& key : keys) queries.push_back(key);

    // One query's rows come in keyset order and go straight to the page,
    // the row after the last kept one telling that more exist; rows of
    // several queries are merged by their positions.
    const bool merging = queries.size() > 1;
    const std::size_t kept = static_cast<std::size_t>(pageSize);
    CashHistoryPage page;
    std::vector<std::pair<CashHistoryCursor, CachedEntityRecord>> merged;
    // INDEXED BY makes SQLite refuse the statement if the named index is missing or unusable, so
    // the conditions must keep fitting the index chosen. The CASE lets rows stored under the slash
    // names match the plain type.
    for (const std::optional<std::string>& key : queries) {
        // The record's columns first (read by index), the business date last.
        std::string sql = std::string("SELECT ") + kCachedEntityColumns +
                          ", business_date FROM next_entity_cache INDEXED BY " +
                          (key ? "idx_next_cash_family_point_date" : "idx_next_cash_family_date") +
                          " WHERE operation <> 'delete' AND entity_type IN ('cash_operations', 'cash/operations', "
                          "'cash_shifts', 'cash/shifts') AND CASE entity_type WHEN 'cash/operations' THEN "
                          "'cash_operations' WHEN 'cash/shifts' THEN 'cash_shifts' ELSE entity_type END = ?";
        SqlParams params{type};
        if (key) {
            sql += " AND point_id = ?";
            params.push_back(*key);
        }
        if (!trimText(fromDate).empty()) {
            sql += " AND business_date >= ?";
            params.push_back(trimText(fromDate));
        }
        if (!trimText(toDate).empty()) {
            // After a cursor the row value is the upper bound the index
            // seeks to; the end date (which every row before the cursor
            // met) is then only checked on the rows read, so that a later
            // page does not read the earlier pages' rows again.
            sql += cursor ? " AND +business_date <= ?" : " AND business_date <= ?";
            params.push_back(trimText(toDate));
        }
        if (cursor) {
            sql +=
                " AND (business_date, timeline_at, revision, cached_at, entity_type, entity_id) < (?, ?, ?, ?, ?, ?)";
            // The row value compares strictly, so the row at the cursor is not returned again.
            for (const Json& value : {Json(cursor->business_date), Json(cursor->timeline_at), Json(cursor->revision),
                                      Json(cursor->cached_at), Json(cursor->entity_type), Json(cursor->entity_id)}) {
                params.push_back(value);
            }
        }
        sql +=
            " ORDER BY business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, "
            "entity_id DESC LIMIT ?";
        // The extra row only shows whether more exist. Each query needs the full count, as the
        // whole page may come from a single key.
        params.push_back(pageSize + 1);
        db->forEachStatementRow(sql, params, [&](const SqliteStatement& row) {
            if (merging) {
                merged.emplace_back(cashHistoryCursorFromRow(row), readEntityCacheColumns(row));
            } else if (page.rows.size() < kept) {
                page.rows.push_back(readEntityCacheColumns(row));
                // With a page of 2 and 3 rows found, the second row sets the cursor and the third
                // only sets hasMore.
                if (page.rows.size() == kept) page.nextCursor = cashHistoryCursorFromRow(row);
            } else {
                page.hasMore = true;
            }
        });
    }
    if (!merging) {
        // A page filled exactly by the last rows has already set a cursor; with nothing after it,
        // the cursor is dropped.
        if (!page.hasMore) page.nextCursor.reset();
        return page;
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& a, const auto& b) { return compareCashRowsDescending(a.first, b.first); });
    // Two keys with a page of 50 bring up to 102 rows, of which 50 are kept. The rest lie below
    // the 50th row's position, so the next page reads them again.
    page.hasMore = merged.size() > kept;
    const std::size_t count = std::min(merged.size(), kept);
    page.rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) page.rows.push_back(std::move(merged[i].second));
    if (page.hasMore && count > 0) page.nextCursor = merged[count - 1].first;
    return page;
}

std::set<std::string> pointIdentifiersForCashFilter(const std::optional<RentalPoint>& point,
                                                    const std::map<std::string, RentalPoint>& pointMap) {
    std::set<std::string> keys;
    if (!point) return keys;
    const std::string external = trimText(point->external_id.value_or(""));
    if (external.empty()) return keys;
    // For external id "7" and map keys "a" and "b" that both carry it, the result is "7", "a" and
    // "b".
    keys.insert(external);
    for (const auto& [key, candidate] : pointMap) {
        if (trimText(candidate.external_id.value_or("")) != external) continue;
        const std::string trimmed = trimText(key);
        if (!trimmed.empty()) keys.insert(trimmed);
    }
    return keys;
}

std::string formatIsoDatePadded(const QDate& date) {
    char buffer[32];
    // Zero padding makes text order equal date order ("03" sorts before "11"), which the period
    // swap and the SQL bounds on business_date rely on.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return buffer;
}

std::string cashFilterDateText(const std::optional<Instant>& at) {
    if (!at) return std::string();
    // The day depends on the local zone: 22:30 UTC is already the next day at UTC+3.
    const CalendarFields fields = at->toLocal().fields();
    return formatIsoDatePadded(QDate(fields.year, fields.month, fields.day));
}

}  // namespace nurv
