#include "rentals/operations/legacy/legacy_rental_row_map.h"

namespace nurv {

namespace {

Json optionalValue(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
Json optionalValue(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

Json legacyRentalRowMap(const RentalRecord& record, const std::string& cachedAt) {
    Json row = Json::object();
    row["id"] = record.id;
    row["client_id"] = optionalValue(record.client_id);
    row["client_name"] = record.client_name;
    row["client_phone"] = record.client_phone;
    row["inventory_id"] = optionalValue(record.inventory_id);
    row["inventory_name"] = record.inventory_name;
    row["inventory_category"] = record.inventory_category;
    row["point_name"] = record.point_name;
    row["employee_id"] = optionalValue(record.employee_id);
    row["tariff_type"] = record.tariff_type;
    row["hours"] = record.hours;
    row["half_hours"] = record.half_hours;
    row["days"] = record.days;
    row["has_card"] = record.has_card ? 1 : 0;
    row["price"] = static_cast<double>(record.price);
    row["payment_type"] = record.payment_type;
    row["payment_status"] = record.payment_status;
    row["status"] = record.status;
    row["start_time"] = optionalValue(record.start_time);
    row["end_time"] = optionalValue(record.end_time);
    row["closed_at"] = optionalValue(record.closed_at);
    row["created_at"] = optionalValue(record.created_at);
    row["group_id"] = optionalValue(record.group_id);
    row["local_state"] = record.local_state;
    row["cached_at"] = cachedAt;
    return row;
}

}  // namespace nurv
