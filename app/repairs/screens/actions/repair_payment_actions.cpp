/*
 * Changes a repair's payment method and paid state, along one path for the legacy data mode and
 * another for the next one. A legacy change needs an open shift, then patches the main database
 * inside a busy action. In the next mode the cached row and the record are weighed by a pure
 * decision, which sends the change to a method correction, to the editor's save or to a refusal.
 * Both the legacy patch and the correction store first, then mark the action applied, update the
 * editor and reload the workspace. Their failures are thrown inside the busy action, which shows
 * them.
 */
#include "repairs/screens/actions/repair_payment_actions.h"

#include "cache/records/repair_order_open.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/payment_methods.h"
#include "repairs/operations/legacy/patch_legacy_repair_payment.h"
#include "repairs/operations/payment/repair_payment_method_correction.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_states.h"

#include <memory>

namespace nurv {

namespace {

constexpr const char* kMethodNotChanged = "Способ оплаты ремонта не изменён";
constexpr const char* kPaymentNotChanged = "Оплата ремонта не изменена";
// The legacy patch has no dialog title: its failure goes to the status line.
constexpr const char* kNoFailureTitle = "";

// Either sign is enough: "partial" with an amount of zero counts, and so does an unknown status
// word with a positive amount.
bool paymentFactsOf(std::string_view status, Money paid) {
    const std::string code = normalizedKey(status);
    return isPaidPaymentStatus(code) || code == "partial" || code == "partially_paid" || paid.isPositive();
}

// A missing key reads as empty text, which lets callers treat absent and blank fields alike.
std::string payloadText(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    return found == payload.end() ? std::string() : trimText(jsonTextForm(*found));
}

// The co_return after the throw makes this a coroutine. The error is therefore held in the task
// and raised where the task is awaited, not at the plain call that creates it.
QCoro::Task<void> refusePaymentChange(std::string message) {
    throw StateError(message);
    co_return;
}

// Shared between correctRepairPaymentMethod and the action it starts. The busy action hands back
// no value, so the result travels through operationId.
struct MethodCorrection {
    RepairRecord repair;
    std::string method;
    std::optional<std::int64_t> expectedRevision;
    bool untouched = false;
    std::optional<std::string> reason;
    // Empty until the operation has been built, so an empty value after the action means that
    // nothing was queued.
    std::optional<std::string> operationId;
};

QCoro::Task<void> runMethodCorrection(RepairShell* shell, std::shared_ptr<MethodCorrection> c) {
    // The rights are read again when the action runs, since a reason prompt may have suspended the
    // flow after the route was chosen. An untouched repair needs only the edit right; any other
    // needs an administrator.
    if (c->untouched ? !shell->canEditRepairs() : !shell->isAdministrator())
        throw StateError(c->untouched ? "У пользователя нет права «Изменение» в разделе «Ремонт»."
                                      : "Изменять способ оплаты ремонта может только администратор.");
    const std::optional<RentalPoint> point = shell->repairPoint(c->repair);
    if (!point) throw StateError("Не определена точка ремонта.");
    RepairPaymentMethodCorrectionInputs inputs;
    inputs.login = shell->loginRecord();
    inputs.operationId = generateUuidV4();
    inputs.employee = shell->employeeOfCurrentUser();
    inputs.method = c->method;
    inputs.point = *point;
    inputs.expectedRevision = c->expectedRevision;
    inputs.repair = c->repair;
    inputs.reason = c->reason;
    // The id is kept before the reload, which can raise. A failed reload then still leaves the
    // caller an id to confirm.
    c->operationId = buildRepairPaymentMethodCorrection(shell->operationStore(), inputs).operationId;
    shell->markProtectedActionApplied();
    // Passing no status leaves the editor's payment status as it is, because only the method was
    // corrected.
    shell->applyRepairPaymentToEditor(normalizePaymentMethodLabel(c->method), std::nullopt);
    shell->selectRepair(c->repair);
    co_await shell->reloadWorkspaceData();
    shell->selectReloadedRepair(c->repair);
    shell->setStatusNotice(c->untouched ? "Способ оплаты незакрытого ремонта изменён; касса не затронута"
                                        : "Способ оплаты ремонта и связанная кассовая операция исправлены");
}

// The repair and texts are taken by value because the coroutine still uses them after the reload
// suspends it. A throw from the patch skips everything below it, so nothing is marked applied.
QCoro::Task<void> runLegacyPaymentPatch(RepairShell* shell, RepairRecord repair, std::string method,
                                        std::string status) {
    patchLegacyRepairPayment(shell->mainDatabase(), shell->shellClock(), shell->legacyDeviceId(), status, method,
                             repair);
    shell->markProtectedActionApplied();
    shell->applyRepairPaymentToEditor(normalizePaymentMethodLabel(method), status);
    shell->selectRepair(repair);
    co_await shell->reloadWorkspaceData();
    shell->selectReloadedRepair(repair);
    shell->setStatusNotice("Оплата ремонта обновлена локально и поставлена в очередь");
}

}  // namespace

bool repairHasPaymentFacts(const RepairRecord& repair, const Json* cachedPayload) {
    // A payload object is judged alone: a record that says paid does not count when its cached
    // payload shows neither sign. A payload that is not an object is ignored in favour of the
    // record.
    if (cachedPayload != nullptr && cachedPayload->is_object())
        return paymentFactsOf(payloadText(*cachedPayload, "payment_status"),
                              Money::fromRoubles(toDoubleLenient(cachedPayload->value("paid_amount", Json()))));
    return paymentFactsOf(repair.payment_status, repair.paid_amount);
}

RepairPaymentStateDecision decideRepairPaymentState(const RepairRecord& repair,
                                                    const std::optional<CachedEntityRecord>& cached,
                                                    const std::string& methodLabel, const std::string& status,
                                                    bool canEditRepairs, bool administrator) {
    const Json* payload = cached ? &cached->payload : nullptr;
    const auto cachedText = [payload](const char* key) {
        return payload != nullptr && payload->is_object() ? payloadText(*payload, key) : std::string();
    };
    std::string currentStatus = cachedText("payment_status");
    // Status and method each fall back to the record separately when the cached text is blank.
    if (currentStatus.empty()) currentStatus = repair.payment_status;
    std::string currentMethod = cachedText("payment_method");
    if (currentMethod.empty()) currentMethod = repair.payment_type;
    const bool facts = repairHasPaymentFacts(repair, payload);
    // Only paid or not paid is compared, so two different status words on the same side count as
    // the same state.
    const bool samePaidState = isPaidPaymentStatus(currentStatus) == isPaidPaymentStatus(status);
    const bool methodChanges = normalizePaymentMethodCode(currentMethod) != normalizePaymentMethodCode(methodLabel);
    std::int64_t reopenCount = repair.reopen_count;
    // A reopen count in the cached payload replaces the record's, even when it is lower.
    if (payload != nullptr && payload->is_object() && payload->contains("reopen_count"))
        reopenCount = toIntLenient(payload->at("reopen_count"), 0);
    const bool noLaterDates = cachedText("reopened_at").empty() && cachedText("closed_at").empty() &&
                              cachedText("issued_at").empty() && cachedText("completed_at").empty();

    RepairPaymentStateDecision decision;
    // Untouched means open, not reopened or closed by either source, without payment facts, and
    // unpaid both before and after the change. One cached closing, issue, completion or reopening
    // date is enough to rule it out. The flag lets an employee who is not an administrator correct
    // the method.
    decision.untouched = canEditRepairs && isRepairOrderOpen(repair) && !isReopenedRepair(repair) &&
                         trimText(repair.closed_at.value_or(std::string())).empty() && reopenCount == 0 &&
                         noLaterDates && !facts && normalizedKey(currentStatus) == "unpaid" &&
                         normalizedKey(status) == "unpaid" && methodChanges;
    if (cached) decision.expectedRevision = cached->revision;
    // For an administrator, paid by cash to paid by card is a correction. Unpaid to paid without
    // payment facts goes to the editor, and so does a request that alters neither method nor paid
    // state. Paid to unpaid with payment facts is refused.
    if ((decision.untouched || (administrator && facts)) && samePaidState && methodChanges)
        decision.route = RepairPaymentStateRoute::correctMethod;
    else if (!facts || samePaidState)
        decision.route = RepairPaymentStateRoute::editorSave;
    else
        decision.route = RepairPaymentStateRoute::refused;
    return decision;
}

QCoro::Task<void> changeRepairPaymentState(RepairShell* shell, RepairRecord repair, std::string methodLabel,
                                           std::string paymentStatus) {
    if (!shell->nextBackend()) {
        // The shift is checked before the busy action starts; a negative answer ends the change
        // with nothing patched.
        if (!co_await shell->requireOpenShiftForAction(shell->repairPoint(repair), "изменить оплату ремонта"))
            co_return;
        // The lambda is a plain function that copies its captures into the coroutine's parameters,
        // so the running task does not depend on the lambda staying alive.
        std::function<QCoro::Task<void>()> action = [shell, repair, methodLabel, paymentStatus] {
            return runLegacyPaymentPatch(shell, repair, methodLabel, paymentStatus);
        };
        co_await shell->runExclusiveBusyAction(std::move(action), kNoFailureTitle);
        co_return;
    }
    const std::string id = normalizedKey(repair.local_repair_id.value_or(std::string()));
    std::optional<CachedEntityRecord> cached;
    if (!id.empty()) cached = shell->operationStore().entityCache().findCachedEntityById("repairs", id);
    // A row waiting for deletion counts as no row: neither its payload nor its revision is used,
    // and the record alone decides.
    if (cached && cached->operation == "delete") cached.reset();
    const RepairPaymentStateDecision decision = decideRepairPaymentState(
        repair, cached, methodLabel, paymentStatus, shell->canEditRepairs(), shell->isAdministrator());
    switch (decision.route) {
        case RepairPaymentStateRoute::correctMethod:
            co_await correctRepairPaymentMethod(shell, std::move(repair), methodLabel, decision.expectedRevision,
                                                decision.untouched);
            co_return;
        case RepairPaymentStateRoute::editorSave:
            // The editor's save stores the change; only a stored one counts as applied.
            if (co_await shell->saveRepairWithPayment(std::move(repair), normalizePaymentMethodLabel(methodLabel),
                                                      paymentStatus))
                shell->markProtectedActionApplied();
            co_return;
        case RepairPaymentStateRoute::refused: {
            // The refusal is thrown inside a busy action so that it is shown under the title like
            // any other failure and does not reach the caller.
            std::function<QCoro::Task<void>()> action = [] {
                return refusePaymentChange(
                    "Оплаченную выдачу нельзя превратить в неоплаченную сменой статуса. Для исправления выберите "
                    "правильный способ оплаты.");
            };
            co_await shell->runExclusiveBusyAction(std::move(action), kPaymentNotChanged);
            co_return;
        }
    }
}

QCoro::Task<std::optional<std::string>> correctRepairPaymentMethod(RepairShell* shell, RepairRecord repair,
                                                                   std::string method,
                                                                   std::optional<std::int64_t> expectedRevision,
                                                                   bool untouched) {
    auto c = std::make_shared<MethodCorrection>();
    c->repair = std::move(repair);
    c->method = std::move(method);
    c->expectedRevision = expectedRevision;
    c->untouched = untouched;
    // A reopened repair needs a reason, asked before the busy action begins. Dismissing the prompt
    // ends the correction with no id.
    if (!untouched && isReopenedRepair(c->repair)) {
        c->reason = co_await shell->promptTextInputFromWorkspace(
            "Этот ремонт уже завершали и возвращали в работу. Укажите причину изменения способа оплаты.",
            "Причина изменения возобновлённого ремонта");
        if (!c->reason) co_return std::nullopt;
    }
    // The view may have gone away while the prompt was open.
    if (!shell->viewMounted()) co_return std::nullopt;
    std::function<QCoro::Task<void>()> action = [shell, c] { return runMethodCorrection(shell, c); };
    co_await shell->runExclusiveBusyAction(std::move(action), kMethodNotChanged);
    // A failed action does not raise here, so the id is what tells whether there is an operation
    // to confirm.
    if (c->operationId) shell->startBusinessAutoConfirmation(*c->operationId);
    co_return c->operationId;
}

}  // namespace nurv
