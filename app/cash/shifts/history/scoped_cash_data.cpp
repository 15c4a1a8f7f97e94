/*
 * Builds the cash bundle for one point or for all of them: incomes, expenses, totals, shifts, the
 * drawer and the current shift. Operation rows come first, because they decide which extra shifts
 * must be fetched and may feed a computed drawer. Drawers follow, then the shift records, and last
 * the amounts and the current shift, which depend on both. The flag telling authoritative drawers
 * from computed ones steers these later steps: it decides whether expected cash comes from a
 * drawer or from summed rows, and whether the drawer may name the open shift.
 */
#include "cash/shifts/history/scoped_cash_data.h"

#include "cache/lists/cached_cash_operation_words.h"
#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/cash_totals.h"
#include "cache/records/shift_record.h"
#include "cache/store/cached_record_tests.h"
#include "cache/store/open_cash_shifts.h"
#include "cash/shifts/history/cash_history_keyset.h"
#include "cash/shifts/history/cash_row_records.h"
#include "cash/shifts/history/point_cash_shifts.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/words/cash_category_words.h"
#include "core/words/payment_type.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace nurv {

namespace {

// Missing and null members both give an empty text, so callers need a single emptiness test. Other
// values pass through their text form, so an id need not be stored as a string to be compared.
std::string scopedCashPayloadText(const CachedEntityRecord& row, std::string_view key) {
    const Json* found = findMember(row.payload, key);
    if (found == nullptr || found->is_null()) return std::string();
    return trimText(jsonTextForm(*found));
}

std::string scopedCashLower(const std::string& text) { return toLowerText(trimText(text)); }

bool scopedCashIsActive(const EmployeeShiftRecord& shift) { return scopedCashLower(shift.status) == "active"; }

std::string scopedCashLocalId(const EmployeeShiftRecord& shift) { return trimText(shift.local_shift_id.value_or("")); }

// The drawers of the load and whether they are the server's (or the stored
// complete ones), with the rows a computed drawer and the shift sums read:
// the load's operation rows unless a dated load without a stored drawer
// needs all of them. Those are read at the first need only (a drawer entry
// without a reset time counts none, and no active shift may want its sums)
// and kept here then, so the common case copies nothing.
struct ScopedCashDrawers {
    // Looked up by a point's trimmed external id in drawerForShiftPoint and resolveScopeDrawer, so
    // a drawer stored under another key would not be found.
    std::map<std::string, CashDrawerSnapshot> byPoint;
    bool authoritative = false;
    // Left empty when the load's own operation rows are enough; setting it is what switches rows()
    // to the wider read.
    std::function<std::vector<CachedEntityRecord>()> readAllRows;
    std::optional<std::vector<CachedEntityRecord>> allRows;

