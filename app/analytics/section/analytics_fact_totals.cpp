/*
 * Turns the summed projection counters into report snapshots for the section's points. A single
 * table of name and counter pairs drives both the reading of daily rows and the adding of totals,
 * so the two cover the same set of counters. mapProjectionToPoints leads the main path: it files
 * the known points, groups each period's totals by point scope key, then builds the snapshots from
 * those groups. Point ids that resolve to no point are gathered on the way and mark the whole
 * result as stale and in need of the fallback. Counts of returning clients are treated apart
 * throughout, because distinct people cannot be added up.
 */
#include "analytics/section/analytics_fact_totals.h"

#include "analytics/reports/report_request_keys.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

using T = AnalyticsFactTotals;

// The day starts in the machine's local zone, so the same date can give different instants on
// machines in different zones.
Instant midnightInstant(const QDate& day) { return Instant::fromQDateTime(day.startOfDay()); }

// Both bounds are passed as the midnights at which their days begin, so the end is the start of
// the last day and not its close.
std::string periodTitleOf(const AnalyticsPeriodSummary& summary, const Clock& clock) {
    return resolveReportPeriod(midnightInstant(summary.start), midnightInstant(summary.end), clock).label;
}

// The 24 figures the projection knows (period title and dates apart).
void writeProjectedFigures(ReportSnapshot& s, const AnalyticsFactTotals& t) {
    s.clients_added = t.clients_added;
    s.club_cards = t.club_cards_issued;
    s.rental_count = t.rental_count;
    s.loyalty_rental_count = t.loyalty_rental_count;
    s.rental_revenue = Money::fromKopecks(t.rental_revenue_minor);
    s.deposit_received = Money::fromKopecks(t.deposit_received_minor);
    s.deposit_returned = Money::fromKopecks(t.deposit_returned_minor);
    s.deposit_forfeited = Money::fromKopecks(t.deposit_forfeited_minor);
    // The two bike figures of the snapshot are filled from counts of rentals.
    s.night_rental_bikes = t.night_rental_count;
    s.daily_rental_bikes = t.daily_rental_count;
    s.repair_count = t.repair_count;
    s.paid_repair_count = t.paid_repair_count;
    s.average_repair_hours = t.averageRepairHours();
    s.repair_paid = Money::fromKopecks(t.repair_paid_minor);
    s.repair_unpaid = Money::fromKopecks(t.repair_unpaid_minor);
    s.repair_service_paid = Money::fromKopecks(t.repair_service_paid_minor);
    s.repair_parts_paid = Money::fromKopecks(t.repair_parts_paid_minor);
    s.part_sales = Money::fromKopecks(t.part_sales_minor);
    s.shop_bike_sales = Money::fromKopecks(t.shop_bike_sales_minor);
    // Income is worked out from four counters at this point, while the expense below is a counter
    // of its own.
    s.income_total = t.income();
    s.expense_total = Money::fromKopecks(t.expense_minor);
}

void writePeriod(ReportSnapshot& s, const AnalyticsPeriodSummary& summary, const Clock& clock) {
    s.period_title = periodTitleOf(summary, clock);
    s.date_from = midnightInstant(summary.start);
    s.date_to = midnightInstant(summary.end);
}

}  // namespace

// Counters of 100000, 50000, 20000 and 5000 kopecks come to 175000 kopecks. The cash, card,
// transfer and bonus counters are left out of the sum.
Money AnalyticsFactTotals::income() const {
    return Money::fromKopecks(rental_revenue_minor) + Money::fromKopecks(repair_paid_minor) +
           Money::fromKopecks(manual_income_minor) + Money::fromKopecks(deposit_forfeited_minor);
}

// Works from the summed minutes and the summed count, which weights days by their number of
// measured repairs: 270 minutes over 3 repairs give 90 minutes, so 1.5 hours. The casts keep the
// fraction that integer division would drop.
double AnalyticsFactTotals::averageRepairHours() const {
    if (repair_duration_count == 0) return 0;
    return static_cast<double>(repair_duration_minutes) / static_cast<double>(repair_duration_count) / 60.0;
}

