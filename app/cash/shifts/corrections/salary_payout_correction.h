#pragma once
// The change of how a confirmed salary payout was handed out (all in cash,
// all by card, or split) without changing its total. One
// "salary_payout_payment_correction.v1" business operation is staged; it is
// not projected: the cash rows keep their method until the server's rows
// come back with the change pull.

#include "cache/records/expense_record.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kPayoutSuperAdminOnlyMessage =
    "Изменять способ выплаты зарплаты может только суперадминистратор.";
inline constexpr const char* kPayoutLegacyMessage = "Эта выплата не поддерживает безопасную серверную корректировку.";
inline constexpr const char* kPayoutSameSplitMessage =
    "У выплаты уже выбран такой способ выдачи и такое распределение.";

struct SalaryPayoutCashRow {
    std::string id;
    std::int64_t revision = 0;
    std::string paymentMethod;  // cash or card
    Money amount;
};

// The payout and its linked cash rows after their checks.
struct SalaryPayoutCorrectionSource {
    std::string pointId;
    std::string employeeId;
    std::string employeeName;
    Money total;
    Money cash;
    Money card;
    // Sorted by id.
    std::vector<SalaryPayoutCashRow> expectedCashRows;
};

// The dialog's answer.
struct SalaryPayoutMethodChoice {
    Money cash;
    Money card;
    std::string reason;
};

// "cash" and "card" for the parts above 0.
std::map<std::string, Money> salaryPayoutSplitsOf(const SalaryPayoutMethodChoice& choice);

// The payout and its linked rows as read inside `db`; refusals as StateError.
SalaryPayoutCorrectionSource loadSalaryPayoutCorrectionSource(SqliteDatabase& db, const std::string& payoutId);

// The super administrator's right, the row's payout id, then the read
// outside any transaction.
SalaryPayoutCorrectionSource prepareSalaryPayoutCorrection(BusinessOperationStore& store, const LoginRecord* login,
                                                           const CashOperationRecord& row);

// The dialog's check of "Сохранить": the choice, or the text that keeps the
// dialog open.
struct SalaryPayoutDialogCheck {
    std::optional<SalaryPayoutMethodChoice> choice;
    std::string validation;
};
SalaryPayoutDialogCheck checkSalaryPayoutMethodInput(const SalaryPayoutCorrectionSource& source,
                                                     const std::string& cashText, const std::string& cardText,
                                                     const std::string& reason);
// The sum of the two inputs; 0 while either does not read.
Money salaryPayoutEnteredSum(const std::string& cashText, const std::string& cardText);

// The checks and the staging in one transaction; the operation id. The same
// command again writes nothing.
std::string stageSalaryPayoutPaymentCorrection(BusinessOperationStore& store, const LoginRecord* login,
                                               const CashOperationRecord& row, const std::string& operationId,
                                               const std::map<std::string, Money>& splits, const std::string& reason);

}  // namespace nurv