    // The result refers either to the caller's list or to allRows, so it holds only while that
    // list lives and this struct is not reassigned. Callers use it at once or keep the struct in
    // place.
    const std::vector<CachedEntityRecord>& rows(const std::vector<CachedEntityRecord>& operationRows) {
        if (!readAllRows) return operationRows;
        if (!allRows) allRows = readAllRows();
        return *allRows;
    }
};

std::vector<RentalPoint> scopedCashPointsOf(const std::map<std::string, RentalPoint>& map) {
    std::vector<RentalPoint> points;
    for (const auto& entry : map) points.push_back(entry.second);
    return points;
}

// Only the point narrows this query. Leaving the dates unset lets a drawer or shift sum include
// operations from before the period on screen.
std::vector<CachedEntityRecord> scopedCashAllOperationRows(EntityCacheStore& store,
                                                           const std::optional<std::map<std::string, RentalPoint>>& map,
                                                           const std::optional<RentalPoint>& point) {
    CashOperationFilter filter;
    filter.point = point;
    return queryCachedCashOperations(store, map, filter);
}

// Tries the sources in a fixed order: the server when asked for, else complete stored snapshots,
// else a drawer computed from operation rows. Only the last kind leaves authoritative false where
// drawers were found. The arguments are references held across a suspension, so the caller must
// await the task while they are alive.
QCoro::Task<ScopedCashDrawers> scopedCashLoadDrawers(ScopedCashSources& sources, const ScopedCashDataOptions& options,
                                                     const std::map<std::string, RentalPoint>& pointMap,
                                                     const std::vector<CachedEntityRecord>& operationRows,
                                                     bool limited) {
    ScopedCashDrawers drawers;
    if (options.serverDrawer) {
        drawers.byPoint =
            co_await sources.drawers.fetchCashDrawerStatesForScope(options.point, scopedCashPointsOf(pointMap));
        drawers.authoritative = true;
        co_return drawers;
    }
    if (options.point) {
        const std::optional<CashDrawerSnapshot> cached =
            sources.drawers.loadCompleteCachedDrawerSnapshot(*options.point);
        if (!cached && limited) {
            // This function leaves with the returned drawers and may first run during the shift
            // sums, so it holds copies of the map and the point, not references to this call's
            // arguments.
            drawers.readAllRows = [store = &sources.store, map = options.pointMap, point = options.point] {
                return scopedCashAllOperationRows(*store, map, point);
            };
        }
        // The rows are passed as a callback, so they are read only if the computation asks for
        // them. The spelled-out reference return type matters: a deduced one would copy the entire
        // list.
        const CashDrawerSnapshot drawer = cached ? *cached
                                                 : sources.drawers.computeLocalCashDrawerStateFrom(
                                                       *options.point, [&]() -> const std::vector<CachedEntityRecord>& {
                                                           return drawers.rows(operationRows);
                                                       });
        drawers.authoritative = cached.has_value();
        // A drawer without a point id has no key to be stored under. For a chosen point the map
        // then stays empty and resolveScopeDrawer raises its error.
        if (!trimText(drawer.point_id).empty()) drawers.byPoint[drawer.point_id] = drawer;
        co_return drawers;
    }
    // All points: one drawer per server id, the last point of a group
    // standing for it.
    std::map<std::string, RentalPoint> groups;
    for (const auto& entry : pointMap) {
        const std::string id = trimText(entry.second.external_id.value_or(""));
        // Two map entries that both carry the external id 7 form one group, so their common drawer
        // is counted once in the summary. Points without an external id get no drawer here.
        if (!id.empty()) groups[id] = entry.second;
    }
    std::vector<std::string> missing;
    for (const auto& [id, point] : groups) {
        if (const std::optional<CashDrawerSnapshot> cached = sources.drawers.loadCompleteCachedDrawerSnapshot(point)) {
            drawers.byPoint[cached->point_id] = *cached;
        } else {
            missing.push_back(id);
        }
    }
    // One missing snapshot is enough to make the set non-authoritative: with three groups and two
    // stored snapshots this is false, and the active shifts are then summed from rows. No groups
    // at all gives false too.
    drawers.authoritative = !groups.empty() && missing.empty();
    if (!missing.empty() && limited) {
        drawers.readAllRows = [store = &sources.store, map = options.pointMap] {
            return scopedCashAllOperationRows(*store, map, std::nullopt);
        };
    }
    for (const std::string& id : missing) {
        // Collects each map key that shares this external id, so operations saved under any of
        // them count towards the one drawer.
        std::set<std::string> keys;
        for (const auto& [key, point] : pointMap) {
            if (!trimText(key).empty() && trimText(point.external_id.value_or("")) == id) keys.insert(trimText(key));
        }
        // An optional, not a plain empty list, so that a point without matching rows is still
        // known as filtered and is not gone through again on a second call.
        std::optional<std::vector<CachedEntityRecord>> rows;
        const auto pointRows = [&]() -> const std::vector<CachedEntityRecord>& {
            if (!rows) {
                rows.emplace();
                for (const CachedEntityRecord& row : drawers.rows(operationRows)) {
                    if (keys.count(trimText(row.point_id.value_or(""))) > 0) rows->push_back(row);
                }
            }
            return *rows;
        };
        const CashDrawerSnapshot drawer = sources.drawers.computeLocalCashDrawerStateFrom(groups.at(id), pointRows);
        if (!trimText(drawer.point_id).empty()) drawers.byPoint[drawer.point_id] = drawer;
    }
    co_return drawers;
}

}  // namespace

// Keyed by the row's entity id, not by the external id, which is why the drawer code has to group
// entries by external id itself. Deleted rows are left out.
std::map<std::string, RentalPoint> loadRentalPointMap(EntityCacheStore& store) {
    std::map<std::string, RentalPoint> map;
    for (const CachedEntityRecord& row : store.queryEntityCacheRows("rental_points")) {
        if (row.operation == "delete") continue;
        map[row.entity_id] = rentalPointFromCachedEntity(row);
    }
    return map;
}

