#pragma once
// The report figures of one point scope and period as the home and report
// screens show them, and their map form, in which they cross from the report
// worker to the application.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ReportPayrollAdvanceLine {
    std::string name;
    double amount = 0;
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

// Amounts are roubles. The field names are the keys of the map form.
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
    double rental_revenue = 0;
    double deposit_received = 0;
    double deposit_returned = 0;
    double deposit_forfeited = 0;
    double deposit_held = 0;
    std::int64_t night_rental_bikes = 0;
    std::int64_t daily_rental_bikes = 0;
    std::int64_t open_repairs = 0;
    std::int64_t repair_count = 0;
    std::int64_t paid_repair_count = 0;
    std::int64_t overdue_repair_count = 0;
    double average_repair_hours = 0;
    double repair_paid = 0;
    double repair_unpaid = 0;
    double repair_service_paid = 0;
    double repair_parts_paid = 0;
    double part_sales = 0;
    double shop_bike_sales = 0;
    std::int64_t parts_total = 0;
    std::int64_t parts_low = 0;
    double parts_retail_value = 0;
    double income_total = 0;
    double expense_total = 0;
    double cash_income_total = 0;
    double cash_expense_total = 0;
    double cash_movement_outside_revenue = 0;
    double cash_closing_balance = 0;
    double encashment_total = 0;
    double payroll_advance_total = 0;
    std::vector<ReportPayrollAdvanceLine> payroll_advance_lines;
    double card_income_total = 0;
    double transfer_income_total = 0;
    double bonus_income_total = 0;
    std::int64_t active_shifts = 0;
    double shift_cash_start = 0;
    double shift_cash_expected = 0;
    double shift_cash_end = 0;
    double shift_salary_accrued = 0;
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