// The array is built on the first call and shared by reference afterwards. A counter added to the
// struct but not listed here would be neither read from a row nor added, and its total would be
// lost without an error. The size has to grow with the list, as an entry left unfilled would hold
// an empty name and a null member pointer.
const std::array<AnalyticsFactField, 30>& analyticsFactFields() {
    static const std::array<AnalyticsFactField, 30> fields = {{
        {"clients_added", &T::clients_added},
        {"club_cards_issued", &T::club_cards_issued},
        {"rental_count", &T::rental_count},
        {"loyalty_rental_count", &T::loyalty_rental_count},
        {"night_rental_count", &T::night_rental_count},
        {"daily_rental_count", &T::daily_rental_count},
        {"repair_count", &T::repair_count},
        {"paid_repair_count", &T::paid_repair_count},
        {"repair_duration_count", &T::repair_duration_count},
        {"returning_count", &T::returning_count},
        {"rental_revenue_minor", &T::rental_revenue_minor},
        {"repair_paid_minor", &T::repair_paid_minor},
        {"repair_unpaid_minor", &T::repair_unpaid_minor},
        {"repair_service_paid_minor", &T::repair_service_paid_minor},
        {"repair_parts_paid_minor", &T::repair_parts_paid_minor},
        {"manual_income_minor", &T::manual_income_minor},
        {"part_sales_minor", &T::part_sales_minor},
        {"shop_bike_sales_minor", &T::shop_bike_sales_minor},
        {"expense_minor", &T::expense_minor},
        {"encashment_minor", &T::encashment_minor},
        {"payroll_advance_minor", &T::payroll_advance_minor},
        {"cash_income_minor", &T::cash_income_minor},
        {"cash_expense_minor", &T::cash_expense_minor},
        {"card_income_minor", &T::card_income_minor},
        {"transfer_income_minor", &T::transfer_income_minor},
        {"bonus_income_minor", &T::bonus_income_minor},
        {"deposit_received_minor", &T::deposit_received_minor},
        {"deposit_returned_minor", &T::deposit_returned_minor},
        {"deposit_forfeited_minor", &T::deposit_forfeited_minor},
        {"repair_duration_minutes", &T::repair_duration_minutes},
    }};
    return fields;
}

void KnownAnalyticsPoints::file(const RentalPoint& point) {
    const std::string key = pointScopeKey(point);
    if (byKey_.count(key) != 0) return;
    // The size before the push is the index the new point is about to get, so this line has to
    // come before push_back. Points are not removed, which keeps stored indexes valid.
    byKey_.emplace(key, points_.size());
    points_.push_back(point);
}

// The pointer leads into the vector and can dangle after a later file() call makes the vector
// grow; copy the point if it has to last longer.
const RentalPoint* KnownAnalyticsPoints::find(const std::string& scopeKey) const {
    auto it = byKey_.find(scopeKey);
    return it == byKey_.end() ? nullptr : &points_[it->second];
}

// Adds through the field table, so returning_count is summed like the rest. That sum can count one
// client twice, and a caller joining overlapping groups has to replace it, as groupTotalsByPoint
// does.
AnalyticsFactTotals addFactTotals(const AnalyticsFactTotals& a, const AnalyticsFactTotals& b) {
    AnalyticsFactTotals sum = a;
    for (const AnalyticsFactField& field : analyticsFactFields()) sum.*field.counter += b.*field.counter;
    return sum;
}

AnalyticsFactTotals withReturningClients(AnalyticsFactTotals totals, std::int64_t count) {
    totals.returning_count = count;
    return totals;
}

AnalyticsFactTotals factTotalsFromDailyRow(const Json& row) {
    AnalyticsFactTotals totals;
    for (const AnalyticsFactField& field : analyticsFactFields()) {
        // A day's row cannot supply this figure: a client returning on two days would count twice
        // over the period. It stays 0 until withReturningClients sets it.
        if (field.counter == &T::returning_count) continue;
        const std::string name(field.name);
        // A missing column, or a row that is not an object, leaves the counter at 0 instead of
        // failing the read.
        if (row.is_object() && row.contains(name)) totals.*field.counter = toIntLenient(row[name]);
    }
    return totals;
}

// In SQL, SUM over no rows is NULL, which COALESCE turns into 0. The alias keeps the column's own
// name, the name under which factTotalsFromDailyRow looks a value up.
std::string sumColumnFragment(std::string_view column) {
    std::string c(column);
    return "COALESCE(SUM(" + c + "), 0) AS " + c;
}

