#include "rentals/operations/update/rental_change_payload_head.h"

#include "core/records/money_value.h"

namespace nurv {

Json rentalChangePayloadHead(const std::string& operationId, const std::string& kind,
                             const std::optional<Json>& odometerReadings, const RentalCommandScope& scope,
                             const std::string& occurredAt, const std::string& rentalId, std::int64_t expectedRevision,
                             Money itemsTotal) {
    Json payload = Json::object();
    payload["id"] = operationId;
    payload["kind"] = kind;
    if (odometerReadings) payload["odometer_readings"] = *odometerReadings;
    payload["point_id"] = scope.point_id;
    payload["shift_id"] = scope.shift_id ? Json(*scope.shift_id) : Json(nullptr);
    payload["employee_id"] = scope.employee_id;
    payload["occurred_at"] = occurredAt;
    payload["rental_id"] = rentalId;
    payload["expected_revision"] = expectedRevision;
    payload["total_amount"] = moneyJsonReal(itemsTotal);
    return payload;
}

}  // namespace nurv
