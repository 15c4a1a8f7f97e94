#pragma once
// "Гарантийное обращение": the responsible master and the client's reason
// for a free warranty repair opened from an issued, paid one.

#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// "Исходный ремонт: " + the bike, or "#" + the repair's id without one.
std::string warrantySourceRepairLine(const RepairRecord& source);
// The trimmed name, or "Сотрудник #" + the id when it is blank.
std::string warrantyMasterLabel(const EmployeeRecord& employee);

// Key "warranty-return-dialog"; none when dismissed. The chosen master
// starts as `preferred` (else the first of `masters`).
QCoro::Task<std::optional<WarrantyReturnRequest>> openWarrantyReturnDialog(QPointer<QWidget> context,
                                                                           RepairRecord source,
                                                                           std::optional<EmployeeRecord> preferred,
                                                                           std::vector<EmployeeRecord> masters);

}  // namespace nurv
