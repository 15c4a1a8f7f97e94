#pragma once
// The correction of a confirmed payroll advance: its amount and payment
// method change together with its cash row, with a reason. It is a cash
// command: staged through the cash command staging and projected at once
// (both rows get the new values, a raised revision and the pending mark;
// the point's drawer moves by the change of the cash outflow).

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cash/shifts/intents/stage_cash_command.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kAdvanceUnchangedMessage = "Сумма и способ выдачи аванса не изменились.";
inline constexpr const char* kAdvanceInsufficientCashMessage = "В кассе недостаточно наличных для этого изменения.";
inline constexpr const char* kAdvanceLegacyMessage = "Этот аванс не поддерживает безопасную серверную корректировку.";
inline constexpr const char* kAdvancePointUnavailableMessage = "Точка исходного аванса недоступна текущему аккаунту.";

// The advance and its cash row after their consistency checks.
struct PayrollAdvanceCorrectionSource {
    std::int64_t revision = 0;
    std::string pointId;
    std::string recipientEmployeeId;
    std::string employeeName;
    Money amount;
    std::string paymentMethod;  // cash, card or transfer
    std::string comment;
};

// The dialog's answer.
struct PayrollAdvanceCorrectionChoice {
    Money amount;
    std::string paymentMethod;
    std::string reason;
};

// payroll_advance, salary_advance or employee_advance (trimmed, any case).
bool isAdvanceEntityType(const std::string& entityType);

// The change of the advance's cash outflow (its amount when paid in cash,
// else 0), rounded to kopecks.
Money advanceCashDelta(const PayrollAdvanceCorrectionSource& source, const std::string& method, Money amount);
// The cash part changes by at least a kopeck.
bool advanceCashPartChanges(Money delta);

// "Наличные", "Карта", "Перевод"; another code as it is.
std::string advanceMethodLabel(const std::string& method);

// An administrator with the edit right of both the cash and the payroll
// section, else a StateError.
void requireAdvanceCorrectionRights(const LoginRecord* login, bool cashEdit, bool payrollEdit);

// Reads the advance and its cash row inside `db` (an open transaction) and
// checks that they agree.
PayrollAdvanceCorrectionSource readPayrollAdvanceCorrectionSource(SqliteDatabase& db, const std::string& advanceId,
                                                                  const std::string& cashOperationId);

// The rights, the row's ids and kind, then the read in its own transaction.
PayrollAdvanceCorrectionSource loadPayrollAdvanceCorrectionSource(BusinessOperationStore& store,
                                                                  const LoginRecord* login, bool cashEdit,
                                                                  bool payrollEdit, const CashOperationRecord& row);

// The dialog's check of "Сохранить": the answer, or the text that keeps
// the dialog open.
struct PayrollAdvanceDialogCheck {
    std::optional<PayrollAdvanceCorrectionChoice> choice;
    std::string validation;
};
PayrollAdvanceDialogCheck checkPayrollAdvanceCorrectionInput(const PayrollAdvanceCorrectionSource& source,
                                                             const std::string& amountText, const std::string& method,
                                                             const std::string& reason);

struct PayrollAdvanceCorrectionInput {
    const LoginRecord* login = nullptr;
    // The employee record found for the signed-in user, if any.
    std::optional<EmployeeRecord> employee;
    bool cashEdit = false;
    bool payrollEdit = false;
    // The point's drawer as just fetched; given only when the cash part
    // changes.
    std::optional<CashDrawerSnapshot> drawer;
    Money amount;
    CashOperationRecord row;
    std::string operationId;
    std::string paymentMethod;
    std::string reason;
};

// The checks, the payload and the staging with its projection; nothing is
// written on a refusal, the same command again stages nothing.
StagedCashCommand stagePayrollAdvanceCorrection(BusinessOperationStore& store,
                                                const PayrollAdvanceCorrectionInput& input);

}  // namespace nurv
