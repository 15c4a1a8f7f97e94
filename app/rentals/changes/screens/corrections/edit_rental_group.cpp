/*
 * Takes a rental from the list through the edit dialog and turns the accepted result into a staged
 * administrative correction or a legacy edit. `editRentalGroup` picks the mode, holds the edit
 * lock and loads the cached rental with its confirmed payments. For a correction,
 * `prepareRentalAdminCorrection` plans the change, asks for the payment method and reason, and
 * runs the staging inside the shell's exclusive busy action. These steps share one staging object,
 * whose operation id tells the caller that something was staged. The group card preview enters the
 * same flow through a small shell adapter.
 */
#include "rentals/changes/screens/corrections/edit_rental_group.h"

#include "core/async/post_commit_refresh.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/changes/corrections/load_accepted_payment_composition.h"
#include "rentals/changes/screens/corrections/legacy_rental_edit.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_edit_lock.h"
#include "rentals/operations/rules/rental_edit_values.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/screens/initial/rental_edit_dialog_opening.h"
#include "rentals/screens/signing/ensure_rental_contract_signed.h"
#include "session/records/role_words.h"

#include <chrono>
#include <exception>
#include <memory>
#include <set>

namespace nurv {

namespace {

constexpr const char* kEditNotChangedTitle = "Прокат не изменён";
constexpr const char* kEditViewOnlyTitle = "Прокат доступен только для просмотра";

// Missing and null both read as empty, so the id comparisons below treat them alike.
std::string editPayloadText(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return {};
    return trimText(jsonTextForm(*found));
}

// The edit counts as an open editor with unsaved work on every way out.
class RentalEditorHold {
public:
    explicit RentalEditorHold(RentalCorrectionShell* shell) : shell_(shell) { shell_->registerProtectedEditor(); }
    ~RentalEditorHold() { shell_->releaseProtectedEditor(); }
    // A copy would release the same registration a second time, so copying is ruled out.
    RentalEditorHold(const RentalEditorHold&) = delete;
    RentalEditorHold& operator=(const RentalEditorHold&) = delete;

private:
    RentalCorrectionShell* shell_;
};

// A snapshot taken when the dialog opens; later changes in the shell's lists are not followed by
// these assignments.
RentalEditWorkspace editWorkspaceOf(RentalCorrectionShell* shell) {
    RentalEditWorkspace workspace;
    workspace.inventory = shell->workspaceBikes();
    workspace.allClients = shell->loadedClients();
    workspace.pointsInUserScope = shell->loadedPoints();
    workspace.employees = shell->loadedEmployees();
    workspace.busy = shell->isBusy();
    return workspace;
}

std::optional<RentalPoint> editRowPoint(RentalCorrectionShell* shell, const RentalRecord& row) {
    return pointByIdOrCurrent(row, shell->loadedPoints(), shell->selectedWorkspacePoint());
}

// What the staging takes from the decision.
struct RentalCorrectionStaging {
    RentalEditSelection selection;
    // The split of the money already accepted, sent as the current composition beside the new one
    // from the dialog.
    std::vector<PaymentMethodAmount> confirmed;
    RentalEditDialogResult result;
    // The plan's inputs: the staging plans again at the press, so that what
    // the correction ends (an item taken off) ends at the moment it is
    // confirmed, not when the dialog closed.
    RentalAdminCorrectionPlanInputs planInputs;
    // Filled twice: the first plan words the questions, the second replaces it at staging and is
    // what gets sent.
    RentalAdminCorrectionPlan plan;
    // Stays empty when the plan's delta is zero, as no money is then taken or given back.
    std::optional<std::string> method;
    std::string reason;
    EmployeeRecord employee;
    RentalResponsibleResolution scope;
    ProtectedActionAppliedMarker* applied = nullptr;
    // Empty until an operation exists, and still empty when the change is left waiting for a
    // contract signature.
    std::optional<std::string> operationId;
};

// Runs as the busy action. Builds the correction from the fresh plan, or goes through contract
// signing first when the build asks for it, and leaves the resulting id in `run`.
QCoro::Task<void> stageRentalAdminCorrection(RentalCorrectionShell* shell,
                                             std::shared_ptr<RentalCorrectionStaging> run) {
    run->planInputs.now = shell->clock().now().toLocal();
    run->plan = planRentalAdminCorrection(run->planInputs);
    // Taken after the second plan is stored. The coroutine's own share of `run` keeps the object
    // alive across the awaits below.
    const RentalCorrectionStaging& s = *run;
    const Json& rental = s.selection.payload;
    const std::int64_t minutes = rentalEditResultMinutes(s.result);
    RentalAdminCorrectionInputs in;
    in.actor = shell->loginRecord();
    in.currentComposition = s.confirmed;
    in.expectedRevision = s.selection.revision;
    in.items = s.plan.items;
    in.operationId = generateUuidV4();
    in.paidAmount = s.result.paid;
    in.totalAmount = s.plan.newTotal;
    in.operatorEmployee = s.scope.responsible;
    in.newComposition = s.result.composition;
    in.point = s.scope.point;
    in.reason = s.reason;
    in.rentalId = s.selection.rental.entity_id;
    in.paymentAllocationOnly = s.plan.compositionOnly;
    in.contractRules = shell->contractRules();
    // When just the split between payment methods changes, the shift, times, tariff, comment and
    // deposit are left unset; the items, totals and both compositions above are still sent.
    if (!s.plan.compositionOnly) {
        in.shift = s.scope.shift;
        in.adjustmentPaymentMethod = s.method;
        in.targetEmployeeId = trimText(s.employee.local_ref.value_or(std::string()));
        in.startTime = s.result.start;
        in.plannedEndTime = rentalEditResultPlannedEnd(s.result);
        // The end comes from `actual_end_time`, else from `closed_at`. With neither present the
        // parser is given no value.
        std::string actualEnd = editPayloadText(rental, "actual_end_time");
        if (actualEnd.empty()) actualEnd = editPayloadText(rental, "closed_at");
        in.actualEndTime = parseDateTextLocal(actualEnd.empty() ? std::nullopt : std::optional(actualEnd));
        in.paidHours = paidHoursFromMinutes(minutes);
        in.tariffType = normalizeTariffKind(s.result.tariffKind);
        in.clubCardApplied = s.result.clubCard;
        // A comment the person left as it was keeps its stored form.
        const auto stored = rental.find("comment");
        // Both sides are compared trimmed: a stored " call first " against "call first" counts as
        // unchanged and goes out with its spaces, so an untouched comment does not look edited.
        const bool kept = stored != rental.end() && stored->is_string() &&
                          trimText(stored->get<std::string>()) == trimText(s.result.comment);
        in.comment = kept ? stored->get<std::string>() : trimText(s.result.comment);
        // Set when the stored total disagrees with its items, such as a total of 1000 over items
        // that add up to 950.
        in.normalizeLegacyTotal = s.plan.storedTotal != s.plan.storedItemSum;
        in.deposit = s.result.deposit;
    }
    std::optional<std::string> operationId;
    // The intent is carried out of the handler because C++ does not allow co_await inside a catch
    // block.
    std::optional<RentalContractIntent> waiting;
    try {
        operationId =
            (co_await buildRentalAdminCorrectionOperation(&shell->operationStore(), std::move(in))).operationId;
    } catch (const RentalOperationResult& result) {
        waiting = result.intent();
    }
    if (waiting) {
        // The client signs first; the correction waits as a contract request.
        operationId = co_await ensureRentalContractSigned(shell, *waiting);
        // Returns before the id and the applied mark are set, so the caller sees no operation and
        // starts neither a reload notice nor a confirmation.
        if (!operationId) {
            shell->postStatus("Изменения сохранены как заявка договора. Прокат и деньги ещё не изменены.");
            co_return;
        }
    }
    run->operationId = operationId;
    markProtectedActionApplied(run->applied);
}

}  // namespace

// Also used by the club card flow. Administrators are resolved from the given point and employee;
// for other logins the employee is ignored and the responsible context decides, with `action`
// passed along.
QCoro::Task<RentalResponsibleResolution> resolveRentalActionScope(RentalChangeShell* shell, std::string action,
                                                                  std::optional<RentalPoint> point,
                                                                  std::optional<EmployeeRecord> employee) {
    if (isAdministratorLogin(shell->loginRecord())) {
        co_return co_await resolveRentalCloseScope(shell, std::move(point), std::move(employee));
    }
    co_return co_await resolveRentalResponsible(shell->responsibleContext(), std::move(action), std::move(point),
                                                std::nullopt);
}

// Gives the staged operation's id, or none after a refusal, a cancelled prompt or a contract still
// to be signed. Questions come before the busy action, so leaving at one of them stages nothing.
QCoro::Task<std::optional<std::string>> prepareRentalAdminCorrection(
    RentalCorrectionShell* shell, RentalEditSelection selection, std::vector<PaymentMethodAmount> confirmed,
    RentalEditDialogResult result, std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
    const Json& rental = selection.payload;
    // A result without a point passes. Ids are compared trimmed and lowercased, so a difference in
    // letter case is not taken for a move.
    if (result.point) {
        const std::string chosen = toLowerText(trimText(result.point->external_id.value_or(std::string())));
        if (chosen != toLowerText(editPayloadText(rental, "point_id"))) {
            co_await shell->showOperationError(
                kEditNotChangedTitle, std::make_exception_ptr(StateError(
                                          "Точка является владельцем инвентаря и финансов проката. Перемещение проката "
                                          "между точками выполняется отдельной операцией.")));
            co_return std::nullopt;
        }
    }
    // No client id in the result means that the client was not changed.
    if (result.clientEntityId &&
        toLowerText(trimText(*result.clientEntityId)) != toLowerText(editPayloadText(rental, "client_id"))) {
        co_await shell->showOperationError(
            kEditNotChangedTitle,
            std::make_exception_ptr(
                StateError("Смена клиента требует отдельной передачи обязательств и не может быть скрыта внутри "
                           "финансовой корректировки проката.")));
        co_return std::nullopt;
    }
    const LoginRecord* login = shell->loginRecord();
    RentalAdminCorrectionPlanInputs inputs;
    inputs.rental = rental;
    inputs.items = selection.items;
    inputs.result = result;
    inputs.client = findClientForRental(shell->loadedClients(), rows.front());
    inputs.superAdministrator = isSuperAdminLogin(login);
    inputs.administrator = isAdministratorLogin(login);
    inputs.now = shell->clock().now().toLocal();
    auto run = std::make_shared<RentalCorrectionStaging>();
    run->plan = planRentalAdminCorrection(inputs);
    run->planInputs = std::move(inputs);
    // Refers to the field that staging overwrites, so it is read here for the questions and not
    // after the action has run.
    const RentalAdminCorrectionPlan& plan = run->plan;

    if (plan.delta.isPositive()) {
        // The dialog's method is used if it was chosen for exactly this sum. With a delta of 300,
        // an amount of 300 skips the question, while 250 asks again because the plan has come to a
        // different figure.
        if (result.additionalPaymentMethod && result.additionalPaymentAmount == plan.delta) {
            run->method = result.additionalPaymentMethod;
        } else {
            run->method =
                co_await shell->choosePaymentMethod(surchargeMethodMessage(plan, result), "Как принять доплату");
            if (!run->method || !shell->viewShown()) co_return std::nullopt;
        }
    } else if (plan.delta.isNegative()) {
        run->method = co_await shell->choosePaymentMethod(refundMethodMessage(plan, confirmed, result.composition),
                                                          refundMethodTitle(plan));
        if (!run->method || !shell->viewShown()) co_return std::nullopt;
    }
    // A refund gets its reason from the plan and the chosen method. A surcharge or a zero delta
    // has the person type one.
    if (!plan.delta.isNegative()) {
        const std::optional<std::string> reason = co_await shell->promptTextInputFromWorkspace(
            correctionReasonMessage(plan), "Подтвердите корректировку проката");
        if (!reason || !shell->viewShown()) co_return std::nullopt;
        run->reason = *reason;
    } else {
        // The method is set here, as the negative branch above returns without one.
        run->reason = refundCorrectionReason(plan, *run->method);
    }
    // The employee's id becomes the target employee of the correction, so an unknown employee or a
    // blank id stops the save before the scope is resolved.
    const std::optional<EmployeeRecord> employee = findLoadedEmployee(*shell, result.employeeId);
    if (!employee || trimText(employee->local_ref.value_or(std::string())).empty()) {
        throw StateError("Выберите сотрудника с UUID нового API для сохранения проката.");
    }
    run->employee = *employee;
    // The point is worked out before the await: GCC 12 destroys the
    // temporary of a ?: inside a co_await expression that was never built.
    std::optional<RentalPoint> scopePoint = result.point;
    if (!scopePoint) scopePoint = editRowPoint(shell, rows.front());
    run->scope = co_await resolveRentalActionScope(shell, "скорректировать прокат", std::move(scopePoint), employee);
    // `rental` refers into `selection`, so neither may be read after this move; the same goes for
    // `confirmed` and `result` below.
    run->selection = std::move(selection);
    run->confirmed = std::move(confirmed);
    run->result = std::move(result);
    run->applied = applied;
    std::function<QCoro::Task<void>()> action = [shell, run] { return stageRentalAdminCorrection(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kEditNotChangedTitle);
    // The action reports through `run`, which is why its id is read after the await.
    co_return run->operationId;
}

// The entry from the list. The checks run from cheap to lasting: section and rights first, then
// the lock, the open shift, the cached data and finally the dialog.
QCoro::Task<void> editRentalGroup(RentalCorrectionShell* shell, std::vector<RentalRecord> rows,
                                  ProtectedActionAppliedMarker* applied) {
    if (shell->isSectionTemporarilyUnavailable("Изменение проката недоступно")) co_return;
    if (rows.empty()) co_return;
    const LoginRecord* login = shell->loginRecord();
    const bool superAdmin = isSuperAdminLogin(login);
    bool anyActive = false;
    for (const RentalRecord& row : rows) anyActive = anyActive || isRentalOpen(row);
    // On the next backend a super-administrator may correct a closed rental too; anyone else needs
    // at least one open row in the group.
    const bool correction = shell->backendKind() == BackendKind::next && (superAdmin || anyActive);
    // A correction takes the whole group, closed rows included. The legacy edit works on the rows
    // that `openRentalsForEdit` leaves.
    const std::vector<RentalRecord> taking = correction ? rows : openRentalsForEdit(rows);
    if (taking.empty()) {
        if (shell->viewShown()) {
            // With nothing to edit the dialog opens as a card, and its result is dropped on
            // purpose.
            static_cast<void>(
                co_await shell->openRentalEditDialog(rentalEditDialogOpeningForCard(rows, editWorkspaceOf(shell))));
        }
        co_return;
    }
    if (!superAdmin && !canEditRentals(login)) {
        co_await shell->showOperationError(
            kEditViewOnlyTitle,
            std::make_exception_ptr(StateError("У пользователя нет права редактирования действующего проката.")));
        co_return;
    }
    // A second edit under the same key ends silently here. The guard lives in the coroutine frame,
    // so the lock is held through the dialog and the staging, until this coroutine finishes.
    RentalEditLockGuard lock(shell->rentalEditLocks(), rentalEditKey(taking));
    if (!lock.acquired()) co_return;
    // Registered after the lock is won, so a refused second edit does not count as an open editor.
    RentalEditorHold editor(shell);
    // Administrators skip the shift check; for others an open shift is asked for at the point of
    // the first row.
    if (!isAdministratorLogin(login)) {
        const bool open =
            co_await shell->requireOpenShiftForAction(editRowPoint(shell, rows.front()), "изменить прокат");
        if (!open) co_return;
    }
    // The shift check may suspend, and the view can be gone by the time it resumes.
    if (!shell->viewShown()) co_return;

    std::optional<RentalEditSelection> selection;
    std::vector<PaymentMethodAmount> confirmed;
    if (correction) {
        std::set<std::string> ids;
        for (const RentalRecord& row : taking) {
            const std::string id = trimText(row.group_id.value_or(std::string()));
            if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
            ids.insert(toLowerText(id));
        }
        // One correction carries one rental id and one revision, so rows of two rentals cannot
        // share a save.
        if (ids.size() != 1) throw StateError("Одним сохранением можно скорректировать только один прокат.");
        selection = loadRentalEditSelection(shell->operationStore().entityCache(), *ids.begin());
        const auto paidValue = selection->payload.find("paid_amount");
        const Money paid = Money::fromRoubles(requireCachedNonNegativeNumber(
            paidValue == selection->payload.end() ? Json() : *paidValue, "Оплаченная сумма проката"));
        // Looked up for this very revision, method and paid sum. Without an accepted split the
        // edit is refused, as later refunds and surcharges start from where the money already
        // lies.
        const std::optional<std::vector<PaymentMethodAmount>> accepted =
            loadAcceptedPaymentComposition(shell->operationStore(), selection->revision,
                                           editPayloadText(selection->payload, "payment_method"), *ids.begin(), paid);
        if (!accepted) {
            co_await shell->showOperationError(
                kEditViewOnlyTitle,
                std::make_exception_ptr(StateError(
                    "Состав уже принятой оплаты не подтверждён локально. Нажмите «Синхронизировать» и снова откройте "
                    "прокат — программа не будет угадывать, где находятся деньги.")));
            co_return;
        }
        confirmed = *accepted;
    }
    RentalEditRights rights;
    rights.canEditRentals = canEditRentals(login);
    rights.superAdministrator = superAdmin;
    rights.correctionMode = correction;
    // The payload is copied because `selection` is still needed after the dialog. For a legacy
    // edit there is no payload and `confirmed` is empty.
    RentalEditDialogOpening opening = rentalEditDialogOpeningForEdit(
        taking, editWorkspaceOf(shell), rights, selection ? std::optional<Json>(selection->payload) : std::nullopt,
        confirmed, shell->paymentCompositionEditor());
    std::optional<RentalEditDialogResult> result = co_await shell->openRentalEditDialog(std::move(opening));
    if (!result || !shell->viewShown()) co_return;

    if (!correction) {
        co_await editLegacyRentalGroup(shell, taking, std::move(*result), applied);
        co_return;
    }
    // `selection` was filled above under the same `correction` flag, so it holds a value here.
    // `rows` is passed as a copy because its first row is selected afterwards.
    const std::optional<std::string> operationId = co_await prepareRentalAdminCorrection(
        shell, std::move(*selection), std::move(confirmed), std::move(*result), rows, applied);
    if (!operationId || !shell->viewShown()) co_return;
    shell->selectRental(rows.front());
    // Neither the reload nor the confirmation is awaited; the confirmation
    // starts once the queued notice is shown, so it is never overwritten by it.
    PostCommitRefreshSteps steps;
    // These steps can run after this coroutine has ended, so they capture the shell pointer and a
    // copy of the id rather than references to locals. The shell has to outlive them.
    steps.reload = [shell] { return shell->reloadWorkspaceData(); };
    steps.notice = [shell, operationId = *operationId](const std::string& text) {
        shell->postStatus(text);
        static_cast<void>(
            shell->confirmBusinessOperation("Административная корректировка проката", operationId,
                                            "Прокат, касса, оплата, инвентарь и залог подтверждены сервером"));
    };
    steps.log = [shell](const std::string& line) { shell->appendDebugLog(line); };
    startRefreshAfterCommit(std::move(steps), "rental_admin_correction", "Корректировка проката поставлена в очередь");
}

namespace {

// Presents the group card through the shell and goes on with the edit flow
// of the same run, so that the run's applied mark reaches the flow.
class PreviewedRentalEdit final : public RentalEditShell {
public:
    PreviewedRentalEdit(RentalCorrectionShell* shell, ProtectedActionAppliedMarker* applied)
        : shell_(shell), applied_(applied) {}
    const LoginRecord* signedInLogin() const override { return shell_->signedInLogin(); }
    std::int64_t loginGeneration() const override { return shell_->loginGeneration(); }
    RentalEditLocks& rentalEditLocks() override { return shell_->rentalEditLocks(); }
    // Called once the preview goes on to editing; the records come from the preview, while the
    // mark is the one given at construction.
    QCoro::Task<void> editRentalFromList(std::vector<RentalRecord> records) override {
        return editRentalGroup(shell_, std::move(records), applied_);
    }

private:
    RentalCorrectionShell* shell_;
    ProtectedActionAppliedMarker* applied_;
};

}  // namespace

QCoro::Task<void> previewRentalGroupThenEdit(RentalCorrectionShell* shell, std::vector<RentalRecord> rows,
                                             ProtectedActionAppliedMarker* applied) {
    // The adapter lives in this coroutine's frame and is passed by address, so the preview has to
    // be awaited here; letting it run on alone would leave it with a dangling pointer.
    PreviewedRentalEdit edit(shell, applied);
    RentalGroupCardPresenter presentCard = [shell](const std::vector<RentalRecord>& records, bool canEdit) {
        return shell->presentRentalGroupCard(records, canEdit);
    };
    co_await previewRentalThenEdit(&edit, std::move(rows), std::move(presentCard));
}

}  // namespace nurv
