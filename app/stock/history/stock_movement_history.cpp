/*
 * Loads stock movements from the server, keeps the last loaded list as JSON in the database, and
 * filters and words the records for display. loadStockMovementHistoryView shows and stores a
 * successful fetch; after a failed one it shows the stored copy with its saved time, or throws
 * when there is none. The server's answer and the stored copy go through the same reader, so the
 * keys and forms written by stockMovementRecordToJson must stay readable by
 * stockMovementRecordFromJson. Filters, labels and sums turn a record into a StockMovement first,
 * so they share one idea of what a decrease is.
 */
#include "stock/history/stock_movement_history.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/database/main_database.h"
#include "core/errors/person_error_text.h"
#include "core/errors/state_refusal_text.h"
#include "core/json/lenient_double.h"
#include "core/net/api_client.h"
#include "core/search/search_query_matcher.h"
#include "core/text/stock_quantity.h"
#include "sync/list_components/stock_movement_row.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

// A missing member and a null both give an empty text. Other values take their text form, so an id
// sent as a number becomes a text.
std::string textOfMember(const Json& item, const char* key) {
    const Json* value = findMember(item, key);
    if (value == nullptr || value->is_null()) return {};
    return valueTextForm(*value);
}

// Goes through the text form, so a number and a text are both accepted, and "2,5" reads as 2.5. A
// missing, null or blank value gives none, which stays distinct from 0.
std::optional<double> numberOfMember(const Json& item, const char* key) {
    const Json* value = findMember(item, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    std::string text = trimText(valueTextForm(*value));
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.empty()) return std::nullopt;
    return parseDecimalReal(text);
}

// JSON has no infinity or NaN, so they are written as null like a missing value; numberOfMember
// reads null back as none.
Json numberJson(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return nullptr;
    return *value;
}

// An unreadable time does not fail the record but puts it at the 1970 epoch, where a filter over
// recent dates leaves it out.
Instant localInstantOf(const std::string& text) {
    const std::optional<Instant> parsed = Instant::parseIso8601(trimText(text));
    return parsed ? parsed->toLocal() : Instant::fromMicrosSinceEpoch(0, false);
}

// The day is taken in local time: 22:30 UTC already belongs to the next day in a zone three hours
// ahead.
QDate localDateOf(const Instant& moment) {
    const CalendarFields fields = moment.toLocal().fields();
    return QDate(fields.year, fields.month, fields.day);
}

// Where the date gives no local instant, the epoch stands in.
Instant localMidnight(QDate date) {
    CalendarFields fields;
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    return Instant::fromLocalFields(fields).value_or(Instant::fromMicrosSinceEpoch(0, false));
}

// Pads with a zero to at least two digits: 7 gives "07", 12 stays "12".
std::string twoDigits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

StockMovementRecord stockMovementRecordFromJson(const Json& item) {
    StockMovementRecord record;
    record.id = textOfMember(item, "id");
    record.partId = textOfMember(item, "part_id");
    record.partName = trimText(textOfMember(item, "part_name"));
    record.sku = trimText(textOfMember(item, "sku"));
    record.pointId = textOfMember(item, "point_id");
    record.pointName = trimText(textOfMember(item, "point_name"));
    record.employeeName = trimText(textOfMember(item, "employee_name"));
    // Lower-cased because it becomes the kindKey by which the movement's kind is told, whatever
    // case the server sends.
    record.operation = toLowerText(trimText(textOfMember(item, "operation")));
    record.reason = trimText(textOfMember(item, "reason"));
    record.referenceType = trimText(textOfMember(item, "reference_type"));
    record.referenceId = trimText(textOfMember(item, "reference_id"));
    record.occurredAt = localInstantOf(textOfMember(item, "occurred_at"));
    record.quantityBefore = numberOfMember(item, "quantity_before");
    record.quantityAfter = numberOfMember(item, "quantity_after");
    record.delta = numberOfMember(item, "delta");
    return record;
}

Json stockMovementRecordToJson(const StockMovementRecord& record) {
    Json item = Json::object();
    item["id"] = record.id;
    item["part_id"] = record.partId;
    item["part_name"] = record.partName;
    item["sku"] = record.sku;
    item["point_id"] = record.pointId;
    item["point_name"] = record.pointName;
    item["employee_name"] = record.employeeName;
    item["operation"] = record.operation;
    item["reason"] = record.reason;
    item["reference_type"] = record.referenceType;
    item["reference_id"] = record.referenceId;
    // Stored in UTC and turned to local time when read, so a saved copy still names the right
    // moment after the device changes its time zone.
    item["occurred_at"] = record.occurredAt.toUtc().toIso8601();
    item["quantity_before"] = numberJson(record.quantityBefore);
    item["quantity_after"] = numberJson(record.quantityAfter);
    item["delta"] = numberJson(record.delta);
    return item;
}

