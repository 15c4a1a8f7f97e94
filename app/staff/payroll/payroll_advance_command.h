#pragma once
// The advance of an employee's pay on the current backend: one cash command
// "payroll_advance", staged offline first with its projection (the payroll
// advance, the cash expense row "Аванс" and, for cash, the point's lowered
// drawer) in one transaction, then confirmed. Also the limit decision
// against the server's "К выплате" and the dialog's information texts.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/records/employee_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/intents/stage_cash_command.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PayrollAdvanceIdentity {
    std::string operationId;
    Instant occurredAt;  // UTC
};

// A fresh random operation id; the occurred time in UTC.
PayrollAdvanceIdentity newPayrollAdvanceIdentity(Instant occurredLocal);

// The cash row's id: derived from the operation id alone.
std::string payrollAdvanceCashOperationId(const std::string& operationId);

struct PayrollAdvanceStagingInput {
    const LoginRecord* login = nullptr;
    std::optional<EmployeeRecord> actor;
    bool pointInScope = false;
    bool mayCreateCash = false;
    bool mayCreatePayroll = false;
    // The signed-in user's role is a super-administrator word: only then may
    // a limit override reason travel.
    bool superAdministrator = false;
    Money amount;
    std::string comment;
    std::optional<CashDrawerSnapshot> drawer;
    std::optional<std::string> overrideReason;
    Instant occurredAt;
    std::string operationId;
    std::string paymentTypeText;
    RentalPoint point;
    EmployeeRecord recipient;
};

// The checks, the payload and summary, then the staging with its
// projection; raises StateError.
StagedCashCommand stagePayrollAdvanceCommand(BusinessOperationStore& store, const PayrollAdvanceStagingInput& input);

struct PayrollAdvanceProjection {
    std::string operationId;
    std::string cashOperationId;
    Json advance = Json::object();  // without recorded_at
    Json cashRow = Json::object();  // without created_at, updated_at
    std::optional<CashDrawerSnapshot> lowered;
};

// In the staging transaction: refuses ids already live, writes both rows
// and, for cash, the lowered drawer as the point's authoritative snapshot.
void projectPayrollAdvance(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& recordedAt,
                           const PayrollAdvanceProjection& projection);

struct PayrollAdvanceOutcome {
    StagedCashCommand staged;
    bool confirmed = false;
    std::exception_ptr confirmationError;
};

using PayrollAdvanceStage = std::function<QCoro::Task<StagedCashCommand>(std::string operationId, Instant occurredAt)>;
using PayrollAdvanceConfirm = std::function<QCoro::Task<void>()>;

QCoro::Task<PayrollAdvanceOutcome> recordPayrollAdvance(PayrollAdvanceIdentity identity, PayrollAdvanceStage stage,
                                                        PayrollAdvanceConfirm confirm);

struct AdvanceLimitDecision {
    std::optional<std::string> refusal;
    std::optional<std::string> overridePrompt;
};

AdvanceLimitDecision advanceLimitDecision(std::optional<Money> available, bool needsReview, bool superAdministrator,
                                          const std::string& monthKey, Money amount);

// The "К выплате" line for a loaded calculation (remaining, needs review),
// or for a failed load (none).
std::string advancePayableLine(const std::optional<std::pair<Money, bool>>& payable, const std::string& monthKey);
std::string advancePointCashLine(const std::optional<CashDrawerSnapshot>& drawer, bool failed, bool waiting,
                                 const std::string& pointName);
std::string advanceSubmitFailureText(const std::string& statusNow, const std::string& statusBefore);

// The employees the advance dialog offers: every active one when the user
// may pay salary from the cash, else none.
std::vector<EmployeeRecord> advanceEligibleEmployees(const std::vector<EmployeeRecord>& activeEmployees,
                                                     bool canPaySalaryFromCash);

// "Наличные", "Карта" or "Перевод" of a method word.
std::string advancePaymentDisplay(const std::string& method);

}  // namespace nurv
