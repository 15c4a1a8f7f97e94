#pragma once
// The read-only repair card that users who may view but not edit repairs
// get from the work desk.

#include "cache/records/repair_record.h"
#include "ui/records/repair_status_label.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace nurv {

// "Ремонт · " + the client's name.
std::string readOnlyRepairCardTitle(const RepairRecord& repair);
// The bike, the services, the status label, and the payment status with
// the price.
std::vector<std::string> readOnlyRepairCardLines(const RepairRecord& repair);

// Shows the card ("repair-card-readonly") and completes when it is closed.
QCoro::Task<void> readOnlyRepairCard(QPointer<QWidget> parent, RepairRecord repair);

}  // namespace nurv
