/*
 * Takes a requested status, settles which kind of change it is, collects any reason it needs and
 * runs one of three branches as an exclusive busy action. A shell without the next backend uses
 * the legacy writers; otherwise "issued" goes through the issue command and the rest through the
 * status command. A shared StatusAction carries the inputs into the branch and the stored
 * operation id back out. Each branch stores the change first, then marks the action applied, and
 * reloads last.
 */
#include "repairs/screens/actions/repair_status_actions.h"

#include "cache/records/repair_order_open.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "rentals/operations/rules/payment_methods.h"
#include "repairs/operations/legacy/legacy_repair_status.h"
#include "repairs/operations/status/repair_status_command.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "repairs/screens/actions/repair_issue_actions.h"

#include <memory>

namespace nurv {

namespace {

constexpr const char* kReturnTitle = "Ремонт не возвращён в работу";

// The co_return after the throw makes this a coroutine, so the error is raised when the task is
// awaited and not at the call. The message is taken by value because the coroutine frame must own
// it.
QCoro::Task<void> failWith(std::string message) {
    throw StateError(message);
    co_return;
}

// Sends a refusal through the same busy action as a real failure, so the shell handles both in one
// way under the return title. The action does nothing but throw.
QCoro::Task<void> refuse(RepairShell* shell, std::string message) {
    std::function<QCoro::Task<void>()> action = [message] { return failWith(message); };
    co_await shell->runExclusiveBusyAction(std::move(action), kReturnTitle);
}

// State shared between changeRepairStatus and the branch it starts. It is held by shared_ptr
// because the branch is a coroutine that writes storedOperationId, which the caller reads once the
// branch has ended.
struct StatusAction {
    RepairRecord repair;
    std::string target;
    bool returnToWork = false;
    std::optional<std::string> reason;
    // Filled before the issue branch starts, which dereferences it unchecked; empty for the other
    // branches.
    std::optional<RepairIssueIdentity> identity;
    // Stays empty until a command is stored, and for the whole legacy branch, which is how the
    // caller knows there is nothing to confirm.
    std::string storedOperationId;
};

// Issues the repair through the kassa flow. Point and master are checked before that flow begins,
// so a missing one stops the issue before any payment step.
QCoro::Task<void> runIssueBranch(RepairShell* shell, std::shared_ptr<StatusAction> context) {
    const RepairRecord& repair = context->repair;
    const std::optional<EmployeeRecord> employee = shell->repairEmployee(repair);
    const std::optional<RentalPoint> point = shell->repairPoint(repair);
    if (!point) throw StateError("Не определена точка ремонта.");
    // A local_ref made of spaces counts as missing, the same as no employee at all.
    if (!employee || trimText(employee->local_ref.value_or("")).empty()) {
        throw StateError("Выберите ответственного мастера ремонта.");
    }
    // A repair that is already paid keeps the payment method recorded on it; the editor's choice
    // counts only while payment is still due.
    const std::string label = isPaidPaymentStatus(repair.payment_status)
                                  ? normalizePaymentMethodLabel(repair.payment_type)
                                  : shell->editorPaymentLabel();
    const RepairIssueIdentity identity = *context->identity;
    // Captures locals by reference, which holds because this coroutine stays suspended, with its
    // frame alive, until runRepairIssueWithKassa has finished with the callback.
    std::function<ConfirmedRepairIssue()> issue = [&] {
        return runRepairIssueForIdentity(identity,
                                         [&](const std::string& operationId, std::int64_t revision, const Instant& at) {
                                             RepairIssueInputs inputs;
                                             // The login here and the shift below are read when
                                             // the command is built, not when the branch starts,
                                             // so they reflect the state after any wait in the
                                             // kassa flow.
                                             inputs.login = shell->loginRecord();
                                             inputs.auditReason = context->reason;
                                             inputs.master = *employee;
                                             inputs.expectedRevision = revision;
                                             inputs.occurredAt = at;
                                             inputs.operationId = operationId;
                                             inputs.paymentLabel = label;
                                             inputs.point = *point;
                                             inputs.repair = repair;
                                             inputs.shift = shell->usableShiftAtPoint(*point);
                                             return buildRepairIssueCommand(shell->operationStore(), inputs);
                                         });
    };
    const ConfirmedRepairIssue confirmed =
        co_await runRepairIssueWithKassa(shell, label, *point, repair, std::nullopt, std::move(issue));
    // Must come before the reload: from here on the issue is stored, and a later error must not
    // make it look unapplied.
    shell->markProtectedActionApplied();
    context->storedOperationId = confirmed.result.operationId;
    shell->selectRepair(repair);
    bool reloaded = true;
    try {
        // A reload error is caught here and only logged. If it escaped, the busy action would
        // report a failed issue although the issue is stored.
        co_await shell->reloadWorkspaceData();
    } catch (const std::exception& error) {
        reloaded = false;
        shell->appendDebugLog(std::string("repair_issue:post_commit_refresh error=") + error.what());
    }
    shell->selectReloadedRepair(repair);
    if (shell->viewMounted()) {
        shell->setStatusNotice(reloaded ? "Выдача ремонта сохранена и поставлена в очередь"
                                        : "Выдача ремонта сохранена. Обновление данных повторится позже.");
    }
    // Runs even when the reload failed, since it depends on the confirmed result and not on fresh
    // data.
    co_await acknowledgeRepairIssueAfterSuccess(shell, confirmed.result);
}

// Stores a status command for a change other than an issue, or for a return to work. The checks on
// point and employee throw before anything is stored.
QCoro::Task<void> runStatusBranch(RepairShell* shell, std::shared_ptr<StatusAction> context) {
    const RepairRecord& repair = context->repair;
    const std::optional<RentalPoint> point = shell->repairPoint(repair);
    if (!point) throw StateError("Repair point is required.");
    const std::optional<EmployeeRecord> employee = shell->repairEmployee(repair);
    if (!employee || trimText(employee->local_ref.value_or("")).empty()) {
        throw StateError("Select an employee with a server id for the repair.");
    }
    RepairStatusInputs inputs;
    inputs.operationId = generateUuidV4();
    inputs.employee = *employee;
    inputs.point = *point;
    inputs.repair = repair;
    // A return to work ignores the requested target and writes "in_progress" with the reopen flag,
    // its reason going into reason. An ordinary change keeps the target and puts the reason, if
    // one was asked for, into auditReason.
    if (context->returnToWork) {
        inputs.reopen = true;
        inputs.status = "in_progress";
        inputs.reason = context->reason;
    } else {
        inputs.status = context->target;
        inputs.auditReason = context->reason;
    }
    context->storedOperationId = buildRepairStatusCommand(shell->operationStore(), inputs);
    shell->markProtectedActionApplied();
    shell->selectRepair(repair);
    // The change is stored: a failed reload softens the notice instead of
    // reporting the change as refused.
    const std::string queuedText = context->returnToWork ? "Ремонт возвращён в работу локально и поставлен в очередь"
                                                         : "Статус ремонта обновлен локально и поставлен в очередь";
    co_await refreshAfterCommit(shell, "repair_status", queuedText);
    shell->selectReloadedRepair(repair);
}

// Writes straight to the main database through the legacy functions. No operation id is recorded,
// so no confirmation starts afterwards.
QCoro::Task<void> runLegacyBranch(RepairShell* shell, std::shared_ptr<StatusAction> context) {
    const RepairRecord& repair = context->repair;
    if (context->target == "issued") {
        legacyIssueRepair(shell->mainDatabase(), shell->shellClock(), shell->legacyDeviceId(),
                          shell->repairEmployee(repair), shell->editorIssueDate(), shell->editorPaymentLabel(), repair);
    } else {
        legacyChangeRepairStatus(shell->mainDatabase(), shell->shellClock(), shell->legacyDeviceId(), repair,
                                 context->target);
    }
    shell->markProtectedActionApplied();
    shell->selectRepair(repair);
    co_await refreshAfterCommit(shell, "repair_status", "Статус ремонта обновлен локально и поставлен в очередь");
    shell->selectReloadedRepair(repair);
}

}  // namespace

QCoro::Task<void> changeRepairStatus(RepairShell* shell, RepairRecord repair, std::string newStatus) {
    auto context = std::make_shared<StatusAction>();
    context->repair = repair;
    // Trimmed and lowered so that the comparisons below hold: " Issued " becomes "issued".
    context->target = toLowerText(trimText(newStatus));
    const bool legacy = !shell->nextBackend();
    const std::string current = toLowerText(trimText(repair.status));
    // With the next backend, a closed repair asked for a different status is treated as a return
    // to work. Asking for the status it already has is not, and legacy mode does not know this
    // case.
    context->returnToWork = !legacy && !isRepairOrderOpen(repair) && current != context->target;
    // A repair can be closed without being finished, as a cancelled one is; such a repair is
    // refused here before the user is asked for a reason.
    if (context->returnToWork && !isFinishedRepairStatus(repair.status)) {
        co_await refuse(shell,
                        "Вернуть в работу можно только выданный или завершённый ремонт. Отменённые заявки не "
                        "возобновляются.");
        co_return;
    }
    if (context->returnToWork && !shell->canEditRepairsAsAdmin()) {
        co_await refuse(shell,
                        "Вернуть закрытый ремонт в работу может администратор или суперадминистратор с правом "
                        "редактирования раздела «Ремонт».");
        co_return;
    }
    if (context->returnToWork) {
        // The reason is asked for before the busy action starts, so the shell is not held busy
        // while the user types. No answer ends the change with nothing stored.
        context->reason = co_await shell->promptTextInputFromWorkspace(
            "Укажите, почему закрытый ремонт возвращается в работу. Причина сохранится в истории.",
            "Причина возобновления ремонта");
        if (!context->reason) co_return;
    } else if (!legacy && isReopenedRepair(repair)) {
        context->reason = co_await shell->promptTextInputFromWorkspace(
            "Этот ремонт уже завершали и возвращали в работу. Укажите причину изменения статуса.",
            "Причина изменения возобновлённого ремонта");
        if (!context->reason) co_return;
    }
    // The prompt may have been open for long, and the view can be gone by the time it returns.
    if (!shell->viewMounted()) co_return;
    // A return to work skips the open shift check; other changes need it, legacy ones included.
    if (!context->returnToWork &&
        !co_await shell->requireOpenShiftForAction(shell->repairPoint(repair), "изменить ремонт")) {
        co_return;
    }
    const bool issue = !legacy && context->target == "issued";
    if (issue) {
        const std::string repairId = trimText(repair.local_repair_id.value_or(""));
        if (!co_await guardRepairReissue(shell, repairId)) co_return;
        try {
            // The identity is fixed once, from the revision the user saw and the editor's issue
            // date, or the current time when that date is empty. The issue branch then works from
            // this one identity.
            context->identity = newRepairIssueIdentity(
                repair.revision, shell->editorIssueDate().value_or(shell->shellClock().now()), repairId);
        } catch (const std::exception& error) {
            shell->showOperationError("Ремонт не выдан",
                                      personRefusalShown(error, "repair_issue:identity failed:", repairLog(shell)));
            co_return;
        }
    }
    const std::string title = issue                   ? "Ремонт не выдан"
                              : context->returnToWork ? kReturnTitle
                                                      : "Статус ремонта не изменён";
    // Captures the context by shared_ptr, so the id written inside the branch is still readable
    // after the action has been moved away. Legacy is tested first and wins over the other two.
    std::function<QCoro::Task<void>()> action = [shell, context, legacy, issue] {
        if (legacy) return runLegacyBranch(shell, context);
        return issue ? runIssueBranch(shell, context) : runStatusBranch(shell, context);
    };
    co_await shell->runExclusiveBusyAction(std::move(action), title);
    // Confirmation starts after the busy action has ended, and only if a branch stored an
    // operation.
    if (!context->storedOperationId.empty()) shell->startBusinessAutoConfirmation(context->storedOperationId);
}

QCoro::Task<void> returnRepairToWork(RepairShell* shell, RepairRecord repair, std::function<void()> closeEditor) {
    co_await changeRepairStatus(shell, repair, "in_progress");
    // changeRepairStatus also returns normally when the user backs out or is refused, so success
    // is judged from the reloaded copy. A repair that is still closed keeps the editor open.
    const std::optional<RepairRecord> reloaded = shell->selectReloadedRepair(repair);
    if (reloaded && isRepairOrderOpen(*reloaded) && shell->viewMounted() && closeEditor) closeEditor();
}

}  // namespace nurv