AnalyticsPeriodSummary emptyPeriodSummary(const QDate& start, const QDate& end) {
    AnalyticsPeriodSummary summary;
    summary.start = start;
    summary.end = end;
    return summary;
}

// Asks the directory first and then compares the known points by external id, numeric id and name.
// A blank id resolves to nothing.
std::optional<RentalPoint> resolveProjectionPoint(const std::string& pointId,
                                                  const std::map<std::string, RentalPoint>& directory,
                                                  const KnownAnalyticsPoints& known) {
    const std::string id = trimText(pointId);
    if (id.empty()) return std::nullopt;
    if (auto it = directory.find(id); it != directory.end()) {
        // The filed copy is preferred over the directory's record when both share a scope key, so
        // callers get the point as the section knows it.
        if (const RentalPoint* filed = known.find(pointScopeKey(it->second))) return *filed;
        return it->second;
    }
    const std::string lowerId = toLowerText(id);
    // All three tests run on one point before the next is looked at. The order of filing therefore
    // decides: an earlier point matching by name wins over a later one matching by external id.
    // Letter case is ignored for names but counts for external ids.
    for (const RentalPoint& point : known.inOrder()) {
        if (point.external_id && trimText(*point.external_id) == id) return point;
        if (std::to_string(point.id) == id) return point;
        if (toLowerText(trimText(point.name)) == lowerId) return point;
    }
    return std::nullopt;
}

std::map<std::string, AnalyticsFactTotals> groupTotalsByPoint(const AnalyticsPeriodSummary& summary,
                                                              const std::map<std::string, RentalPoint>& directory,
                                                              const KnownAnalyticsPoints& known,
                                                              std::set<std::string>& unmapped) {
    std::map<std::string, AnalyticsFactTotals> grouped;
    // Seeding zeros gives a known point without facts an entry as well, so it reads as zero and
    // not as absent.
    for (const RentalPoint& point : known.inOrder()) grouped[pointScopeKey(point)] = kZeroFactTotals;
    std::set<std::string> landed;
    for (const auto& [pointId, totals] : summary.byPointId) {
        std::optional<RentalPoint> point = resolveProjectionPoint(pointId, directory, known);
        if (!point) {
            const std::string id = trimText(pointId);
            // A blank id is recorded under a visible placeholder, so that it can still be seen in
            // the joined message.
            unmapped.insert(id.empty() ? std::string(kUnassignedProjectionPoint) : id);
            continue;
        }
        const std::string key = pointScopeKey(*point);
        // The seeded zeros make a lookup in the map useless for telling whether totals have
        // arrived, hence the separate set. The first id for a point stores its totals whole, with
        // its returning_count.
        if (landed.insert(key).second) {
            grouped[key] = totals;
        } else {
            // Two ids can resolve to one point. Rental counts of 3 and 2 become 5, but returning
            // clients of 4 and 3 may be partly the same people, so that figure becomes 0 instead
            // of 7.
            grouped[key] = withReturningClients(addFactTotals(grouped[key], totals), 0);
        }
    }
    return grouped;
}

// Starts from a blank snapshot, so a field not written here keeps its default. Beyond the figures
// shared with overlayProjectionTotals it fills the returning clients and the payment kinds, since
// there is no computed report to take them from.
ReportSnapshot snapshotFromFactTotals(const std::string& lastCacheAt, const AnalyticsPeriodSummary& summary,
                                      const std::string& pointName, const AnalyticsFactTotals& totals,
                                      const Clock& clock) {
    ReportSnapshot s;
    s.point_name = pointName;
    writePeriod(s, summary, clock);
    writeProjectedFigures(s, totals);
    s.repeat_rental_client_count = totals.returning_count;
    s.cash_income_total = Money::fromKopecks(totals.cash_income_minor);
    s.cash_expense_total = Money::fromKopecks(totals.cash_expense_minor);
    s.encashment_total = Money::fromKopecks(totals.encashment_minor);
    s.payroll_advance_total = Money::fromKopecks(totals.payroll_advance_minor);
    s.card_income_total = Money::fromKopecks(totals.card_income_minor);
    s.transfer_income_total = Money::fromKopecks(totals.transfer_income_minor);
    s.bonus_income_total = Money::fromKopecks(totals.bonus_income_minor);
    s.last_cache_at = lastCacheAt;
    return s;
}

