/*
 * Reads one point's cash data for a period from SQLite and folds it into counts, kopeck totals and
 * the open shift's sums. Every query goes through plainRows, which yields an id and a decoded
 * payload, and the field helpers turn missing values into empty text or zero. Shifts come from
 * three queries and are merged, sorted and indexed by id before the operations are walked, because
 * expense records take their shift's date and employee from that index. The open shift is named by
 * the stored drawer row, and its sums are read last, only when that shift is among the merged
 * ones.
 */
#include "plain_scoped_cash.h"

#include "core/base/json.h"

#include "raw_statement.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace nurv::bench {

namespace {

// The payload is either a JSON object or a null value, since plainRows replaces anything else, so
// readers need one is_object test.
struct PlainRow {
    std::string id;
    Json payload;
};

// One income or expense row as built for the figures. The two shift fields are filled for expenses
// whose shift is known and stay empty for incomes.
struct PlainCashRecord {
    std::string id;
    std::string date;
    std::string category;
    // Kopecks, converted by plainAmount.
    std::int64_t amount = 0;
    std::string payment;
    std::string pointName;
    std::string occurredAt;
    std::string shiftDate;
    std::string shiftEmployee;
};

// A shift with its times kept as the payload's text; the sort in plainScopedCashData compares them
// as strings, without parsing dates.
struct PlainShift {
    std::string id;
    std::string employee;
    std::string pointName;
    std::string date;
    std::string status;
    std::string startedAt;
    std::string completedAt;
};

// Binds in order: family name, point id, first date, last date. The CASE folds the slash spelling
// of a type into the underscore one, so binding 'cash_shifts' also matches rows stored as
// 'cash/shifts'. INDEXED BY makes SQLite refuse to prepare the statement if that index is missing
// or unusable, rather than fall back to another plan.
const char* const kPlainCashFamily =
    "SELECT entity_id, payload_json FROM next_entity_cache INDEXED BY idx_next_cash_family_point_date WHERE "
    "operation <> 'delete' AND entity_type IN ('cash_operations', 'cash/operations', 'cash_shifts', "
    "'cash/shifts') AND CASE entity_type WHEN 'cash/operations' THEN 'cash_operations' WHEN 'cash/shifts' THEN "
    "'cash_shifts' ELSE entity_type END = ? AND point_id = ? AND business_date >= ? AND business_date <= ? ORDER "
    "BY business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC";

// Every row of one query as its id (first column) and decoded payload
// (second column).
std::vector<PlainRow> plainRows(sqlite3* db, const std::string& sql, const std::vector<std::string>& binds) {
    std::vector<PlainRow> rows;
    RawStatement statement(db, sql);
    // SQLite numbers parameters from 1 while the vector counts from 0, so binds[0] goes to the
    // first question mark.
    for (std::size_t i = 0; i < binds.size(); ++i) statement.text(static_cast<int>(i) + 1, binds[i]);
    while (sqlite3_step(statement.stmt) == SQLITE_ROW) {
        // The text is fetched before its byte count is asked for, because sqlite3_column_text may
        // convert the value and the count must describe the converted form. A NULL column gives a
        // null pointer and zero bytes, read below as empty text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.stmt, 1));
        std::optional<Json> payload = tryParseJson(std::string_view(
            text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement.stmt, 1))));
        // A payload that fails to parse or is not an object becomes null, but the row is still
        // kept with its id, so the row count matches what the query returned.
        rows.push_back({statement.column(0), payload && payload->is_object() ? std::move(*payload) : Json()});
    }
    return rows;
}

// Strings come back without quotes and other values as their JSON text, so 7 gives "7" and true
// gives "true". Missing, null and empty values all give "", and callers can't tell them apart.
std::string plainField(const Json& payload, const char* key) {
    if (!payload.is_object()) return {};
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return {};
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// Turns a decimal amount into whole kopecks. Rounding matters because 19.99 * 100 falls just below
// 1999 in binary floating point, and truncation would lose a kopeck. An amount that is absent or
// stored as a string counts as 0.
std::int64_t plainAmount(const Json& payload) {
    if (!payload.is_object()) return 0;
    const auto found = payload.find("amount");
    return found != payload.end() && found->is_number() ? std::llround(found->get<double>() * 100) : 0;
}

bool plainInCash(const Json& payload) { return plainField(payload, "payment_method") == "cash"; }
bool plainEncashment(const Json& payload) { return plainField(payload, "category") == "Инкассация"; }

// Copies the fields an operation row holds itself. The point name stays empty when the row's
// point_id has no entry in the map, and the shift fields are left for the caller.
PlainCashRecord plainRecord(const PlainRow& row, const std::map<std::string, std::string>& pointNames) {
    PlainCashRecord record;
    record.id = row.id;
    record.date = plainField(row.payload, "date");
    record.category = plainField(row.payload, "category");
    record.amount = plainAmount(row.payload);
    record.payment = plainField(row.payload, "payment_method");
    const auto point = pointNames.find(plainField(row.payload, "point_id"));
    if (point != pointNames.end()) record.pointName = point->second;
    record.occurredAt = plainField(row.payload, "created_at");
    return record;
}

// Builds the inside of an IN clause: the ids a and b give 'a', 'b'. An empty set gives an empty
// string, and SQLite accepts the resulting IN () as matching nothing.
std::string plainInList(const std::set<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "'" : ", '") + id + "'";
    return list;
}

}  // namespace

