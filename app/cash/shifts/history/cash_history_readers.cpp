/*
 * Turns the cached cash shift rows of a period into sorted shift records, and writes server cash
 * rows into the cache behind a revision check. Reading hands the bounds to the point query as
 * local calendar dates, builds one record per row and sorts at the end. Writing wraps the batch in
 * one transaction, in which a row is compared with its stored copies before the upsert.
 */
#include "cash/shifts/history/cash_history_readers.h"

#include "cash/shifts/history/cash_history_keyset.h"
#include "cash/shifts/history/cash_row_records.h"
#include "cash/shifts/history/point_cash_shifts.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <QDate>

#include <algorithm>
#include <string>

namespace nurv {

namespace {

// An absent bound becomes empty text. A present one is cut to its local calendar day, so 00:10 and
// 23:30 of one day give the same bound.
std::string historyReaderBound(const std::optional<Instant>& at) {
    if (!at) return std::string();
    const CalendarFields fields = at->toLocal().fields();
    return formatIsoDatePadded(QDate(fields.year, fields.month, fields.day));
}

std::int64_t historyReaderRevision(const Json& value) {
    if (value.is_null()) return 0;
    return toIntLenient(value, 0);
}

}  // namespace

std::vector<EmployeeShiftRecord> listCachedShiftsForPeriod(
    EntityCacheStore& store, const std::optional<RentalPoint>& point,
    const std::optional<std::map<std::string, RentalPoint>>& pointMap, const std::optional<Instant>& from,
    const std::optional<Instant>& to) {
    const std::map<std::string, RentalPoint> map = pointMap ? *pointMap : loadRentalPointMap(store);
    std::vector<EmployeeShiftRecord> shifts;
    for (const CachedEntityRecord& row :
         queryPointCashShifts(store, historyReaderBound(from), historyReaderBound(to), point, map)) {
        shifts.push_back(employeeShiftFromCashShiftRow(row, map));
    }
    // Stable, so shifts that tie in both the recency key and the local id keep the order of the
    // query.
    std::stable_sort(shifts.begin(), shifts.end(), compareShiftsByRecency);
    return shifts;
}

void upsertServerCashOperationRow(EntityCacheStore& store, SqliteDatabase& db, const Json& row) {
    if (!row.is_object()) return;
    const std::string id =
        row.contains("id") && !row.at("id").is_null() ? trimText(jsonTextForm(row.at("id"))) : std::string();
    if (id.empty()) return;
    // A row without a revision counts as 1: it still replaces a stored 0 or 1, but not a stored 2.
    const std::int64_t incoming =
        std::max<std::int64_t>(1, historyReaderRevision(row.contains("revision") ? row.at("revision") : Json()));
    std::int64_t stored = 0;
    // The column and the payload can disagree, and the highest revision found wins. With column 3
    // and payload 5, an incoming 4 is dropped.
    for (const Json& held : db.query("SELECT revision, payload_json FROM next_entity_cache WHERE entity_type "
                                     "IN (?, ?) AND entity_id = ?",
                                     {"cash_operations", "cash/operations", id})) {
        stored = std::max(stored, historyReaderRevision(held.at("revision")));
        const Json& text = held.at("payload_json");
        if (!text.is_string()) continue;
        // Parsing with exceptions off turns malformed text into a value that is not an object, so
        // just the column's revision counts for that copy.
        const Json payload = Json::parse(text.get<std::string>(), nullptr, false);
        if (payload.is_object() && payload.contains("revision")) {
            stored = std::max(stored, historyReaderRevision(payload.at("revision")));
        }
    }
    if (incoming < stored) return;
    const Json& updated = row.contains("updated_at") ? row.at("updated_at") : Json();
    store.upsertEntityCacheRow(db, updated.is_null() ? std::nullopt : std::optional(jsonTextForm(updated)), id,
                               "cash_operations", row, incoming);
}

void storeServerCashOperations(EntityCacheStore& store, const std::vector<Json>& rows) {
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (const Json& row : rows) upsertServerCashOperationRow(store, db, row);
    });
}

}  // namespace nurv
