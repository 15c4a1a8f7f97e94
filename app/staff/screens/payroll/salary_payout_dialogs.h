#pragma once
// The two dialogs of the salary payout: "Выплата зарплаты" (the point and
// the split between cash and card) and "Проверка расчёта зарплаты" (the
// server's figures when the screen's amount disagrees or a calculation came
// from the cache). Each is built by a function of its own (for screenshots
// and tests) and awaited by another; neither closes on a tap outside.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "staff/payroll/salary_payout_flow.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

struct SalaryPayoutDialogParts {
    std::unique_ptr<QDialog> dialog;
    std::shared_ptr<std::optional<SalaryPayoutChoice>> choice;
};

// Keys: "salary-payout-point", "salary-payout-cash", "salary-payout-card",
// "salary-payout-all-cash", "salary-payout-all-card", "salary-payout-sum",
// "salary-payout-cash-error", "salary-payout-card-error" (each field's
// refusal right under it), "salary-payout-difference", "salary-payout-validation",
// "salary-payout-submit".
SalaryPayoutDialogParts buildSalaryPayoutDialog(const EmployeeRecord& employee, Money offered,
                                                const std::vector<std::string>& notes,
                                                const std::vector<RentalPoint>& points,
                                                const std::optional<RentalPoint>& defaultPoint,
                                                QWidget* parent = nullptr);
QCoro::Task<std::optional<SalaryPayoutChoice>> openSalaryPayoutDialog(QPointer<QWidget> context,
                                                                      EmployeeRecord employee, Money offered,
                                                                      std::vector<std::string> notes,
                                                                      std::vector<RentalPoint> points,
                                                                      std::optional<RentalPoint> defaultPoint);

// Keys: "salary-check-line-<n>", "salary-check-cancel", "salary-check-primary".
std::unique_ptr<QDialog> buildSalaryCalculationCheckDialog(const SalaryCalculationCheck& check,
                                                           QWidget* parent = nullptr);
// True only for the primary button.
QCoro::Task<bool> showSalaryCalculationCheckDialog(QPointer<QWidget> context, SalaryCalculationCheck check);

}  // namespace nurv
