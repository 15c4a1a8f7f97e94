#pragma once
// The two dialogs of an issue that was stored but not yet seen confirmed:
// the recovery dialog (key "repair-issue-recovery", 620 wide: "Открыть
// историю" or "Подтвердить просмотр") and the history dialog (key
// "repair-issue-history", 680 wide, "Закрыть").

#include "repairs/operations/issue/repair_issue_intents.h"
#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace nurv {

// The saved local time to the minute ("01.01.2026 13:00"), empty when unknown.
std::string repairIntentSavedMinute(const RepairIssueIntentRecord& intent);
// The entry's lines both dialogs show: the operation by its kind and saved
// moment ("Операция: закрытие ремонта, сохранена 01.01.2026 13:00") and the
// repair by its title, never their identifiers.
std::vector<std::string> repairIntentLines(const RepairIssueIntentRecord& intent);

// Both complete when their dialog has closed; the recovery answers
// `dismissed` when it was closed without a choice.
QCoro::Task<SavedOperationAnswer> showRepairIssueRecoveryDialog(QPointer<QWidget> parent,
                                                                std::vector<RepairIssueIntentRecord> intents);
QCoro::Task<void> showRepairIssueHistoryDialog(QPointer<QWidget> parent, std::vector<RepairIssueIntentRecord> intents);

}  // namespace nurv
