#pragma once
// The cash row of a rental deposit taken or given back in cash; a card or
// transfer deposit has no cash row.

#include "cache/records/employee_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>

namespace nurv {

struct RentalDepositCash {
    const LoginRecord* login = nullptr;
    std::string clientId;
    std::optional<Json> deposit;  // {amount, payment_method[, reason]}
    EmployeeRecord employee;
    std::string employeeId;
    std::string direction;   // "receive" or "return"
    std::string occurredAt;  // UTC ISO-8601
    std::string operationId;
    std::string pointId;
    std::string rentalId;
    std::optional<std::string> shiftId;
};

// Writes the row only for a cash deposit above zero in a known direction.
void recordRentalDeposit(EntityCacheStore& cache, SqliteDatabase& tx, const RentalDepositCash& cash);

// The direction and deposit map of a close's normalised resolution
// ({action[, reason][, payment_method]}): the rental's stored amount, the
// payout method or else the rental's deposit method, and the reason. Without
// a resolution the direction is empty and no deposit is set.
void setResolvedRentalDeposit(RentalDepositCash& cash, const Json& storedRental, const std::optional<Json>& resolution);

}  // namespace nurv
