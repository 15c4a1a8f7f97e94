#pragma once
// "Отменить ремонт?": why the repair is cancelled and, when the client has
// paid, how the money goes back. It only collects and checks the input.

#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

namespace nurv {

// What cancelling does to the repair, its parts and the master's pay.
std::string repairCancelConsequencesText(bool finished, bool paid);
// The instruction under the refund chips for the chosen method (none: the
// request to choose one).
std::string repairCancelRefundInstruction(const std::optional<std::string>& method, bool finished);

struct RepairCancelCheck {
    std::string reasonError;  // empty when the reason is accepted
    // None while the dialog stays open.
    std::optional<RepairCancelDecision> decision;
};
// The confirm button's check: a trimmed reason of at least 3 characters
// and, with money paid, a chosen refund method.
RepairCancelCheck checkRepairCancelInput(const std::string& reasonText, Money paidAmount,
                                         const std::optional<std::string>& method);

// Key "repair-cancel-dialog"; none when dismissed.
QCoro::Task<std::optional<RepairCancelDecision>> openRepairCancelDialog(QPointer<QWidget> context,
                                                                        RepairCancelDialog inputs);

}  // namespace nurv
