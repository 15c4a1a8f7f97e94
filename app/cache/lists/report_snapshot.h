#pragma once
// The report figures of one point scope and period as the home and report
// screens show them, and their map form, in which they cross from the report
// worker to the application.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ReportPayrollAdvanceLine {
    std::string name;
    Money amount;
    bool operator==(const ReportPayrollAdvanceLine&) const = default;
};

// The load of the fleet of one inventory category over the period.
struct CategoryShareRow {
    std::string category;
    std::int64_t item_count = 0;
    double load_percent = 0;
    double idle_percent = 0;  // 100 minus the load percent
    double busy_hours = 0;
    double idle_hours = 0;
    bool operator==(const CategoryShareRow&) const = default;
};

// The field names are the keys of the map form; amounts are written there
// as real numbers of roubles (1500.0).
struct ReportSnapshot {
    std::string point_name;
    std::string period_title;
    std::string operator_name;
    std::optional<Instant> date_from;
    std::optional<Instant> date_to;
    std::int64_t clients_total = 0;
    std::int64_t clients_added = 0;
    std::int64_t club_cards = 0;
    std::int64_t inventory_total = 0;
    std::int64_t inventory_free = 0;
    std::int64_t inventory_busy = 0;
    std::int64_t inventory_repair = 0;
    std::int64_t active_rentals = 0;
    std::int64_t late_rentals = 0;
    std::int64_t rental_count = 0;
    std::int64_t loyalty_rental_count = 0;
    std::int64_t repeat_rental_client_count = 0;
    Money rental_revenue;
    Money deposit_received;
    Money deposit_returned;
    Money deposit_forfeited;
    Money deposit_held;
    std::int64_t night_rental_bikes = 0;
    std::int64_t daily_rental_bikes = 0;
    std::int64_t open_repairs = 0;
    std::int64_t repair_count = 0;
    std::int64_t paid_repair_count = 0;
    std::int64_t overdue_repair_count = 0;
    double average_repair_hours = 0;
    Money repair_paid;
    Money repair_unpaid;
    Money repair_service_paid;
    Money repair_parts_paid;
    Money part_sales;
    Money shop_bike_sales;
    std::int64_t parts_total = 0;
    std::int64_t parts_low = 0;
    Money parts_retail_value;
    Money income_total;
    Money expense_total;
    Money cash_income_total;
    Money cash_expense_total;
    Money cash_movement_outside_revenue;
    Money cash_closing_balance;
    Money encashment_total;
    Money payroll_advance_total;
    std::vector<ReportPayrollAdvanceLine> payroll_advance_lines;
    Money card_income_total;
    Money transfer_income_total;
    Money bonus_income_total;
    std::int64_t active_shifts = 0;
    Money shift_cash_start;
    Money shift_cash_expected;
    Money shift_cash_end;
    Money shift_salary_accrued;
    std::int64_t pending_operations = 0;
    std::int64_t failed_operations = 0;
    std::int64_t pending_photos = 0;
    std::string last_cache_at;
    std::vector<CategoryShareRow> category_loads;

    bool operator==(const ReportSnapshot&) const = default;
};

// A map with exactly the snapshot's keys: dates as ISO-8601 texts or null,
// payroll lines as [name, amount], category loads as [name, count, load
// percent, idle percent, busy hours, idle hours].
Json reportSnapshotToMap(const ReportSnapshot& snapshot);

// Reads the map form leniently: missing or unreadable numbers read as 0
// (decimals given as text also with a decimal comma), missing texts as empty,
// empty or unreadable dates as none; list entries that are not lists are
// skipped. A value that is not a map raises FormatError "Expected primitive
// map.".
ReportSnapshot reportSnapshotFromMap(const Json& map);

// The period as a person reads it: "01.12.2026–31.12.2026" (one date for a
// single day) in local time, else the period title when a date is missing.
std::string reportPeriodText(const ReportSnapshot& snapshot);

}  // namespace nurv
