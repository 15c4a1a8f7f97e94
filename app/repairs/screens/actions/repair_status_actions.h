#pragma once
// A repair's status change as a user action: the work statuses, the issue
// (through the issue action with the editor's payment and date), the return
// of a finished repair to work with its reason, and the legacy data mode's
// writers.

#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

QCoro::Task<void> changeRepairStatus(RepairShell* shell, RepairRecord repair, std::string newStatus);

// «Вернуть в работу» of the repair editor: the return to work, then the
// close callback when the reloaded copy is open and the view still shown.
QCoro::Task<void> returnRepairToWork(RepairShell* shell, RepairRecord repair, std::function<void()> closeEditor);

}  // namespace nurv
