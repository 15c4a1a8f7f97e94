#include "analytics/screens/values/fleet_load.h"

#include "analytics/reports/report_request_keys.h"
#include "analytics/reports/report_snapshot_aggregation.h"
#include "cache/records/inventory_availability.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

std::optional<Instant> localMoment(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::optional<Instant> parsed = Instant::parseIso8601(trimText(*text));
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

std::int64_t wholeMinutesOf(Duration d) { return d.count() / 60'000'000; }

double roundHalfAway(double x) { return std::round(x); }

std::string groupedWithBlank(long long whole) {
    std::string digits = std::to_string(whole);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ' ';
        out += digits[static_cast<std::size_t>(i)];
    }
    return out;
}

std::string nameKey(const std::string& name) { return toLowerText(trimText(name)); }

}  // namespace

std::optional<FleetLoad> computeFleetLoad(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                          long long bikes, const std::vector<RentalRecord>& rentals,
                                          const Instant& now) {
    if (bikes < 1 || !from || !to) return std::nullopt;
    const ReportPeriod period = resolveReportPeriod(from, to);
    const Instant start = period.start;
    const Instant end = period.endExclusive;
    std::int64_t minutes = 0;
    for (const RentalRecord& rental : rentals) {
        const std::optional<Instant> begin = localMoment(rental.start_time ? rental.start_time : rental.created_at);
        if (!begin) continue;
        std::optional<Instant> finish = localMoment(rental.closed_at);
        if (!finish) finish = localMoment(rental.end_time);
        const Instant stop = finish.value_or(now);
        const Instant a = std::max(*begin, start);
        const Instant b = std::min(stop, end);
        if (a < b) minutes += wholeMinutesOf(b - a);
    }
    const double possible = static_cast<double>(wholeMinutesOf(end - start)) / 60.0 * static_cast<double>(bikes);
    const double rented = std::min(static_cast<double>(minutes) / 60.0, possible);
    FleetLoad load;
    load.rented_hours = rented;
    load.idle_hours = std::max(0.0, possible - rented);
    load.load_percent = possible > 0 ? rented / possible * 100 : 0;
    return load;
}

bool rentalOverlapsLoadPeriod(const std::optional<Instant>& from, const std::optional<Instant>& to,
                              const RentalRecord& rental) {
    if (!from || !to) return true;
    const ReportPeriod period = resolveReportPeriod(from, to);
    const std::optional<Instant> begin = localMoment(rental.start_time ? rental.start_time : rental.created_at);
    if (!begin || !(*begin < period.endExclusive)) return false;
    std::optional<Instant> finish = localMoment(rental.closed_at);
    if (!finish) finish = localMoment(rental.end_time);
    return !finish || period.start < *finish;
}

std::string formatPercentOf(double a, double b) {
    if (b <= 0) return "0%";
    return decimalCommaText(a / b * 100, 1) + "%";
}

std::string formatHoursCompact(double x) {
    const double n = roundHalfAway(x);
    std::string text;
    if (std::fabs(x - n) >= 0.05) {
        const std::string fixed = decimalCommaText(std::fabs(x), 1);
        const std::size_t point = fixed.find(',');
        text = groupedWithBlank(std::stoll(fixed.substr(0, point))) + fixed.substr(point);
    } else {
        text = groupedWithBlank(static_cast<long long>(std::fabs(n)));
    }
    return x < 0 && text != "0" ? "-" + text : text;
}

std::string russianHoursWord(double x) {
    const long long n = static_cast<long long>(std::fabs(roundHalfAway(x)));
    const long long hundred = n % 100;
    if (hundred >= 11 && hundred <= 19) return "часов";
    const long long ten = n % 10;
    if (ten == 1) return "час";
    if (ten >= 2 && ten <= 4) return "часа";
    return "часов";
}

bool isRepairStatus(const InventoryItemRecord& item) {
    const std::string status = toLowerText(trimText(item.status));
    return status == "repair" || toLowerText(item.status).find("ремонт") != std::string::npos;
}

bool inventoryItemAtPoint(const InventoryItemRecord& item, const RentalPoint& point) {
    if (item.point_id && *item.point_id == point.id) return true;
    return nameKey(item.point_name) == nameKey(point.name);
}

