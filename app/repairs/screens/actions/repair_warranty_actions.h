#pragma once
// Opening a warranty claim from an issued, fully paid repair as a user
// action: the checks, the warranty return dialog and the stored claim.

#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>

namespace nurv {

QCoro::Task<void> openWarrantyRepair(RepairShell* shell, RepairRecord source);

}  // namespace nurv
