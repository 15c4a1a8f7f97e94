#pragma once
// The dialogs of the drawer adjustment: how to book the difference (align or
// a debt of an employee), who is responsible for a shortage, and the counted
// cash with the reason. Each is built by a function of its own (for
// screenshots and tests) and awaited by another.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/text/money.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

// Result codes of the mode dialog.
enum AdjustmentModeAnswer { kAdjustmentModeCancelled = 0, kAdjustmentAlign = 1, kAdjustmentEmployeeDebt = 2 };

std::unique_ptr<QDialog> buildAdjustmentModeDialog(QWidget* parent = nullptr);
// "align", "employee_debt" or none.
QCoro::Task<std::optional<std::string>> adjustmentModeDialog(QPointer<QWidget> context);

// The trimmed name, "Сотрудник #<id>" when blank.
std::string debtEmployeeLabel(const EmployeeRecord& employee);

struct ResponsibleEmployeePickerParts {
    std::unique_ptr<QDialog> dialog;
    std::shared_ptr<std::optional<EmployeeRecord>> chosen;
};
// One row per candidate, "cash-debt-employee-<id>", with the point's name.
ResponsibleEmployeePickerParts buildResponsibleEmployeePicker(const std::vector<EmployeeRecord>& candidates,
                                                              const RentalPoint& point, QWidget* parent = nullptr);
QCoro::Task<std::optional<EmployeeRecord>> responsibleEmployeePicker(QPointer<QWidget> context,
                                                                     std::vector<EmployeeRecord> candidates,
                                                                     RentalPoint point);

struct DrawerAdjustmentAnswer {
    Money countedAmount;
    std::string reason;
};
// What the count changes in the drawer, in whole kopecks: 0 when the counted
// amount is the drawer's own to the kopeck («Наличность не изменилась»).
std::int64_t drawerAdjustmentKopecks(Money countedAmount, Money currentAmount);
struct DrawerAdjustmentDialogParts {
    std::unique_ptr<QDialog> dialog;
    std::shared_ptr<std::optional<DrawerAdjustmentAnswer>> answer;
};
// "Зафиксировать" does nothing while the trimmed reason is shorter than 3
// characters; the counted field reads as a decimal with a comma or a point,
// 0 when unreadable.
DrawerAdjustmentDialogParts buildCashDrawerAdjustmentDialog(const std::string& pointName, Money currentAmount,
                                                            QWidget* parent = nullptr);
QCoro::Task<std::optional<DrawerAdjustmentAnswer>> cashDrawerAdjustmentDialog(QPointer<QWidget> context,
                                                                              std::string pointName,
                                                                              Money currentAmount);

}  // namespace nurv