std::string analyticsCategoryOfItem(const InventoryItemRecord& item) {
    std::string key = trimText(inventoryCategoryKeyOfItem(item));
    return key.empty() ? "Без категории" : key;
}

OperationalFigures computeOperationalFigures(const OperationalInputs& in) {
    static const std::vector<RentalRecord> noRentals;
    static const std::vector<InventoryItemRecord> noItems;
    static const ReportSnapshot noSnapshot;
    const ReportSnapshot& snapshot = in.snapshot ? *in.snapshot : noSnapshot;
    const std::vector<RentalRecord>& rentals = in.rentals ? *in.rentals : noRentals;
    const std::vector<InventoryItemRecord>& inventory = in.inventory ? *in.inventory : noItems;

    std::vector<InventoryItemRecord> pointFleet;
    for (const InventoryItemRecord& item : inventory) {
        if (isInventoryItemSold(item)) continue;  // no longer in the fleet
        if (!in.point || inventoryItemAtPoint(item, *in.point)) pointFleet.push_back(item);
    }
    std::vector<RentalRecord> scopedRentals;
    const std::vector<RentalRecord>* pointRentals = &rentals;
    if (in.point) {
        const std::string key = nameKey(in.point->name);
        for (const RentalRecord& rental : rentals) {
            if (nameKey(rental.point_name) == key) scopedRentals.push_back(rental);
        }
        pointRentals = &scopedRentals;
    }
    long long categoryCount = 0;
    long long freeNow = 0;
    long long repairNow = 0;
    for (const InventoryItemRecord& item : pointFleet) {
        if (in.category && analyticsCategoryOfItem(item) != *in.category) continue;
        ++categoryCount;
        if (isInventoryItemAvailable(item)) ++freeNow;
        if (isRepairStatus(item)) ++repairNow;
    }
    OperationalFigures out;
    if (in.category || !pointFleet.empty()) {
        out.bikes = categoryCount;
        out.free_now = freeNow;
        out.repair_now = repairNow;
    } else {
        out.bikes = snapshot.inventory_total;
        out.free_now = snapshot.inventory_free;
        out.repair_now = snapshot.inventory_repair;
    }
    std::vector<CategoryShareRow> rows = snapshot.category_loads;
    if (rows.empty()) rows = computeCategoryLoads(in.from, in.to, pointFleet, *pointRentals, in.now);
    for (const CategoryShareRow& row : rows) {
        if (!in.category || row.category == *in.category) out.category_rows.push_back(row);
    }
    std::optional<FleetLoad> fleet;
    if (!out.category_rows.empty()) {
        for (const CategoryShareRow& row : out.category_rows) {
            out.rented_hours += row.busy_hours;
            out.idle_hours += row.idle_hours;
        }
    } else {
        fleet = computeFleetLoad(in.from, in.to, out.bikes, *pointRentals, in.now);
        if (fleet) {
            out.rented_hours = fleet->rented_hours;
            out.idle_hours = fleet->idle_hours;
        }
    }
    const double totalHours = out.rented_hours + out.idle_hours;
    out.load_percent = totalHours > 0 ? out.rented_hours / totalHours * 100 : (fleet ? fleet->load_percent : 0);
    if (!out.category_rows.empty()) {
        for (const CategoryShareRow& row : out.category_rows) out.per_bike_count += row.item_count;
    } else {
        out.per_bike_count = out.bikes;
    }
    if (!in.point) {
        out.scope_label = "Все точки";
    } else {
        out.scope_label = trimText(in.point->name);
        if (out.scope_label.empty()) out.scope_label = "Выбранная точка";
    }
    if (in.category) out.scope_label += " · " + *in.category;
    if (out.per_bike_count > 0) {
        const double bikes = static_cast<double>(out.per_bike_count);
        const double perBike = out.rented_hours / bikes;
        out.load_explanation = formatHoursCompact(perBike) + " " + russianHoursWord(perBike) +
                               " проката на велосипед из " + formatHoursCompact(totalHours / bikes) + " возможных";
    } else {
        out.load_explanation = "нет велосипедов в выбранном парке";
    }
    return out;
}

}  // namespace nurv
