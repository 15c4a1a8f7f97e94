/*
 * Turns keyset rows into pages of cash operations and cash shifts. Operation rows can be dropped
 * after reading, for having no direction or an id already shown, so that loader reads on until its
 * page is full and one further row is known, and hands on what it read too far in the
 * continuation. Shifts take one keyset page per call and may list fewer items than rows. A caller
 * continues by passing back the returned cursor with the same filters, since these are taken from
 * the arguments at each call.
 */
#include "cash/shifts/history/cash_history_pages.h"

#include "cache/lists/cached_cash_operation_words.h"
#include "cache/lists/cached_cash_reads.h"
#include "cache/records/shift_record.h"
#include "cash/shifts/history/cash_row_records.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace nurv {

namespace {

struct CashPagePeriod {
    std::string from;
    std::string to;
};

CashPagePeriod pagePeriod(const std::optional<Instant>& from, const std::optional<Instant>& to) {
    CashPagePeriod period{cashFilterDateText(from), cashFilterDateText(to)};
    // Bounds given in reverse are swapped; an open side stays empty and sets no limit.
    if (!period.from.empty() && !period.to.empty() && period.from > period.to) std::swap(period.from, period.to);
    return period;
}

// The cursor of a page that says more rows exist: present and moved on.
void requireAdvancedCursor(const CashHistoryPage& page, std::optional<CashHistoryCursor>& cursor) {
    if (!page.hasMore) return;
    if (!page.nextCursor) throw StateError("Cash operation history returned an incomplete cursor");
    // A reader that repeats its position could otherwise keep the loops of loadCashOperationPage
    // running forever.
    if (cursor && cursor->key() == page.nextCursor->key()) {
        throw StateError("Cash operation history cursor did not advance");
    }
    cursor = page.nextCursor;
}

}  // namespace

CashOperationPageRows loadCashOperationPage(EntityCacheStore& store, const std::optional<Instant>& from,
                                            const std::optional<Instant>& to, const std::optional<RentalPoint>& point,
                                            const std::map<std::string, RentalPoint>& pointMap,
                                            const CashPageCursor& continuation) {
    const CashHistoryPageReader reader = [&store](const std::optional<CashHistoryCursor>& cursor,
                                                  const std::string& fromDate, const std::string& toDate, int limit,
                                                  const std::set<std::string>& keys) {
        return loadCashHistoryPage(store, "cash_operations", cursor, fromDate, toDate, limit, keys);
    };
    return loadCashOperationPage(store, reader, from, to, point, pointMap, continuation);
}

