#pragma once
// The issue of a repair (repair_issue.v2): the bike goes back to the client,
// what is still owed is collected (or a warranty repair is issued unpaid),
// pending parts are written off and taken off stock, and one business
// operation with its outbox event and an issue intent is stored (with the
// client's older debt settled beside it when asked), all in one
// transaction of the main database.

#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// A payment divided over methods: method word ("cash", "card",
// "transfer") and amount, in the order given.
using RepairPaymentSplit = std::vector<std::pair<std::string, Money>>;

struct RepairIssueInputs {
    const LoginRecord* login = nullptr;
    std::optional<std::string> auditReason;
    EmployeeRecord master;
    std::int64_t expectedRevision = 0;
    Instant occurredAt;
    std::string operationId;
    std::string paymentLabel;  // "Наличные", "Карта", "Перевод", "Баланс", …
    RentalPoint point;
    RepairRecord repair;
    std::optional<EmployeeShiftRecord> shift;
    std::optional<RepairPaymentSplit> paymentSplit;
    // The client's older debt settled with the issue, written in the issue's
    // own transaction after it (its prerequisite is the issue); none on a
    // replay of an issue already stored.
    std::optional<ClientDebtPaymentInputs> debtPayment;
};

struct RepairIssueResult {
    std::string operationId;
    std::string repairId;
};

// The issue as checked before the transaction: the command, its
// fingerprint and the values the transaction works with.
struct RepairIssueCommand {
    Json command;
    std::string fingerprint;
    std::string operationId;
    std::string repairId;
    std::string pointId;
    std::optional<std::string> shiftId;
    std::string employeeId;
    std::optional<std::string> paymentCode;
    std::string paymentStatus;
    std::optional<std::string> auditReason;
    std::string at;
    Instant atInstant;
    std::optional<std::string> lineSnapshotHash;
    RepairPaymentSplit split;  // rounded, positive entries only
    std::string paymentLabel;
    bool warranty = false;
    const LoginRecord* login = nullptr;
    EmployeeRecord master;
    std::string clientName;
    std::string bikeName;
};

// Statuses a repair may be issued from, read with normalizeCodeText.
bool isIssuableRepairStatus(const std::string& status);

// Checks the inputs, builds the command and runs the transaction; returns
// after the commit, or at once when the same issue is already stored.
RepairIssueResult buildRepairIssueCommand(BusinessOperationStore& store, const RepairIssueInputs& inputs);

// True when the stored business operation payload is this same issue.
bool isSameRepairIssueReplay(const Json& storedPayload, const RepairIssueCommand& issue);

}  // namespace nurv