// The snapshot is taken by value, so the caller's report is unchanged unless it is moved in.
// Payment kinds, repeat clients and the point name stay as that report had them.
ReportSnapshot overlayProjectionTotals(ReportSnapshot snapshot, const AnalyticsPeriodSummary& summary,
                                       const AnalyticsFactTotals& totals, const Clock& clock) {
    writePeriod(snapshot, summary, clock);
    writeProjectedFigures(snapshot, totals);
    return snapshot;
}

ProjectedAnalyticsResult mapProjectionToPoints(const ReportSnapshot& current,
                                               const std::map<std::string, RentalPoint>& directory,
                                               const std::vector<RentalPoint>& points,
                                               const std::optional<RentalPoint>& selectedPoint,
                                               const AnalyticsProjectionSummary& summary, const Clock& clock) {
    KnownAnalyticsPoints known;
    for (const RentalPoint& point : points) known.file(point);
    // Filed after the list, so when the list already has a point under the same key, the list's
    // copy is the one kept.
    if (selectedPoint) known.file(*selectedPoint);

    // Both periods write into one set, so an id unknown in the previous period alone also makes
    // the result incomplete.
    std::set<std::string> unmapped;
    const auto currentByPoint = groupTotalsByPoint(summary.current, directory, known, unmapped);
    const auto previousByPoint = groupTotalsByPoint(summary.previous, directory, known, unmapped);

    auto scopeTotals = [&selectedPoint](const AnalyticsPeriodSummary& period,
                                        const std::map<std::string, AnalyticsFactTotals>& grouped) {
        // Without a selected point the period's own totals are used and not a sum of the groups,
        // because only they carry a returning_count taken over all points.
        if (!selectedPoint) return period.totals;
        auto it = grouped.find(pointScopeKey(*selectedPoint));
        return it == grouped.end() ? kZeroFactTotals : it->second;
    };

    ProjectedAnalyticsResult result;
    for (const RentalPoint& point : points) {
        const std::string key = pointScopeKey(point);
        auto it = currentByPoint.find(key);
        // Both arms are const objects that outlive the loop body, so the reference binds to them
        // without a copy.
        const AnalyticsFactTotals& totals = it == currentByPoint.end() ? kZeroFactTotals : it->second;
        result.byPoint[key] = snapshotFromFactTotals(current.last_cache_at, summary.current, point.name, totals, clock);
    }

    // The set supplies the ids sorted and without repeats.
    result.unmappedPointIds.assign(unmapped.begin(), unmapped.end());
    std::vector<std::string> message;
    if (summary.error) {
        std::string error = trimText(*summary.error);
        if (!error.empty()) message.push_back(std::move(error));
    }
    // With an error text "read late" and the unknown ids 8 and 9, the message becomes "read late
    // Analytics point mapping is incomplete: 8, 9".
    if (!unmapped.empty()) message.push_back(kPointMappingIncompletePrefix + joinTexts(result.unmappedPointIds, ", "));
    if (!message.empty()) result.message = joinTexts(message, " ");

    result.current =
        overlayProjectionTotals(current, summary.current, scopeTotals(summary.current, currentByPoint), clock);
    result.previous = snapshotFromFactTotals(current.last_cache_at, summary.previous,
                                             selectedPoint ? selectedPoint->name : std::string(),
                                             scopeTotals(summary.previous, previousByPoint), clock);
    // One unresolved id is enough to raise both flags, since its figures are missing from the
    // per-point snapshots.
    result.fallbackRequired = summary.fallbackRequired || !unmapped.empty();
    result.stale = summary.stale || !unmapped.empty();
    return result;
}

// Keeps the computed report and leaves previous and byPoint empty; the raised flags tell the
// caller to get those another way.
ProjectedAnalyticsResult unavailableProjectionResult(const ReportSnapshot& current, const std::string& reason) {
    ProjectedAnalyticsResult result;
    result.current = current;
    result.fallbackRequired = true;
    result.stale = true;
    result.message = reason;
    return result;
}

}  // namespace nurv