// textBytes takes no part in the comparison, so two results that differ only there are equal. A
// new figure has to be added here by hand to be compared.
bool PlainScopedCashFigures::operator==(const PlainScopedCashFigures& other) const {
    return incomes == other.incomes && expenses == other.expenses && shifts == other.shifts &&
           expenseCategories == other.expenseCategories && incomeTotal == other.incomeTotal &&
           expenseTotal == other.expenseTotal && cashIncomeTotal == other.cashIncomeTotal &&
           cashExpenseTotal == other.cashExpenseTotal && encashmentTotal == other.encashmentTotal &&
           currentShift == other.currentShift && currentCashIncome == other.currentCashIncome &&
           currentCashExpense == other.currentCashExpense && currentEncashment == other.currentEncashment &&
           drawer == other.drawer;
}

PlainScopedCashFigures plainScopedCashData(sqlite3* db, const std::string& pointId, const std::string& from,
                                           const std::string& to) {
    PlainScopedCashFigures figures;
    std::map<std::string, std::string> pointNames;
    // Rows arrive newest change first and emplace keeps the first entry for a key, so a point id
    // that occurs twice keeps the name from its latest row.
    for (const PlainRow& row :
         plainRows(db,
                   "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type IN ('rental_points') AND "
                   "operation <> 'delete' ORDER BY changed_at DESC, revision DESC, cached_at DESC, rowid DESC",
                   {})) {
        pointNames.emplace(row.id, plainField(row.payload, "name"));
    }
    const std::vector<PlainRow> operations = plainRows(db, kPlainCashFamily, {"cash_operations", pointId, from, to});
    const std::vector<PlainRow> periodShifts = plainRows(db, kPlainCashFamily, {"cash_shifts", pointId, from, to});
    const std::vector<PlainRow> openShifts =
        plainRows(db,
                  "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type IN ('cash_shifts', "
                  "'cash/shifts') AND operation <> 'delete' AND point_id = ? AND lifecycle_key = 'open' ORDER BY "
                  "timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC",
                  {pointId});
    // app_meta also yields a key and a JSON text, so plainRows can read it like the cache table.
    // Without a snapshot row the drawer stays 0 and no open shift is known.
    const std::vector<PlainRow> drawerRows = plainRows(db, "SELECT key, value FROM app_meta WHERE key = ?",
                                                       {"cash_drawer_authoritative_snapshot:" + pointId});
    std::string openShiftId;
    if (!drawerRows.empty()) {
        figures.drawer = std::llround(drawerRows.front().payload.value("current_amount", 0.0) * 100);
        openShiftId = plainField(drawerRows.front().payload, "open_shift_id");
    }

    // Shift ids that the period's operations mention. A shift dated outside the period can still
    // own such an operation, and the two queries above may not return it.
    std::set<std::string> referenced;
    for (const PlainRow& row : operations) {
        const std::string shift = plainField(row.payload, "shift_id");
        if (!shift.empty()) referenced.insert(shift);
    }
    // The drawer's shift is added even when no operation names it; otherwise an open shift without
    // rows in the period could be absent from the index checked at the end.
    if (!openShiftId.empty()) referenced.insert(openShiftId);
    // Looks shifts up by id alone, with no date or point condition; the merge loop below drops
    // those of other points.
    const std::vector<PlainRow> referencedShifts =
        plainRows(db,
                  "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type IN ('cash_shifts', "
                  "'cash/shifts') AND operation <> 'delete' AND entity_id IN (" +
                      plainInList(referenced) + ") ORDER BY changed_at DESC, revision DESC, cached_at DESC",
                  {});
    // Correction notes name the user who changed a row; none are cached here.
    const std::vector<PlainRow> corrections =
        plainRows(db,
                  "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' "
                  "AND operation <> 'delete' AND payload_json LIKE '%correction%'",
                  {});
    // Adds the number of correction rows, not the size of their text.
    figures.textBytes += corrections.size();

    // The point's shifts, one per id, newest first.
    std::vector<PlainShift> shifts;
    std::set<std::string> seen;
    // The list order decides which copy of a duplicated shift survives: period first, then open,
    // then referenced.
    for (const std::vector<PlainRow>* list : {&periodShifts, &openShifts, &referencedShifts}) {
        for (const PlainRow& row : *list) {
            // The point test runs first, so a row of another point never enters seen and can't
            // block a later row with the same id. The insert then reports false for an id already
            // taken.
            if (plainField(row.payload, "point_id") != pointId || !seen.insert(row.id).second) continue;
            PlainShift shift{row.id,
                             plainField(row.payload, "employee_id"),
                             pointNames[pointId],
                             plainField(row.payload, "date"),
                             plainField(row.payload, "status"),
                             plainField(row.payload, "opened_at"),
                             plainField(row.payload, "closed_at")};
            shifts.push_back(std::move(shift));
        }
    }
    // Sorts by closing time, else opening time, else date, latest first. On text,
    // "2024-05-02T20:00" ranks above a bare "2024-05-02", because the longer string wins when the
    // shorter is its prefix. Equal keys keep their merge order.
    std::stable_sort(shifts.begin(), shifts.end(), [](const PlainShift& a, const PlainShift& b) {
        const std::string& left = !a.completedAt.empty() ? a.completedAt : !a.startedAt.empty() ? a.startedAt : a.date;
        const std::string& right = !b.completedAt.empty() ? b.completedAt : !b.startedAt.empty() ? b.startedAt : b.date;
        return left > right;
    });
    // Holds pointers into shifts, so it is built after the sort, and the vector must not grow or
    // be reordered from here on.
    std::map<std::string, const PlainShift*> shiftsById;
    for (const PlainShift& shift : shifts) shiftsById.emplace(shift.id, &shift);
    figures.shifts = shifts.size();

    std::vector<PlainCashRecord> incomes;
    std::vector<PlainCashRecord> expenses;
    std::set<std::string> categories;
    for (const PlainRow& row : operations) {
        const std::string type = plainField(row.payload, "type");
        // Rows of any other type are left out of the counts, the totals and the text size alike.
        if (type != "income" && type != "expense") continue;
        PlainCashRecord record = plainRecord(row, pointNames);
        const bool cash = plainInCash(row.payload);
        if (type == "income") {
            figures.incomeTotal += record.amount;
            if (cash) figures.cashIncomeTotal += record.amount;
            incomes.push_back(std::move(record));
            continue;
        }
        // A missing or unknown shift_id finds nothing, and the expense is still counted with empty
        // shift fields.
        const auto shift = shiftsById.find(plainField(row.payload, "shift_id"));
        if (shift != shiftsById.end()) {
            record.shiftDate = shift->second->date;
            record.shiftEmployee = shift->second->employee;
        }
        // Encashment is kept out of the expense total and the categories but still counts as an
        // expense record and, if paid in cash, as a cash outflow. Cash expenses of 500 and an
        // encashment of 2000 give expenseTotal 50000, encashmentTotal 200000 and cashExpenseTotal
        // 250000.
        if (plainEncashment(row.payload)) {
            figures.encashmentTotal += record.amount;
        } else {
            figures.expenseTotal += record.amount;
            categories.insert(record.category);
        }
        if (cash) figures.cashExpenseTotal += record.amount;
        // The record is moved away here, so its amount and category have to be used above.
        expenses.push_back(std::move(record));
    }
    figures.incomes = incomes.size();
    figures.expenses = expenses.size();
    figures.expenseCategories = categories.size();
    for (const std::vector<PlainCashRecord>* list : {&incomes, &expenses}) {
        for (const PlainCashRecord& record : *list) {
            figures.textBytes += record.date.size() + record.category.size() + record.payment.size() +
                                 record.pointName.size() + record.occurredAt.size() + record.shiftDate.size() +
                                 record.shiftEmployee.size();
        }
    }

    // The shift the drawer names as open, and its rows' cash sums.
    if (shiftsById.count(openShiftId) == 0) return figures;
    figures.currentShift = openShiftId;
    // This query has no date bounds, so the current sums cover the whole shift, even operations
    // outside the requested period.
    for (const PlainRow& row :
         plainRows(db,
                   "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type IN ('cash_operations', "
                   "'cash/operations') AND operation <> 'delete' AND point_id = ? AND cash_shift_id = ? ORDER BY "
                   "changed_at DESC, revision DESC, cached_at DESC",
                   {pointId, openShiftId})) {
        // The payload's own shift_id must agree with the cash_shift_id column the query matched
        // on; a row where they differ is skipped.
        if (!plainInCash(row.payload) || plainField(row.payload, "shift_id") != openShiftId) continue;
        const std::string type = plainField(row.payload, "type");
        const std::int64_t amount = plainAmount(row.payload);
        if (type == "income") figures.currentCashIncome += amount;
        if (type == "expense") figures.currentCashExpense += amount;
        // An encashment is counted twice on purpose of the two fields: in currentCashExpense above
        // and again here, so currentEncashment is a part of that sum and not an addition to it.
        if (type == "expense" && plainEncashment(row.payload)) figures.currentEncashment += amount;
    }
    return figures;
}

}  // namespace nurv::bench
