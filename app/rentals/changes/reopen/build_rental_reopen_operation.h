#pragma once
// The reopen of a closed rental: one rental_reopen business operation that,
// in one transaction, makes the rental's closed items and the rental active
// again, rents their bikes again and notes the reason in the comment. The
// payments stay as they are, so a rental whose money moved after the close
// (a refund of any date, a later cash row or payment) is refused.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalReopenInputs {
    const LoginRecord* login = nullptr;
    // The shell's right to reopen closed rentals.
    bool mayReopen = false;
    bool administrator = false;
    EmployeeRecord employee;
    std::int64_t expectedRevision = 0;
    std::vector<RentalItemPriceLine> items;
    RentalPoint point;
    std::string reason;
    std::string rentalId;
    std::optional<EmployeeShiftRecord> shift;
};

// StateError «Отменить прокат или вернуть его в работу может только
// администратор.» unless the login is an administrator with the right
// (requireAdministratorForCancelReopen).
void requireRentalReopenPermission(const LoginRecord* login, bool mayReopen);

// Whether money of the rental moved after its close (compared in UTC to
// the microsecond): any refund row, a cash row dated later, or a payment
// paid later. Unreadable times are skipped.
bool hasFinancialFactsAfterClose(SqliteDatabase& tx, const std::string& rentalId, const Instant& closedAt);

// The operation id; the refusals are StateErrors and nothing is written.
QCoro::Task<std::string> buildRentalReopenOperation(BusinessOperationStore* store, RentalReopenInputs inputs);

}  // namespace nurv