// The first match in the given order wins, so the caller's sorting decides which of several active
// shifts is chosen. Without an employee id the first active shift of anyone is taken.
std::optional<EmployeeShiftRecord> findActiveShiftOfEmployee(const std::vector<EmployeeShiftRecord>& shifts,
                                                             std::optional<std::int64_t> employeeId) {
    for (const EmployeeShiftRecord& shift : shifts) {
        if (!scopedCashIsActive(shift)) continue;
        if (employeeId && shift.employee_id != employeeId) continue;
        return shift;
    }
    return std::nullopt;
}

// Trusts the drawer's open shift id over the shift's own status: a shift whose cached row still
// says completed is returned as an active copy, with its completion time removed and the drawer's
// amount as expected cash. The list passed in stays unchanged. If the open shift belongs to
// another employee the answer is none, and the search does not go on to a different shift.
std::optional<EmployeeShiftRecord> activeShiftFromDrawer(const std::vector<EmployeeShiftRecord>& shifts,
                                                         std::optional<std::int64_t> employeeId,
                                                         const CashDrawerSnapshot& drawer) {
    const std::string open = trimText(drawer.open_shift_id.value_or(""));
    if (open.empty()) return std::nullopt;
    for (const EmployeeShiftRecord& shift : shifts) {
        if (scopedCashLocalId(shift) != open) continue;
        if (employeeId && shift.employee_id != employeeId) return std::nullopt;
        EmployeeShiftRecord active = shift;
        active.status = "active";
        active.is_cash_closed = false;
        active.cash_expected = drawer.current_amount;
        active.completed_at.reset();
        return active;
    }
    return std::nullopt;
}

// Adds up the rows that match in direction, shift id and cash payment. For a shift with a cash
// income of 500, a non-cash income of 300 and a cash expense of 200, "income" gives 500 and
// "expense" gives 200. A row without a direction equals neither word and drops out. No shift, or
// one without a local id, gives zero; otherwise rows without a shift id would match the empty id.
Money sumShiftCashRows(const std::optional<EmployeeShiftRecord>& shift, const std::vector<CachedEntityRecord>& rows,
                       const std::string& direction, bool encashmentsOnly) {
    if (!shift) return Money();
    const std::string id = scopedCashLocalId(*shift);
    if (id.empty()) return Money();
    Money sum;
    for (const CachedEntityRecord& row : rows) {
        if (cashOperationDirection(row) != direction) continue;
        if (scopedCashPayloadText(row, "shift_id") != id) continue;
        if (!isCashPaymentMethod(cashOperationPaymentText(row))) continue;
        if (encashmentsOnly && !isEncashmentText(scopedCashPayloadText(row, "category"))) continue;
        // The key is tested first, so at() is reached only when the amount exists; otherwise a
        // null value goes to the lenient reader.
        sum += Money::fromRoubles(toDoubleLenient(
            row.payload.is_object() && row.payload.contains("amount") ? row.payload.at("amount") : Json()));
    }
    return sum;
}

// The chosen point's external id decides when there is one. Otherwise the shift is tied to a point
// by name, ignoring case and outer spaces. The first point with that name and an external id
// settles the answer, even when it has no drawer, so with two points of the same name the order of
// the list matters.
std::optional<CashDrawerSnapshot> drawerForShiftPoint(const std::map<std::string, CashDrawerSnapshot>& drawers,
                                                      const std::vector<RentalPoint>& points,
                                                      const std::optional<RentalPoint>& point,
                                                      const EmployeeShiftRecord& shift) {
    const auto drawerOf = [&drawers](const std::string& id) -> std::optional<CashDrawerSnapshot> {
        const auto found = drawers.find(id);
        if (found == drawers.end()) return std::nullopt;
        return found->second;
    };
    if (point) {
        const std::string id = trimText(point->external_id.value_or(""));
        if (!id.empty()) return drawerOf(id);
    }
    const std::string name = scopedCashLower(shift.point_name);
    for (const RentalPoint& candidate : points) {
        const std::string id = trimText(candidate.external_id.value_or(""));
        if (scopedCashLower(candidate.name) == name && !id.empty()) return drawerOf(id);
    }
    return std::nullopt;
}

