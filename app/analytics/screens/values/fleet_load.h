#pragma once
// The efficiency figures of the analytics screen: the fleet's load over the
// period from the workspace's rentals, the scoped fleet of the point and
// category, and the texts of hours and shares the panel writes.

#include "cache/lists/report_snapshot.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct FleetLoad {
    double load_percent = 0;
    double rented_hours = 0;
    double idle_hours = 0;
};

// None when bikes < 1 or a date is missing. Whole minutes of every rental's
// overlap with [local midnight of the earlier day, of the later day + 1 day);
// the start is start_time else created_at (unparsable: skipped), the end
// closed_at else end_time else now. Rented hours are capped at the possible.
std::optional<FleetLoad> computeFleetLoad(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                          long long bikes, const std::vector<RentalRecord>& rentals,
                                          const Instant& now);

// The rental may count in computeFleetLoad's minutes for the period (and
// in the category loads, which time it alike): it began before the period's
// end and ended after its start or runs still. Without both dates, any.
bool rentalOverlapsLoadPeriod(const std::optional<Instant>& from, const std::optional<Instant>& to,
                              const RentalRecord& rental);

// a / b × 100 with one decimal and "%", or "0%" when b ≤ 0.
std::string formatPercentOf(double a, double b);
// The nearest whole number unless x lies 0.05 or more away from it, then one
// decimal; thousands grouped with a plain blank: 5.02 "5", 12.34 "12.3",
// 1234 "1 234".
std::string formatHoursCompact(double x);
// "час", "часа" or "часов" for the nearest whole number of hours.
std::string russianHoursWord(double x);
// Status "repair", or a status holding "ремонт".
bool isRepairStatus(const InventoryItemRecord& item);

// The item is at the point: same id, else the same trimmed lower-cased name.
bool inventoryItemAtPoint(const InventoryItemRecord& item, const RentalPoint& point);
// The item's category key trimmed, "Без категории" when empty.
std::string analyticsCategoryOfItem(const InventoryItemRecord& item);

struct OperationalFigures {
    long long bikes = 0;
    long long free_now = 0;
    long long repair_now = 0;
    std::vector<CategoryShareRow> category_rows;
    double rented_hours = 0;
    double idle_hours = 0;
    double load_percent = 0;
    long long per_bike_count = 0;  // bikes of the per-bike text
    std::string scope_label;
    std::string load_explanation;
};

struct OperationalInputs {
    const ReportSnapshot* snapshot = nullptr;
    const std::vector<RentalRecord>* rentals = nullptr;
    const std::vector<InventoryItemRecord>* inventory = nullptr;
    std::optional<RentalPoint> point;  // none: all points
    std::optional<std::string> category;
    std::optional<Instant> from;
    std::optional<Instant> to;
    Instant now;
};

OperationalFigures computeOperationalFigures(const OperationalInputs& in);

}  // namespace nurv
