#pragma once
// The cash section's entries of money coming in: "Внести наличные" (cash
// brought into the drawer from the bank account, not revenue) and
// "Добавить доход", each with its dialog, rights, checks and messages; and
// the salary payout entry of "Ещё". The writes go through the cash
// operation store, one transaction each; a refusal keeps the dialog open.

#include "cache/store/rental_point.h"
#include "core/text/money.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

class BusinessOperationStore;
class CashShiftShellServices;
class ShellCashShiftFlows;
struct ChoiceOption;

inline constexpr const char* kDepositAdminOnlyText =
    "Вносить наличные может только администратор или суперадминистратор";
inline constexpr const char* kDepositAmountText = "Укажите сумму внесения наличных";
inline constexpr const char* kDepositPointText = "Выберите точку для внесения наличных";
inline constexpr const char* kDepositDefaultComment = "Внесение наличных с расчетного счета";
inline constexpr const char* kIncomeAdminOnlyText = "Добавлять доходы может только администратор";
inline constexpr const char* kIncomeAmountText = "Укажите сумму дохода";
inline constexpr const char* kIncomeShiftText = "Сначала откройте смену — без открытой смены доход не сохраняется";
inline constexpr const char* kIncomePointText = "Выберите точку для дохода";
inline constexpr const char* kIncomeCreatedText = "Доход создан в очереди нового API";
inline constexpr const char* kIncomeQueuedText = "Доход создан локально и поставлен в очередь";
inline constexpr const char* kPayrollRightsText = "Для выплаты нужны права «Зарплата: просмотр и создание»";
inline constexpr const char* kPayrollServerText =
    "Выберите сотрудника в разделе «Зарплата» и используйте серверный расчёт";

// The income form the shell keeps between openings.
struct CashIncomeForm {
    std::string category = "Доход";
    std::string amount = "0";
    std::string comment;
    std::string paymentType = "Наличные";
    std::optional<RentalPoint> point;
};

// The point options: the empty value with the first label, then every point
// by its integer id; and the point of a chosen value (none when the value is
// no number or no point has it).
std::vector<ChoiceOption> cashEntryPointOptions(const std::vector<RentalPoint>& points, const std::string& firstLabel);
std::optional<RentalPoint> cashEntryPointOf(const std::vector<RentalPoint>& points, const std::string& value);

class ShellCashIncomeEntry {
public:
    ShellCashIncomeEntry(CashShiftShellServices& services, ShellCashShiftFlows& flows);
    ~ShellCashIncomeEntry();
    ShellCashIncomeEntry(const ShellCashIncomeEntry&) = delete;
    ShellCashIncomeEntry& operator=(const ShellCashIncomeEntry&) = delete;

    void setDialogContext(QWidget* context) { context_ = context; }

    QCoro::Task<void> openCashDepositEntry();
    // True when the deposit was written.
    QCoro::Task<bool> submitCashDeposit(std::string comment, std::optional<RentalPoint> point, Money amount);
    QCoro::Task<void> openIncomeEntry();
    // Writes the income of the form; true when it was written.
    QCoro::Task<bool> submitIncome();
    CashIncomeForm& incomeForm() { return incomeForm_; }
    void resetIncomeForm();
    QCoro::Task<void> openSalaryPayoutEntry();

private:
    BusinessOperationStore& store();
    void postStatus(const std::string& text);
    QPointer<QWidget> dialogContext() const;

    CashShiftShellServices& services_;
    ShellCashShiftFlows& flows_;
    QPointer<QWidget> context_;
    std::unique_ptr<BusinessOperationStore> store_;
    CashIncomeForm incomeForm_;
};

}  // namespace nurv
