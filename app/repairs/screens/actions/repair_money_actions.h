#pragma once
// The prepayment and the cancellation of a repair as user actions, with the
// gates that decide whether the editor and the list offer them.

#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

// The first reason a prepayment cannot be taken, or none.
std::optional<std::string> checkRepairPrepaymentAllowed(RepairShell* shell, const RepairRecord& repair);
// The first reason a repair cannot be cancelled, or none.
std::optional<std::string> repairCancellationBlockReason(RepairShell* shell, const RepairRecord& repair);

QCoro::Task<void> takeRepairPrepayment(RepairShell* shell, RepairRecord repair);
// True when the cancellation was stored.
QCoro::Task<bool> cancelRepair(RepairShell* shell, RepairRecord repair);

// The list action on a cancelled repair with a server id: its register
// payments go back through the point's register; otherwise nothing.
QCoro::Task<void> refundRepairViaCashRegister(RepairShell* shell, RepairRecord repair);

// The list's check whether a repair's point has its register: every repair
// while the register bindings are not loaded; otherwise the accessible point
// named as the repair's point (case and outer blanks ignored) must have a
// bound register, and a repair without such a point has none. Each point
// name is looked up once per check.
std::function<bool(const RepairRecord&)> repairPointHasRegister(RepairShell* shell);

// The list action: the repair's register receipts that were not printed,
// offered for printing (subject "repair", the repair's server id).
QCoro::Task<void> reprintRepairReceipt(RepairShell* shell, RepairRecord repair);

// The bike and the client, trimmed, the empty ones left out, joined by " · ".
std::string repairDialogSubtitle(const RepairRecord& repair);

}  // namespace nurv
