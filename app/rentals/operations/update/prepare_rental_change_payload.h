#pragma once
// The contract side that the update and the close of a running rental share:
// the replay and signed-intent checks before the body reads the rental, the
// intent recorded when a change needs a new signature, and the signed intent
// marked queued once its operation is staged.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <string>

namespace nurv {

// Prices the items and attaches the promotion to the payload. Without a
// signed intent: true when the operation is recorded already. With one: the
// rebuilt payload must be the signed one apart from the payment summary keys
// ("Условия подписанной заявки изменились."), and true when the signed
// operation is recorded already.
bool prepareRentalChangePayload(BusinessOperationStore& store, SqliteDatabase& tx, const std::string& operationId,
                                Json& payload, const RentalContractIntent* signedIntent);
// Stores (or reuses) the intent of the staged change for the current actor;
// StateError "Для договора нужен действующий сотрудник." without an actor or
// for a partner login.
RentalContractIntent recordRentalChangeIntent(BusinessOperationStore& store, SqliteDatabase& tx,
                                              const LoginRecord* login, const std::string& kind,
                                              const Json& stagedPayload, const Json& storedRental,
                                              const std::string& rentalId, const Instant& now);
// The intent that carried the signature becomes "queued".
void markSignedIntentQueued(SqliteDatabase& tx, const RentalContractIntent& intent, const std::string& at);

}  // namespace nurv