// A chosen point must have its drawer, as a zero amount would look like a real balance; hence the
// error. For all points the amounts are added as whole kopecks: 1000 and 500 give 1500. The
// summary counts as initialized once one drawer is, and it carries no open shift id.
CashDrawerSnapshot resolveScopeDrawer(const std::optional<RentalPoint>& point,
                                      const std::map<std::string, CashDrawerSnapshot>& drawers) {
    if (point) {
        const std::string id = trimText(point->external_id.value_or(""));
        const auto found = drawers.find(id);
        if (found == drawers.end()) throw StateError("Server cash drawer state is missing for point " + id);
        return found->second;
    }
    CashDrawerSnapshot summary;
    std::int64_t opening = 0;
    std::int64_t current = 0;
    for (const auto& entry : drawers) {
        summary.initialized = summary.initialized || entry.second.initialized;
        opening += entry.second.opening_amount.kopecks();
        current += entry.second.current_amount.kopecks();
    }
    summary.opening_amount = Money::fromKopecks(opening);
    summary.current_amount = Money::fromKopecks(current);
    return summary;
}

// An empty user id means no filter. Only the stored opener is lowercased here, so the caller must
// pass the id already trimmed and in lower case. A missing opener or the placeholder
// "current_user" names nobody and matches no given user.
bool isShiftOpenedByUser(const CachedEntityRecord& shiftRow, const std::string& userId) {
    if (userId.empty()) return true;
    const std::string opener = scopedCashLower(scopedCashPayloadText(shiftRow, "opened_by_user_id"));
    if (!opener.empty() && opener != "current_user") return opener == userId;
    return false;
}

bool rowMatchesPointIds(const CachedEntityRecord& row, const std::optional<RentalPoint>& point,
                        const std::set<std::string>& pointIds) {
    if (!point) return true;
    // The row's own point id takes precedence; the payload is consulted only when that is blank.
    // With a chosen point, a row that has neither is rejected.
    std::string id = trimText(row.point_id.value_or(""));
    if (id.empty()) id = scopedCashPayloadText(row, "point_id");
    return !id.empty() && pointIds.count(id) > 0;
}

// The order of the lists is their priority: the first copy of an entity id is kept. Deleted rows
// are skipped before their id is noted, so a live copy in a later list can still get in.
std::vector<CachedEntityRecord> indexEntitiesById(const std::vector<const std::vector<CachedEntityRecord>*>& lists) {
    std::vector<CachedEntityRecord> rows;
    std::set<std::string> seen;
    for (const std::vector<CachedEntityRecord>* list : lists) {
        if (!list) continue;
        for (const CachedEntityRecord& row : *list) {
            if (row.operation == "delete") continue;
            if (seen.insert(row.entity_id).second) rows.push_back(row);
        }
    }
    return rows;
}