CashOperationPageRows loadCashOperationPage(EntityCacheStore& store, const CashHistoryPageReader& reader,
                                            const std::optional<Instant>& from, const std::optional<Instant>& to,
                                            const std::optional<RentalPoint>& point,
                                            const std::map<std::string, RentalPoint>& pointMap,
                                            const CashPageCursor& continuation) {
    CashOperationPageRows result;
    const std::set<std::string> keys = pointIdentifiersForCashFilter(point, pointMap);
    // A chosen point without an external id must give an empty page: an empty key set would read
    // the rows of every point.
    if (point && keys.empty()) return result;
    const CashPagePeriod period = pagePeriod(from, to);
    const std::size_t pageSize = kCashOperationPageSize;

    auto next = std::make_shared<CashOperationPageContinuation>();
    std::vector<CachedEntityRecord> carried;
    if (const auto* previous = dynamic_cast<const CashOperationPageContinuation*>(continuation.get())) {
        // The state is copied, so the given continuation stays unchanged and can be used again. A
        // null one, or one of another kind, starts at the first page.
        next->seen = previous->seen;
        carried = previous->carry;
        next->cursor = previous->cursor;
        next->exhausted = previous->exhausted;
    }
    std::vector<CachedEntityRecord>& page = result.rows;
    // Whether each row of the page is an expense (else an income).
    std::vector<bool> expenses;
    const auto accept = [&](CachedEntityRecord&& row) {
        const std::optional<std::string> direction = cashOperationDirection(row);
        if (!direction) return;
        if (next->seen.count(row.entity_id) > 0) return;
        if (page.size() < pageSize) {
            // Only ids placed on a page are marked as seen; marking a carried row would get it
            // refused when the next page takes it up.
            next->seen.insert(row.entity_id);
            expenses.push_back(*direction == "expense");
            page.push_back(std::move(row));
        } else {
            next->carry.push_back(std::move(row));
        }
    };
    // Carried rows go first, as they were read before the cursor's remaining rows and are newer in
    // keyset order.
    for (CachedEntityRecord& row : carried) accept(std::move(row));
    const auto readMore = [&](int limit) {
        CashHistoryPage keyset = reader(next->cursor, period.from, period.to, limit, keys);
        for (CachedEntityRecord& row : keyset.rows) accept(std::move(row));
        next->exhausted = !keyset.hasMore;
        requireAdvancedCursor(keyset, next->cursor);
    };
    while (page.size() < pageSize && !next->exhausted) {
        // With 3 places free this asks for 4 rows, the fourth to show that another page exists;
        // rows dropped by accept cause another pass.
        readMore(static_cast<int>(std::min<std::size_t>(500, pageSize - page.size() + 1)));
    }
    while (page.size() == pageSize && next->carry.empty() && !next->exhausted) readMore(1);

    // Only an expense shows its shift: the shifts of the page's expenses.
    std::vector<std::string> shiftIds;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (!expenses[i]) continue;
        // A payload that is no object, or has no shift_id, reads as null and adds no id.
        const Json& value = page[i].payload.is_object() && page[i].payload.contains("shift_id")
                                ? page[i].payload.at("shift_id")
                                : Json();
        std::string id = value.is_null() ? std::string() : trimText(jsonTextForm(value));
        if (!id.empty()) shiftIds.push_back(std::move(id));
    }
    std::map<std::string, EmployeeShiftRecord> shifts;
    // One call loads the shifts of all expenses; a shift not found in the cache is simply absent
    // from the map.
    for (const CachedEntityRecord& shiftRow : loadCachedEntitiesByIds(store, "cash_shifts", shiftIds)) {
        shifts[shiftRow.entity_id] = expenseShiftFromCashShiftRow(shiftRow);
    }
    result.page.items.reserve(page.size());
    // items[i] belongs to page[i], which stays in result.rows, and has either its expense or its
    // income set.
    for (std::size_t i = 0; i < page.size(); ++i) {
        CashHistoryItem item;
        if (expenses[i]) {
            item.expense = expenseRecordFromCashRow(page[i], pointMap, shifts);
        } else {
            item.income = incomeRecordFromCashRow(page[i], pointMap);
        }
        result.page.items.push_back(std::move(item));
    }
    // A full page was followed by single-row reads until a row was carried or the rows ended, so
    // true here promises at least one item on the next page.
    result.page.hasMore = !next->carry.empty();
    if (result.page.hasMore) result.page.nextCursor = next;
    return result;
}

CashShiftPageRows loadCashShiftPageRows(EntityCacheStore& store, const std::optional<Instant>& from,
                                        const std::optional<Instant>& to, const std::optional<RentalPoint>& point,
                                        const std::map<std::string, RentalPoint>& pointMap,
                                        const CashPageCursor& cursor) {
    CashShiftPageRows result;
    const std::set<std::string> keys = pointIdentifiersForCashFilter(point, pointMap);
    if (point && keys.empty()) return result;
    const CashPagePeriod period = pagePeriod(from, to);
    std::optional<CashHistoryCursor> after;
    // A cursor of another kind is ignored and the listing starts at the first page.
    if (const auto* previous = dynamic_cast<const CashShiftPageCursor*>(cursor.get())) after = previous->cursor;
    CashHistoryPage keyset =
        loadCashHistoryPage(store, "cash_shifts", after, period.from, period.to, kCashOperationPageSize, keys);
    // The page keeps its keyset rows (its cursor goes past the planned days)
    // but lists only cash shifts: a day the work schedule planned is none.
    for (const CachedEntityRecord& row : keyset.rows) {
        EmployeeShiftRecord shift = employeeShiftFromCashShiftRow(row, pointMap);
        if (!isWorkScheduleRecord(shift)) result.page.items.push_back(std::move(shift));
    }
    result.rows = std::move(keyset.rows);
    // Taken from the keyset, not from the items: a page of planned days only can be empty and
    // still have more after it, so callers must not stop at an empty list.
    result.page.hasMore = keyset.hasMore;
    if (keyset.nextCursor) {
        auto next = std::make_shared<CashShiftPageCursor>();
        next->cursor = *keyset.nextCursor;
        result.page.nextCursor = next;
    }
    return result;
}

// Returns the listed shifts with their cursor and drops the keyset rows.
CashShiftPage loadCashShiftPage(EntityCacheStore& store, const std::optional<Instant>& from,
                                const std::optional<Instant>& to, const std::optional<RentalPoint>& point,
                                const std::map<std::string, RentalPoint>& pointMap, const CashPageCursor& cursor) {
    return loadCashShiftPageRows(store, from, to, point, pointMap, cursor).page;
}

}  // namespace nurv
