/*
 * Picks the rows behind the report's figures and prepares the texts and money lines of the
 * drill-down lists. Rows are filtered by point name, by the report's own predicates and by local
 * day, then sorted newest first. The money lines and the point comparison are computed from report
 * snapshots alone, independently of those rows.
 */
#include "analytics/screens/values/drilldown_rows.h"

#include "core/text/money_share.h"

#include "cache/legacy/report_period.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/record_predicates.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/cash_category_words.h"
#include "rentals/screens/payment_status_label.h"
#include "ui/records/repair_status_label.h"

#include <algorithm>

namespace nurv {

namespace {

// Presence alone decides, so a present but blank text wins over the later ones. The result refers
// to one of the arguments, which must outlive its use.
const std::optional<std::string>& firstPresent(const std::optional<std::string>& a, const std::optional<std::string>& b,
                                               const std::optional<std::string>& c) {
    if (a) return a;
    if (b) return b;
    return c;
}

std::string clientOrUnknown(const std::string& name) {
    const std::string trimmed = trimText(name);
    return trimmed.empty() ? "Клиент не указан" : trimmed;
}

template <typename Row, typename Key>
void sortNewestFirst(std::vector<Row>& rows, Key key) {
    // Keys are compared as they are stored, without parsing, so texts come out in time order when
    // they share a sortable form such as ISO 8601. Rows with equal keys keep their input order.
    std::stable_sort(rows.begin(), rows.end(), [&key](const Row& a, const Row& b) { return key(a) > key(b); });
}

}  // namespace

bool drilldownDayInPeriod(const std::optional<Instant>& moment, const DrilldownPeriod& period) {
    // Without bounds even an undated row passes; one bound is enough to drop it.
    if (!period.first && !period.last) return true;
    if (!moment) return false;
    // Whole local days are compared, both ends included: for the 1st to the 7th, 18:00 on the 7th
    // is in and 00:10 on the 8th is out.
    const Instant day = reportCalendarDate(moment->toLocal());
    if (period.first && day < reportCalendarDate(*period.first)) return false;
    if (period.last && reportCalendarDate(*period.last) < day) return false;
    return true;
}

// Rows are tied to a point by normalised name, not by id; no point accepts all rows.
bool drilldownPointMatches(const std::string& pointName, const std::optional<RentalPoint>& point) {
    return !point || normalizedKey(pointName) == normalizedKey(point->name);
}

DrilldownLists filterDrilldownLists(const std::vector<RentalRecord>& rentals, const std::vector<RepairRecord>& repairs,
                                    const std::vector<CashOperationRecord>& expenses,
                                    const std::optional<RentalPoint>& point, const DrilldownPeriod& period) {
    DrilldownLists lists;
    // The rentals and repairs the report counts for the period, dated as it
    // dates them: the rows behind its figures.
    for (const RentalRecord& rental : rentals) {
        if (!drilldownPointMatches(rental.point_name, point)) continue;
        // The day must come from rentalReportTime, not from the date shown in the list, or the
        // rows would stop agreeing with the report's totals.
        if (!isReportedRental(rental) || !drilldownDayInPeriod(rentalReportTime(rental), period)) continue;
        lists.rentals.push_back(rental);
    }
    for (const RepairRecord& repair : repairs) {
        if (!drilldownPointMatches(repair.point_name, point)) continue;
        if (!isReportedRepair(repair) || !drilldownDayInPeriod(repairReportTime(repair), period)) continue;
        lists.repairs.push_back(repair);
    }
    for (const CashOperationRecord& expense : expenses) {
        if (!drilldownPointMatches(expense.point_name, point)) continue;
        if (!drilldownDayInPeriod(cashRowReportTime(expense), period) || !isOrdinaryExpense(expense)) continue;
        lists.expenses.push_back(expense);
    }
    // A rental without a closing time sorts by its start; one with neither has an empty key and
    // ends up last.
    sortNewestFirst(lists.rentals,
                    [](const RentalRecord& r) { return r.closed_at.value_or(r.start_time.value_or("")); });
    sortNewestFirst(lists.repairs,
                    [](const RepairRecord& r) { return r.closed_at.value_or(r.created_at.value_or("")); });
    sortNewestFirst(lists.expenses, [](const CashOperationRecord& e) { return e.date; });
    return lists;
}

// The service and parts split takes precedence once its sum is positive: 300 and 200 give 500
// whatever repair_paid holds. Otherwise repair_paid is used.
Money drilldownRepairMoney(const ReportSnapshot& s) {
    const Money split = s.repair_service_paid + s.repair_parts_paid;
    return split.isPositive() ? split : s.repair_paid;
}

std::vector<MetricLine> drilldownRevenueLines(const ReportSnapshot& s) {
    const Money repairs = drilldownRepairMoney(s);
    // Forfeited deposits have no line of their own but are taken off the remainder. With income
    // 1000, rental 600, repairs 200, parts 50, bikes 50 and deposits 40, the other income is 60.
    // The remainder is held at zero if the named sums exceed the total.
    const Money named = s.rental_revenue + repairs + s.part_sales + s.shop_bike_sales + s.deposit_forfeited;
    return {
        {"Выручка проката", s.rental_revenue},
        {"Оплаченные ремонты", repairs},
        {"Продажа запчастей", s.part_sales},
        {"Продажа велосипедов", s.shop_bike_sales},
        {"Прочие доходы", std::max(Money(), s.income_total - named)},
    };
}

// Uses repair_paid directly, not the split of drilldownRepairMoney. Rental 900 and repairs 300
// over 3 rentals and 1 paid repair average 300.
Money averageRentalRepairCheck(const ReportSnapshot& s) {
    return averageOf(s.rental_revenue + s.repair_paid, s.rental_count + s.paid_repair_count);
}

// Profit is not held at zero, unlike the other income above, so a loss shows as a negative amount.
std::vector<MetricLine> drilldownResultLines(const ReportSnapshot& s) {
    return {
        {"Расходы", s.expense_total},
        {"Прибыль", s.income_total - s.expense_total},
        {"Средний чек проката и ремонта", averageRentalRepairCheck(s)},
    };
}

std::string drilldownMomentText(const std::optional<std::string>& stored) {
    if (!stored || isBlank(*stored)) return "Дата не указана";
    const std::string text = trimText(*stored);
    // A day alone reads as a day; a moment as the journals write it, in
    // local time; a text that is neither stays as it is.
    const bool withTime = text.find_first_of("T ") != std::string::npos;
    // The T or space was looked for in the trimmed text, so padding around a bare day does not
    // make it a moment. The parsed value alone could not tell a bare day from midnight.
    const std::optional<Instant> at = parseFlexibleDate(std::string_view(text));
    if (!at) return text;
    return withTime ? formatLocalDateTimeMinutes(*at) : formatDateDayMonthYear(*at);
}

// Prefers the closing time, then the start, then the creation.
std::string rentalDrilldownDate(const RentalRecord& rental) {
    return drilldownMomentText(firstPresent(rental.closed_at, rental.start_time, rental.created_at));
}

std::string rentalDrilldownTitle(const RentalRecord& rental) {
    return clientOrUnknown(rental.client_name) + " · " + rental.inventory_name;
}

std::string repairDrilldownTitle(const RepairRecord& repair) {
    return clientOrUnknown(repair.client_name) + " · " + repair.bike_name;
}

std::string repairDrilldownSubtitle(const RepairRecord& repair) {
    const std::string date = drilldownMomentText(repair.created_at);
    // The statuses in the words the repairs list uses, not their keys.
    return date + " · " + repairStatusLabel(repair) + " · " + paymentStatusLabel(repair.payment_status);
}

// The fallback is chosen after localisation, so it covers any category whose label comes out
// empty.
std::string expenseDrilldownTitle(const CashOperationRecord& expense) {
    const std::string category = localizeCashCategoryLabel(expense.category);
    return category.empty() ? std::string("Расход без категории") : category;
}

std::vector<PointComparisonRow> pointComparisonRows(const ReportSnapshot& current,
                                                    const std::vector<std::pair<RentalPoint, ReportSnapshot>>& points) {
    std::vector<PointComparisonRow> rows;
    // The total row has no point and stays first because the sort below runs on a separate list.
    rows.push_back({"Все точки", std::nullopt, current, true});
    std::vector<PointComparisonRow> byPoint;
    for (const auto& [point, snapshot] : points) byPoint.push_back({point.name, point, snapshot, false});
    // Points are ordered by income less expenses, highest first: 300 less 100 comes before 500
    // less 450. Equal results keep the order in which the points were given.
    std::stable_sort(byPoint.begin(), byPoint.end(), [](const PointComparisonRow& a, const PointComparisonRow& b) {
        return a.snapshot.income_total - a.snapshot.expense_total > b.snapshot.income_total - b.snapshot.expense_total;
    });
    rows.insert(rows.end(), byPoint.begin(), byPoint.end());
    return rows;
}

}  // namespace nurv
