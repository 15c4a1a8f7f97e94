#pragma once
// The two money facts of a repair read from the local ledger: the
// prepayment it holds and how its paid amount splits over methods.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "rentals/operations/store/business_operation_store.h"
// decodeOperationResultPayload and decodeJsonObjectLoose, shared with the
// rental ledger reads.
#include "rentals/operations/store/decode_entity_payload.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The live repair_prepayment cash rows of the repair (found on the parent
// index) without deleted_at: incomes added, expenses subtracted, each
// amount read to the kopeck (parseExactMoney, an unreadable one as 0).
Money sumHeldRepairPrepayment(SqliteDatabase& db, const std::string& repairId);
Money loadHeldRepairPrepayment(BusinessOperationStore& store, const std::string& repairId);

// The confirmed composition of the repair's paid amount: the newest
// confirmed financial correction at the revision, else the ledger's
// payment transactions, else their postings, else the stored method as one
// line; none when it cannot be told. Empty for a paid amount under a
// kopeck.
std::optional<std::vector<PaymentMethodAmount>> resolveRepairPaymentSplits(SqliteDatabase& db, std::int64_t revision,
                                                                           const std::string& paymentMethod,
                                                                           const std::string& repairId,
                                                                           Money paidAmount);
std::optional<std::vector<PaymentMethodAmount>> resolveRepairPaymentSplits(BusinessOperationStore& store,
                                                                           std::int64_t revision,
                                                                           const std::string& paymentMethod,
                                                                           const std::string& repairId,
                                                                           Money paidAmount);

}  // namespace nurv
