#pragma once
// A repair's status outside the repairs list (with the local queue), and
// the read-only repair card that users who may view but not edit repairs
// get from the work desk.

#include "cache/records/repair_record.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace nurv {

// "в работе", "готов", "выдан", "закрыт", "отменен" by the status words,
// else the status trimmed and lower-cased ("-" when blank).
std::string repairQueueStatusLabel(const RepairRecord& repair);
// "очередь" (as the status settings name it) while the repair waits in the
// local queue, else the settings' label of the raw status with
// `repairQueueStatusLabel` as default.
std::string repairStatusLabel(const RepairRecord& repair);

// "Ремонт · " + the client's name.
std::string readOnlyRepairCardTitle(const RepairRecord& repair);
// The bike, the services, the status label, and the payment status with
// the price.
std::vector<std::string> readOnlyRepairCardLines(const RepairRecord& repair);

// Shows the card ("repair-card-readonly") and completes when it is closed.
QCoro::Task<void> readOnlyRepairCard(QPointer<QWidget> parent, RepairRecord repair);

}  // namespace nurv
