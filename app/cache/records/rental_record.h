#pragma once
// One rented item of a rental, as every rental list, board, report and
// editor sees it.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct RentalRecord {
    std::int64_t id = 0;
    std::optional<std::int64_t> client_id;
    std::string client_name;
    std::string client_phone;
    std::optional<std::int64_t> inventory_id;
    std::string inventory_name;
    std::string inventory_category;
    std::string point_name;
    std::optional<std::int64_t> employee_id;
    std::string tariff_type = "hourly";
    std::int64_t hours = 1;
    std::int64_t half_hours = 0;
    std::int64_t days = 1;
    bool has_card = false;
    Money price;
    // What the rental gave back to the client so far (the whole rental's,
    // on each of its records).
    Money refunded_amount;
    // The roubles the promotion takes off the item.
    Money promotion_discount;
    std::optional<Json> pricing_snapshot;  // an object when present
    std::optional<Json> annulment;         // an object when present
    std::optional<Json> rental_contract;   // an object when present
    std::string payment_type;
    std::string payment_status = "paid";
    std::string status = "active";
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    std::optional<std::string> closed_at;
    std::optional<std::string> created_at;
    std::optional<std::string> group_id;
    std::optional<std::string> local_rental_item_id;
    std::optional<std::string> local_inventory_id;
    std::string deposit_status = "none";
    Money deposit_amount;
    std::string deposit_method;
    std::optional<std::string> deposit_received_at;
    std::optional<std::string> deposit_resolved_at;
    std::optional<std::string> reopened_at;
    std::int64_t reopen_count = 0;
    // The booking the rental was issued from, if any.
    std::optional<std::string> booking_id;
    std::string local_state;

    bool operator==(const RentalRecord&) const = default;
};

// Reads one rental_cache row (column name to value as SQLite returns it).
// Text columns must hold text (RowValueTypeError otherwise); numbers, counts
// and flags are read leniently.
RentalRecord rentalRecordFromRow(const Json& row);

}  // namespace nurv
