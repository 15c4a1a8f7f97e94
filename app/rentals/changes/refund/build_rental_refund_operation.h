#pragma once
// The refund of rented items that come back early: one partial_rental_return
// business operation that, in one transaction, marks the items returned,
// frees their bikes, completes the rental with its last item (resolving a
// held deposit), writes the refund cash row, credits a refund to the
// client's balance and stages the operation. A card refund is made on the
// terminal by the caller first; the operation id is derived from the rental
// and the refund's key, so a retry after a failure records the refund once.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/close/normalize_deposit_resolution.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalRefundInputs {
    const LoginRecord* login = nullptr;
    std::optional<std::string> auditReason;
    std::string clientId;
    EmployeeRecord employee;
    Instant occurredAt;
    Money refundAmount;
    std::optional<Json> odometerReadings;
    RentalPoint point;
    std::string refundMethod;  // "cash", "card" or "balance"
    std::string rentalId;
    std::vector<std::string> itemIds;
    std::optional<EmployeeShiftRecord> shift;
    std::optional<RentalCloseDepositResolution> deposit;
    // The cached rental's revision, part of the refund's key.
    std::int64_t rentalRevision = 0;
};

// "Не найден серверный идентификатор <label>." for a blank id; else trimmed.
std::string requireServerIdText(const std::string& id, const std::string& label);

// The refund's operation id: the name-based UUID of the rental id and the
// refund's key (rental, revision, items, kopecks). The same refund of the
// same items at the same revision gives the same id.
std::string rentalRefundOperationId(const std::string& rentalId, std::int64_t revision,
                                    const std::vector<std::string>& itemIds, Money refund);

// The live cash rows of the rental's refunds, found by their parent rental
// on the indexed parent column; entity_type compared lower-cased.
std::vector<Json> loadLiveRentalRefundRows(SqliteDatabase& tx, const std::string& rentalId);

// The operation id. A replay of the same refund writes nothing and returns
// the id; the same id with another method or amount is refused ("Возврат по
// этим позициям уже ожидает синхронизации с другими условиями."). Every
// other refusal is a StateError and nothing is written.
QCoro::Task<std::string> buildRentalRefundOperation(BusinessOperationStore* store, RentalRefundInputs inputs);

// Every check of buildRentalRefundOperation, its whole write included, in a
// transaction that is rolled back: its refusal is raised and nothing is
// written either way. A card refund runs it before the money leaves.
void checkRentalRefundOperation(BusinessOperationStore* store, const RentalRefundInputs& inputs);

}  // namespace nurv
