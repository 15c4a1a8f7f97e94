#pragma once
// The return of some items of a running rental without money: one
// rental_partial_close business operation that, in one transaction, marks
// the chosen items completed, frees their bikes and keeps the rental
// running (or completes it when nothing is left riding), then stages the
// operation. A replay with the same content writes nothing.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalPartialCloseInputs {
    const LoginRecord* login = nullptr;
    bool administrator = false;
    EmployeeRecord employee;
    std::int64_t expectedRevision = 0;
    std::vector<std::string> itemIds;
    Instant now;
    std::optional<Json> odometerReadings;
    std::string operationId;
    RentalPoint point;
    std::optional<std::string> reason;
    std::string rentalId;
    std::optional<EmployeeShiftRecord> shift;
};

struct RentalPartialCloseResult {
    std::string operationId;
};

// The operation id is already recorded with other content.
class PartialCloseOperationIdConflict : public StateError {
public:
    PartialCloseOperationIdConflict()
        : StateError("Этот номер операции уже записан для другого частичного закрытия. Повторите действие.") {}
};

// The refusals are StateErrors (RentalRevisionConflict for a rental changed
// since it was read); nothing is written then.
QCoro::Task<RentalPartialCloseResult> buildRentalPartialCloseOperation(BusinessOperationStore* store,
                                                                       RentalPartialCloseInputs inputs);

}  // namespace nurv
