#pragma once
// The 29 daily facts of the analytics projection, in their fixed order: the
// column order of the contribution and daily tables, of the packed rows a
// rebuild returns, and of every generated column list.

#include <array>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr std::array<std::string_view, 29> analyticsDailyFactKeys = {
    "clients_added",
    "club_cards_issued",
    "rental_count",
    "loyalty_rental_count",
    "night_rental_count",
    "daily_rental_count",
    "repair_count",
    "paid_repair_count",
    "repair_duration_count",
    "rental_revenue_minor",
    "repair_paid_minor",
    "repair_unpaid_minor",
    "repair_service_paid_minor",
    "repair_parts_paid_minor",
    "manual_income_minor",
    "part_sales_minor",
    "shop_bike_sales_minor",
    "expense_minor",
    "encashment_minor",
    "payroll_advance_minor",
    "cash_income_minor",
    "cash_expense_minor",
    "card_income_minor",
    "transfer_income_minor",
    "bonus_income_minor",
    "deposit_received_minor",
    "deposit_returned_minor",
    "deposit_forfeited_minor",
    "repair_duration_minutes",
};

// The projection version of the current contribution rules.
inline constexpr int kAnalyticsProjectionVersion = 3;

// "COALESCE(SUM(<name>), 0)": a day's sum of one fact, 0 without rows.
std::string analyticsFactColumnSum(std::string_view name);

}  // namespace nurv