// Carries over what the shared decrease, label and balance functions work on; the ids and the
// reference stay behind in the record.
StockMovement stockMovementOf(const StockMovementRecord& record) {
    StockMovement movement;
    movement.partName = record.partName;
    movement.sku = record.sku;
    movement.pointName = record.pointName;
    movement.employeeName = record.employeeName;
    movement.description = record.reason;
    movement.kindKey = record.operation;
    movement.occurredAt = record.occurredAt;
    movement.quantityChange = record.delta;
    movement.stockBefore = record.quantityBefore;
    movement.stockAfter = record.quantityAfter;
    return movement;
}

// Asks once, for up to 1500 movements, with a limit of 20 seconds, so a dead connection leads to
// the saved copy without a series of retries. Later filters can find only what this answer held.
QCoro::Task<std::vector<StockMovementRecord>> fetchStockMovements(ApiClient* api, std::string token) {
    ApiRequestOptions options;
    options.query = QueryParameters{{"limit", "1500"}};
    options.accessToken = std::move(token);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(20);
    std::string path = kStockMovementsPath;
    const Json answer = co_await api->requestApiJson("GET", std::move(path), std::move(options));
    std::vector<StockMovementRecord> records;
    const Json* items = answer.is_object() ? findMember(answer, "items") : nullptr;
    // An answer without an item list counts as a successful fetch of no movements, not as a
    // failure.
    if (items == nullptr || !items->is_array()) co_return records;
    for (const Json& item : *items) {
        // One element of the wrong kind fails the whole fetch, so no partial history is shown or
        // stored.
        if (!item.is_object()) throw FormatError("A stock movement must be an object.");
        records.push_back(stockMovementRecordFromJson(item));
    }
    co_return records;
}

// The whole list goes under one key, so each write replaces the copy before it and the copies do
// not pile up.
void writeStockMovementHistoryCopy(MainDatabase& database, const Instant& now,
                                   const std::vector<StockMovementRecord>& records) {
    Json items = Json::array();
    for (const StockMovementRecord& record : records) items.push_back(stockMovementRecordToJson(record));
    const Json copy = {{"saved_at", now.toUtc().toIso8601()}, {"items", std::move(items)}};
    writeAppMetaValue(database, kStockMovementHistoryCacheKey, copy.dump());
}

// Gives none when there is no copy, when its text is not JSON or when it has no item list; the
// caller treats these alike. An element that is no object throws instead, and that error passes
// through loadStockMovementHistoryView.
std::optional<StockMovementHistoryView> readStockMovementHistoryCopy(MainDatabase& database) {
    const std::optional<std::string> text = readAppMetaValue(database, kStockMovementHistoryCacheKey);
    if (!text) return std::nullopt;
    const std::optional<Json> copy = tryParseJson(*text);
    if (!copy || !copy->is_object()) return std::nullopt;
    const Json* items = findMember(*copy, "items");
    if (items == nullptr || !items->is_array()) return std::nullopt;
    StockMovementHistoryView view;
    for (const Json& item : *items) {
        if (!item.is_object()) throw FormatError("A saved stock movement must be an object.");
        view.records.push_back(stockMovementRecordFromJson(item));
    }
    view.savedCopy = true;
    // A copy without a readable saved time is still used and shows the epoch as its time.
    view.savedAt = localInstantOf(textOfMember(*copy, "saved_at"));
    return view;
}

QCoro::Task<StockMovementHistoryView> loadStockMovementHistoryView(StockMovementHistorySources sources) {
    // Optional, so that a successful fetch of an empty list is told apart from a failed fetch.
    std::optional<std::vector<StockMovementRecord>> fetched;
    std::string failure;
    try {
        fetched = co_await sources.fetch();
    } catch (...) {
        // The failure is kept as text and reaches the user only if there is no saved copy either.
        failure = personRefusalShown(std::current_exception(), "stock_movements:fetch_failed", sources.log);
    }
    if (fetched) {
        StockMovementHistoryView view;
        view.records = std::move(*fetched);
        view.savedAt = sources.clock->now().toLocal();
        view.status = "История движения запчастей загружена с сервера";
        // A copy that cannot be stored costs only the offline fallback; the
        // records just fetched are still the ones shown.
        try {
            // Runs after the view is filled, from the records the view now owns; the fetched list
            // was moved from and can no longer be used.
            writeStockMovementHistoryCopy(*sources.database, sources.clock->now(), view.records);
        } catch (...) {
            if (sources.log)
                sources.log("stock_movements:cache_save_failed " + exceptionText(std::current_exception()));
        }
        co_return view;
    }
    std::optional<StockMovementHistoryView> saved = readStockMovementHistoryCopy(*sources.database);
    if (!saved) throw StateError("Не удалось загрузить историю склада: " + failure);
    saved->status = "Сервер недоступен — показана сохранённая история склада";
    co_return std::move(*saved);
}

