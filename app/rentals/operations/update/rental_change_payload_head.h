#pragma once
// The keys every change of a running rental (update, close) starts its
// operation payload with, in their fixed order.

#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/scope/rental_command_scope.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// id, kind, odometer_readings (when given), point_id, shift_id, employee_id,
// occurred_at, rental_id, expected_revision and total_amount.
Json rentalChangePayloadHead(const std::string& operationId, const std::string& kind,
                             const std::optional<Json>& odometerReadings, const RentalCommandScope& scope,
                             const std::string& occurredAt, const std::string& rentalId, std::int64_t expectedRevision,
                             Money itemsTotal);

}  // namespace nurv
