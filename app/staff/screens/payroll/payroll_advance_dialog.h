#pragma once
// The dialog "Взять аванс" (who, where, when, how much, how) with its
// "К выплате" and point cash lines, loaded once per key while it is open,
// and the super-administrator's reason dialog "Аванс больше «К выплате»".
// The confirmation runs the shell's checks and recording; a refusal keeps
// the dialog open with the text shown.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "staff/payroll/payroll_advance_flow.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

struct PayrollAdvanceDialogInputs {
    std::vector<EmployeeRecord> employees;
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> preselected;
    Instant today;  // local
    bool nextBackend = true;
    // The "К выплате" line of an employee for a month key; the point cash
    // line of a point. Each is asked once per key while the dialog is open.
    std::function<QCoro::Task<std::string>(EmployeeRecord employee, Instant date)> payableLine;
    std::function<QCoro::Task<std::string>(RentalPoint point)> pointCashLine;
    // True: recorded, the dialog closes.
    std::function<QCoro::Task<bool>(PayrollAdvanceRequest request)> confirm;
    std::function<std::string()> statusText;
    std::function<bool()> guardedActionRunning;
};

// Keys: "advance-employee", "advance-payable", "advance-point",
// "advance-point-cash", "advance-date", "advance-amount", "advance-payment",
// "advance-error", "advance-cancel", "advance-submit".
std::unique_ptr<QDialog> buildPayrollAdvanceDialog(PayrollAdvanceDialogInputs inputs, QWidget* parent = nullptr);
QCoro::Task<void> showPayrollAdvanceDialog(QPointer<QWidget> context, PayrollAdvanceDialogInputs inputs);

struct AdvanceOverrideDialogParts {
    std::unique_ptr<QDialog> dialog;
    std::shared_ptr<std::optional<std::string>> reason;
};
// Keys: "advance-override-prompt", "advance-override-reason",
// "advance-override-cancel", "advance-override-submit" (enabled from 3
// characters of trimmed reason).
AdvanceOverrideDialogParts buildAdvanceOverrideDialog(const std::string& prompt, QWidget* parent = nullptr);
QCoro::Task<std::optional<std::string>> askAdvanceOverrideReason(QPointer<QWidget> context, std::string prompt);

}  // namespace nurv