// Counts back 31 days from today in local time. Both end days belong to the range, so it covers 32
// calendar days.
StockMovementHistoryState initialStockMovementHistoryState(const Clock& clock) {
    StockMovementHistoryState state;
    state.endDate = localDateOf(clock.now());
    state.startDate = state.endDate.addDays(-31);
    return state;
}

// Keeps the start from passing the end, which the filter relies on. In a range from the 1st to the
// 10th, setting the start to the 15th moves the end there too and leaves that single day.
void setStockMovementHistoryStart(StockMovementHistoryState& state, QDate date) {
    state.startDate = date;
    if (state.startDate > state.endDate) state.endDate = date;
}

// The same rule from the other side: in a range from the 10th to the 20th, an end set to the 5th
// pulls the start back to the 5th.
void setStockMovementHistoryEnd(StockMovementHistoryState& state, QDate date) {
    state.endDate = date;
    if (state.endDate < state.startDate) state.startDate = date;
}

// Keeps the records that pass all the filters, in their given order. An empty point or search lets
// everything through, and so does a kind other than "writeoff" and "receipt".
std::vector<StockMovementRecord> filterStockMovements(const std::vector<StockMovementRecord>& records,
                                                      const StockMovementHistoryState& state) {
    const Instant from = localMidnight(state.startDate);
    // The upper bound is the midnight after the end day and is itself outside the range, so 23:59
    // on the last day is kept and 00:00 on the next is not. Adding a calendar day rather than 24
    // hours stays right when the clocks change.
    const Instant to = localMidnight(state.endDate.addDays(1));
    const std::string search = trimText(state.search);
    std::vector<StockMovementRecord> shown;
    for (const StockMovementRecord& record : records) {
        if (record.occurredAt < from || !(record.occurredAt < to)) continue;
        if (!state.point.empty() && record.pointName != state.point) continue;
        const StockMovement movement = stockMovementOf(record);
        const bool decrease = isStockDecrease(movement);
        if (state.kind == "writeoff" && !decrease) continue;
        // A receipt needs a known delta above zero, so movements with no delta or a zero one do
        // not count as receipts.
        if (state.kind == "receipt" && (decrease || !(record.delta && *record.delta > 0))) continue;
        // The kind's label is searched as well, so a user can type the word shown on the row.
        if (!search.empty() &&
            !matchesSearchQuery(search, {record.partName, record.sku, record.pointName, record.employeeName,
                                         record.reason, stockMovementKindLabel(movement)}))
            continue;
        shown.push_back(record);
    }
    return shown;
}

// Lists each non-empty name once, for choosing a point. Names differing only in case are separate
// entries, because the filter compares names exactly; they sort as equals and keep the order in
// which they first appeared.
std::vector<std::string> stockMovementPointNames(const std::vector<StockMovementRecord>& records) {
    std::vector<std::string> names;
    for (const StockMovementRecord& record : records)
        if (!record.pointName.empty() && std::find(names.begin(), names.end(), record.pointName) == names.end())
            names.push_back(record.pointName);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareUtf16(toLowerText(a), toLowerText(b)) < 0;
    });
    return names;
}

// Expects the list already filtered and counts all its records, but sums only decreases with a
// finite delta, by their size without the sign. If −2 and −1.5 are decreases and +5 is not, that
// is 3 operations and 3.5 written off.
std::string stockMovementSummary(const std::vector<StockMovementRecord>& filtered) {
    double writtenOff = 0;
    for (const StockMovementRecord& record : filtered)
        if (isStockDecrease(stockMovementOf(record)) && record.delta && std::isfinite(*record.delta))
            writtenOff += std::abs(*record.delta);
    return "Найдено операций: " + std::to_string(filtered.size()) + " · списано: " + formatStockQuantity(writtenOff) +
           " шт.";
}

// Builds six lines of text, or seven when there is a reason; an empty reason is left out so that
// no blank line appears.
std::string stockMovementCopyText(const StockMovementRecord& record) {
    const StockMovement movement = stockMovementOf(record);
    const CalendarFields at = record.occurredAt.toLocal().fields();
    std::vector<std::string> lines;
    // Day, month, hour and minute are padded to two digits, the year is not: day 5 at 9:07 begins
    // with "05." and ends with "09:07".
    lines.push_back(twoDigits(at.day) + "." + twoDigits(at.month) + "." + std::to_string(at.year) + " " +
                    twoDigits(at.hour) + ":" + twoDigits(at.minute));
    lines.push_back(record.partName);
    lines.push_back(stockDeltaText(movement));
    lines.push_back(stockBalanceText(movement));
    lines.push_back(stockMovementKindLabel(movement));
    if (!record.reason.empty()) lines.push_back(record.reason);
    lines.push_back(record.pointName + " · " + record.employeeName);
    return joinTexts(lines, "\n");
}

}  // namespace nurv