// Both parameters are taken by value, so they live in the coroutine's frame across the awaits and
// the supplied row lists can be moved out of them.
QCoro::Task<CashListBundle> loadScopedCashData(ScopedCashSources sources, ScopedCashDataOptions options) {
    // Must come before the first read, so that any change it makes to the cache is seen by all the
    // queries below.
    if (options.applyRejectedState && sources.applyRejectedState) sources.applyRejectedState();
    const std::map<std::string, RentalPoint> pointMap =
        options.pointMap ? *options.pointMap : loadRentalPointMap(sources.store);
    const std::string fromDate = cashFilterDateText(options.from);
    const std::string toDate = cashFilterDateText(options.to);
    const bool dated = !fromDate.empty() || !toDate.empty();
    // True when the operation rows may be only a part of the history, by dates or by the caller's
    // choice. Sums over a shift or drawer then cannot rely on them alone.
    const bool limited = dated || options.operationRows.has_value();

    std::vector<CachedEntityRecord> operationRows;
    if (options.operationRows) {
        operationRows = std::move(*options.operationRows);
    } else {
        CashOperationFilter filter;
        filter.dateFrom = fromDate;
        filter.dateTo = toDate;
        filter.point = options.point;
        operationRows = queryCachedCashOperations(sources.store, options.pointMap, filter);
    }
    // Stays empty without dates or supplied rows; the load then lists just the open shifts and
    // those that operations or drawers refer to.
    std::vector<CachedEntityRecord> periodShiftRows;
    if (options.shiftRows) {
        periodShiftRows = std::move(*options.shiftRows);
    } else if (dated) {
        periodShiftRows = queryPointCashShifts(sources.store, fromDate, toDate, options.point, pointMap);
    }
    const CashPointIdentifiers identifiers = [](const RentalPoint& point,
                                                const std::map<std::string, RentalPoint>& map) {
        const std::set<std::string> keys = pointIdentifiersForCashFilter(point, map);
        return std::vector<std::string>(keys.begin(), keys.end());
    };
    // Read without the date bounds, so a shift opened before the period can still become the
    // current one.
    const std::vector<CachedEntityRecord> openShiftRows =
        listOpenCashShifts(sources.store, options.point, pointMap, identifiers);

    ScopedCashDrawers drawers;
    bool withDrawer = options.withDrawer;
    // A caller that supplies a place for the failure gets the bundle without drawer figures
    // instead of an exception from this load. Clearing withDrawer then leaves the expected cash as
    // cached, skips the shift sums and makes the current shift depend on status.
    if (withDrawer && options.drawerFailure != nullptr) {
        std::exception_ptr failure;
        try {
            drawers = co_await scopedCashLoadDrawers(sources, options, pointMap, operationRows, limited);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            *options.drawerFailure = failure;
            withDrawer = false;
            drawers = ScopedCashDrawers{};
        }
    } else if (withDrawer) {
        drawers = co_await scopedCashLoadDrawers(sources, options, pointMap, operationRows, limited);
    }
    CashListBundle bundle;
    bundle.drawer = withDrawer ? resolveScopeDrawer(options.point, drawers.byPoint) : CashDrawerSnapshot();

    // An operation or a drawer may point to a shift outside the period. Fetching those by id gives
    // the expenses their shift and lets the drawer's open shift be found.
    std::vector<std::string> referenced;
    for (const CachedEntityRecord& row : operationRows) {
        const std::string id = scopedCashPayloadText(row, "shift_id");
        if (!id.empty()) referenced.push_back(id);
    }
    for (const auto& entry : drawers.byPoint) {
        const std::string id = trimText(entry.second.open_shift_id.value_or(""));
        if (!id.empty()) referenced.push_back(id);
    }
    const std::vector<CachedEntityRecord> referencedRows =
        loadCachedEntitiesByIds(sources.store, "cash_shifts", referenced);

    const std::set<std::string> pointIds = pointIdentifiersForCashFilter(options.point, pointMap);
    std::map<std::string, CachedEntityRecord> shiftRowsById;
    std::vector<EmployeeShiftRecord> shifts;
    for (CachedEntityRecord& row : indexEntitiesById({&periodShiftRows, &openShiftRows, &referencedRows})) {
        // The shifts fetched by id were not narrowed by point, so the test is needed here even
        // though the other queries already filter.
        if (!rowMatchesPointIds(row, options.point, pointIds)) continue;
        EmployeeShiftRecord shift = employeeShiftFromCashShiftRow(row, pointMap);
        // A day the work schedule planned holds no money: no cash shift.
        if (isWorkScheduleRecord(shift)) continue;
        // The record must be built before the row is moved into the map on the next line, since it
        // is read from that row.
        shifts.push_back(std::move(shift));
        shiftRowsById[row.entity_id] = std::move(row);
    }
    // Several later steps take the first match, so this order makes them prefer the most recent
    // shift. Equal shifts keep the order of the merged lists.
    std::stable_sort(shifts.begin(), shifts.end(), compareShiftsByRecency);
    std::map<std::string, EmployeeShiftRecord> shiftsByLocalId;
    for (const EmployeeShiftRecord& shift : shifts) {
        const std::string id = scopedCashLocalId(shift);
        // emplace keeps the existing entry, so of two shifts with the same local id the more
        // recent one serves the expenses.
        if (!id.empty()) shiftsByLocalId.emplace(id, shift);
    }

    const UserNameLookup names = buildUserNameLookup(sources.store, operationRows);
    for (const CachedEntityRecord& row : operationRows) {
        // A row with neither direction enters neither list, and so it is missing from the totals
        // as well, which are computed from these two lists.
        const std::optional<std::string> direction = cashOperationDirection(row);
        if (direction == "income") bundle.incomes.push_back(incomeRecordFromCashRow(row, pointMap, names));
        if (direction == "expense") {
            bundle.expenses.push_back(expenseRecordFromCashRow(row, pointMap, shiftsByLocalId, names));
        }
    }
    const CashTotals totals = computeCashTotals(bundle.expenses, bundle.incomes);
    setCashBundleTotals(bundle, totals);
    bundle.expense_categories = numberedExpenseCategories(totals.business_expenses);

    if (withDrawer) {
        const std::vector<RentalPoint> points = scopedCashPointsOf(pointMap);
        // The amounts are set before the shifts are copied to the bundle and to the candidates, so
        // the shift list and a current shift chosen from it show the same expected cash.
        for (EmployeeShiftRecord& shift : shifts) {
            if (!scopedCashIsActive(shift)) continue;
            if (drawers.authoritative) {
                const std::optional<CashDrawerSnapshot> drawer =
                    drawerForShiftPoint(drawers.byPoint, points, options.point, shift);
                // Without a matching drawer the shift keeps the amount from its cached row.
                if (drawer) shift.cash_expected = drawer->current_amount;
            } else {
                // With 1000 at the start, 500 of cash income and 200 of cash expense this gives
                // 1300. Encashments need no term of their own, because they are among the
                // expenses.
                shift.cash_expected = shift.cash_start +
                                      sumShiftCashRows(shift, drawers.rows(operationRows), "income") -
                                      sumShiftCashRows(shift, drawers.rows(operationRows), "expense");
            }
        }
    }
    bundle.shifts = shifts;

    const std::string openedBy = scopedCashLower(options.openedByUser);
    std::vector<EmployeeShiftRecord> candidates;
    for (const EmployeeShiftRecord& shift : shifts) {
        if (!openedBy.empty()) {
            const std::string id = scopedCashLocalId(shift);
            const auto row = shiftRowsById.find(id);
            // The opener is read from the raw row, so with a user filter a shift whose row cannot
            // be found is left out.
            if (id.empty() || row == shiftRowsById.end() || !isShiftOpenedByUser(row->second, openedBy)) continue;
        }
        candidates.push_back(shift);
    }
    // The drawer can name the open shift only for a single point, since the summary over all
    // points has no open shift id. A computed drawer is not relied on for this either; the status
    // decides then.
    const bool fromDrawer = withDrawer && drawers.authoritative && options.point.has_value();
    bundle.current_shift = fromDrawer ? activeShiftFromDrawer(candidates, options.employeeId, bundle.drawer)
                                      : findActiveShiftOfEmployee(candidates, options.employeeId);

    if (withDrawer) {
        std::vector<CachedEntityRecord> activeShiftRows;
        // Without an active shift id every sum is 0: no rows are read for them.
        const std::vector<CachedEntityRecord>* sumRows = &activeShiftRows;
        const std::string activeId = bundle.current_shift ? scopedCashLocalId(*bundle.current_shift) : std::string();
        // An authoritative drawer brings no wider rows with it, so a limited load queries the
        // active shift's operations by its id and without dates. A shift opened yesterday thus
        // keeps yesterday's operations in its sums when only today is shown. In the other case
        // drawers.rows() supplies the rows, reusing a wide read already made.
        if (limited && drawers.authoritative && !activeId.empty()) {
            CashOperationFilter filter;
            filter.point = options.point;
            filter.cashShiftId = activeId;
            activeShiftRows = queryCachedCashOperations(sources.store, options.pointMap, filter);
        } else if (!activeId.empty()) {
            sumRows = &drawers.rows(operationRows);
        }
        bundle.current_shift_cash_income = sumShiftCashRows(bundle.current_shift, *sumRows, "income");
        bundle.current_shift_cash_expense = sumShiftCashRows(bundle.current_shift, *sumRows, "expense");
        // A part of the expense sum, not an addition to it: cash expenses of 700 that include an
        // encashment of 200 give 700 and 200.
        bundle.current_shift_encashment = sumShiftCashRows(bundle.current_shift, *sumRows, "expense", true);
    }
    co_return bundle;
}

}  // namespace nurv
