#pragma once
// The issue of a repair as a user action: the identity fixed before the
// guarded action, the re-issue guard over unacknowledged issues, the
// register payment around the issue (card before, cash receipt after), the
// identity check of the answer, the post-commit refresh and the
// acknowledgement of the intent once the success notice was drawn.

#include "repairs/operations/issue/repair_issue_command.h"
#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct RepairIssueIdentity {
    std::string operationId;
    std::string repairId;
    std::int64_t expectedRevision = 0;
    Instant occurredAt;
};

struct ConfirmedRepairIssue {
    RepairIssueResult result;
};

// ArgumentError naming the argument ("operationId", "repairId",
// "expectedRevision") in this order of checks.
RepairIssueIdentity buildRepairIssueIdentity(std::int64_t expectedRevision, const Instant& occurredAt,
                                             const std::string& operationId, const std::string& repairId);
RepairIssueIdentity newRepairIssueIdentity(std::int64_t expectedRevision, const Instant& occurredAt,
                                           const std::string& repairId);

using RepairIssueCall = std::function<RepairIssueResult(const std::string& operationId, std::int64_t expectedRevision,
                                                        const Instant& occurredAt)>;
// StateError "Repair issue repository returned another immutable identity."
// when the answer names another operation or repair.
ConfirmedRepairIssue runRepairIssueForIdentity(const RepairIssueIdentity& identity, const RepairIssueCall& call);

// The card share, with `cardDebt` (the client's older debt settled by card
// with the issue) in the same one charge, is paid through the point's
// register before the issue and reversed when the issue then fails; a cash
// receipt follows after it.
QCoro::Task<ConfirmedRepairIssue> runRepairIssueWithKassa(RepairShell* shell, std::string label, RentalPoint point,
                                                          RepairRecord repair, std::optional<RepairPaymentSplit> split,
                                                          std::function<ConfirmedRepairIssue()> issue,
                                                          Money cardDebt = Money());

// The client_debt_payment of a debt settled with an issue: one line in the
// issue's payment method, after the issue operation it depends on.
ClientDebtPaymentInputs repairDebtPaymentInputs(const LoginRecord* login, const RepairDebtPayment& payment);

// Reloads the workspace and sets the notice; a failed reload is logged as
// "<tag>:post_commit_refresh error=…" and said in the notice.
QCoro::Task<void> refreshAfterCommit(RepairShell* shell, std::string tag, std::string message);

// True when an issue of the repair may go on; with unacknowledged issues
// the recovery dialog is shown instead and the answer is false.
QCoro::Task<bool> guardRepairReissue(RepairShell* shell, std::string repairId);
// The same check over the intents of every repair, as the shell runs it
// after the shop sale check following a sign-in.
QCoro::Task<bool> ensureNoUnacknowledgedRepairIssue(RepairShell* shell);
QCoro::Task<void> acknowledgeRepairIssueAfterSuccess(RepairShell* shell, RepairIssueResult result);

// The workspace's issue of a repair with the chosen payment and date.
QCoro::Task<void> issueRepair(RepairShell* shell, RepairRecord repair, std::optional<Instant> issueDate,
                              std::string paymentLabel, std::optional<RepairPaymentSplit> split);

// The register method of a payment label: "card", "cash" or none.
std::optional<std::string> kassaMethodFromPaymentLabel(const std::string& label);

}  // namespace nurv
