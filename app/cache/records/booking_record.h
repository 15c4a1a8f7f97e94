#pragma once
// One booked item of a booking.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct BookingRecord {
    std::int64_t id = 0;
    std::optional<Json> pricing_snapshot;  // an object when present
    std::optional<std::int64_t> client_id;
    std::string client_name;
    std::string client_phone;
    std::string customer_name;
    std::string customer_phone;
    std::optional<std::int64_t> inventory_id;
    std::string inventory_name;
    std::string inventory_category;
    std::optional<std::int64_t> point_id;
    std::string point_name;
    std::optional<std::int64_t> employee_id;
    std::string tariff_type = "hourly";
    std::int64_t hours = 1;
    std::int64_t half_hours = 0;
    std::int64_t days = 1;
    bool has_card = false;
    Money total_price;
    Money prepayment_amount;
    std::string payment_type;
    std::string payment_status = "unpaid";
    std::string status = "reserved";
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    std::optional<std::string> free_cancel_until;
    std::optional<std::string> created_at;
    std::optional<std::string> updated_at;
    std::string comment;
    std::optional<std::string> local_booking_id;
    std::optional<std::string> activated_group_id;
    std::string local_state;

    bool operator==(const BookingRecord&) const = default;
};

// Reads one bookings_cache row. The id must be an integer and text columns
// must hold text (RowValueTypeError otherwise); numbers, counts and flags are
// read leniently.
BookingRecord bookingRecordFromRow(const Json& row);

}  // namespace nurv
