#pragma once
// The payment of a client's open debts: one client_debt_payment business
// operation that settles the client's open client_debts rows oldest first
// and writes its cash rows, in one transaction. The shop's sales and the
// close of a rental call it after their own operation, which it names as the
// one it depends on.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ClientDebtPaymentInputs {
    const LoginRecord* login = nullptr;
    std::vector<CashEntryDraft> lines;
    std::string clientId;
    std::string comment;
    // The operation this payment follows; empty for none.
    std::string dependsOnOperationId;
    EmployeeRecord employee;
    Instant occurredAt;
    RentalPoint point;
    std::optional<EmployeeShiftRecord> shift;
};

// The new operation id. StateErrors: the client and prerequisite UUIDs, the
// scope's refusals, "Сумма погашения долга должна быть больше нуля.",
// "Сумма оплаты больше текущего долга клиента." and a missing client row;
// nothing is written then.
QCoro::Task<std::string> recordClientDebtPayment(BusinessOperationStore* store, ClientDebtPaymentInputs inputs);
// The same inside the caller's transaction on `db` (the store's prepared
// database), for a payment that commits together with the operation it
// follows or not at all.
std::string recordClientDebtPaymentIn(BusinessOperationStore& store, SqliteDatabase& db,
                                      const ClientDebtPaymentInputs& inputs);

}  // namespace nurv
