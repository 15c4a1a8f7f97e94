#pragma once
// The correction of how the payment taken at handover was made: the rental's
// payment cash rows take the new method when together they are exactly the
// rental's paid amount. A row of a shift that is closed now stays as its
// till counted it; its money moves to the new method in the correction's
// shift (core/records/kept_shift_payments.h).

#include "cache/store/entity_cache_store.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "session/records/login_record.h"

#include <string>

namespace nurv {

struct InitialPaymentMethodCorrection {
    std::string operationId;
    std::string at;
    std::string newMethod;
    std::string rentalId;
    Money paidAmount;
    const RentalCommandScope* scope = nullptr;
    const LoginRecord* actor = nullptr;
};

// StateError "Первоначальная кассовая запись проката не найдена или уже
// содержит доплату." when the rental has no payment rows or they do not sum
// to the paid amount in kopecks. The rows are found in SQL.
void correctInitialPaymentMethod(EntityCacheStore& cache, SqliteDatabase& tx, const InitialPaymentMethodCorrection& c);

}  // namespace nurv
