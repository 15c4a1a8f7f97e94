/*
 * Takes prepayments for open repairs, cancels repairs and sends their refunds to the register.
 * takeRepairPrepayment and cancelRepair share one shape: a rule check that returns the refusal
 * text, a dialog, the shift and employee checks, then a guarded action that writes to the
 * operation store and reloads. The guarded action returns nothing, so it reports its result
 * through a shared pointer that the caller reads afterwards. A prepayment charges the card before
 * the write and reverses it on failure, while a cancellation is written first and refunded after.
 * The remaining functions serve the refund by hand, the register test for points and the receipt
 * reprint.
 */
#include "repairs/screens/actions/repair_money_actions.h"

#include "cache/records/repair_order_open.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/text/money_format.h"
#include "fiscal/sale/repair_money_choices.h"
#include "rentals/operations/rules/payment_methods.h"
#include "repairs/operations/cancel/repair_cancel_command.h"
#include "repairs/operations/prepayment/record_repair_prepayment.h"
#include "repairs/operations/store/repair_ledger.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_states.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace nurv {

namespace {

constexpr const char* kPrepaymentTitle = "Предоплата не принята";
constexpr const char* kCancelTitle = "Ремонт не отменён";

// `mostKopecks`: the repair's own money; an older debt paid by card in the
// issue's one charge is not offered back with it.
KassaSubjectRefund repairKassaRefund(bool quiet, std::optional<RentalPoint> point, const std::string& repairId,
                                     std::int64_t mostKopecks) {
    KassaSubjectRefund refund;
    refund.mostKopecks = mostKopecks;
    // True for the refund that follows a cancellation on its own, false when the user asks for a
    // refund by hand.
    refund.quiet = quiet;
    refund.successText = "Оплата ремонта возвращена через кассу.";
    refund.nothingText = "Через кассу по этому ремонту возвращать нечего.";
    refund.point = std::move(point);
    refund.subjectPhrase = "за ремонт";
    refund.subjectId = repairId;
    refund.subjectKind = "repair";
    return refund;
}

// A name without an id is enough; a name of blanks alone is not.
bool hasClient(const RepairRecord& repair) {
    return repair.client_id.has_value() || !trimText(repair.client_name).empty();
}

// `kept` receives the operation id when the write succeeds and stays empty otherwise, which is how
// takeRepairPrepayment knows whether there is something to confirm.
QCoro::Task<void> recordPrepaymentAction(RepairShell* shell, RepairRecord repair, RentalPoint point,
                                         EmployeeRecord master, RepairPrepaymentDecision answer,
                                         std::shared_ptr<std::string> kept) {
    RentalRegisterPort& port = shell->registerPort();
    const std::string repairId = trimText(repair.local_repair_id.value_or(""));
    const std::string method = toLowerText(trimText(answer.method));
    std::optional<KassaBinding> binding;
    // A transfer doesn't pass through the register, so no binding is looked up for it.
    if (method != "transfer") binding = port.findKassaBindingForPoint(point);
    RentalKassaPaymentRequest request;
    request.method = method;
    request.purpose = "repair";
    request.subjectId = repairId;
    request.subjectKind = "repair";
    request.title = "Предоплата за ремонт картой";
    request.amount = answer.amount;
    std::optional<std::string> cardOperation;
    // A card prepayment at a point without a register skips the terminal and is still recorded;
    // the operation then stays absent.
    if (method == "card" && binding) {
        cardOperation = co_await port.payByCardThroughKassa(*binding, request);
        // Thrown before the write, so a refused card leaves no prepayment behind.
        if (!cardOperation) throw StateError("Оплата картой не прошла — предоплата не принята.");
    }
    RepairPrepaymentInputs inputs;
    inputs.login = shell->loginRecord();
    inputs.master = master;
    inputs.occurredAt = shell->shellClock().now();
    inputs.operationId = generateUuidV4();
    inputs.method = method;
    inputs.amount = answer.amount;
    inputs.point = point;
    inputs.repair = repair;
    inputs.shift = shell->usableShiftAtPoint(point);
    // The write may fail after the card was charged. The reversal needs co_await, which C++
    // forbids in a catch handler, so the exception is held, the charge reversed and the exception
    // thrown on.
    std::exception_ptr failure;
    try {
        *kept = recordRepairPrepayment(shell->operationStore(), inputs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await port.reverseCardPaymentAfterFailure(cardOperation);
        std::rethrow_exception(failure);
    }
    shell->markProtectedActionApplied();
    // An empty id means the card was paid outside the register, so there is no register operation
    // to show.
    if (cardOperation && !cardOperation->empty()) {
        port.showKassaOperationStatus(*cardOperation);
    } else if (!cardOperation && method == "cash") {
        // The request was titled for a card; a cash receipt needs its own title before it is
        // reused. Cash is handled after the write, so no receipt is asked for a prepayment that
        // failed.
        request.title = "Предоплата за ремонт";
        if (const std::optional<std::string> cash = port.buildKassaCashPayment(binding, request)) {
            port.showKassaOperationStatus(*cash);
        }
    }
    // Selected before the reload and again after it, so that the selection can move from the old
    // record to the reloaded one.
    shell->selectRepair(repair);
    bool reloaded = true;
    try {
        co_await shell->reloadWorkspaceData();
    } catch (const std::exception& error) {
        // The prepayment is stored by now, so a failed reload alters the status text instead of
        // failing the action.
        reloaded = false;
        shell->appendDebugLog(std::string("repair_prepayment:post_commit_refresh error=") + error.what());
    }
    shell->selectReloadedRepair(repair);
    if (shell->viewMounted()) {
        shell->setStatusNotice(repairPrepaymentStatusText(answer.amount, reloaded));
    }
}

// Unlike the prepayment, this action touches no register. It stores the cancellation and leaves
// the refund to cancelRepair, which finds the amount and ids in `result`.
QCoro::Task<void> runRepairCancelAction(RepairShell* shell, RepairRecord repair, RentalPoint point,
                                        std::optional<EmployeeRecord> employee, RepairCancelDecision decision,
                                        std::shared_ptr<std::optional<RepairCancelResult>> result) {
    RepairCancelInputs inputs;
    inputs.login = shell->loginRecord();
    inputs.operationId = generateUuidV4();
    inputs.employee = employee;
    inputs.point = point;
    inputs.reason = decision.reason;
    inputs.refundMethod = decision.refundMethod;
    inputs.repair = repair;
    inputs.shift = shell->usableShiftAtPoint(point);
    // The result is handed to the caller straight after this call, before the reload, so the
    // caller knows of a stored cancellation whatever the later steps do.
    const RepairCancelResult cancelled = buildRepairCancelCommand(shell->operationStore(), inputs);
    *result = cancelled;
    shell->markProtectedActionApplied();
    shell->selectRepair(repair);
    bool reloaded = true;
    try {
        co_await shell->reloadWorkspaceData();
    } catch (const std::exception& error) {
        reloaded = false;
        shell->appendDebugLog(std::string("repair_cancel:post_commit_refresh error=") + error.what());
    }
    shell->selectReloadedRepair(repair);
    // A failed reload takes precedence, so the refund sum is then left out of the notice.
    // Otherwise a refund above zero names its sum and whether the repair had been issued.
    if (!reloaded) {
        shell->setStatusNotice("Отмена ремонта сохранена. Обновление данных повторится позже.");
    } else if (cancelled.refundAmount.isPositive()) {
        shell->setStatusNotice(std::string(cancelled.issued ? "Выданный ремонт" : "Ремонт") + " отменён, возврат " +
                               formatRublesExact(cancelled.refundAmount) + " записан и поставлен в очередь");
    } else {
        shell->setStatusNotice("Ремонт отменён локально и поставлен в очередь");
    }
}

}  // namespace

std::string repairDialogSubtitle(const RepairRecord& repair) {
    std::string subtitle;
    // Blank parts are skipped along with their separator, so a repair with a bike and no client
    // shows the bike name alone.
    for (const std::string& part : {trimText(repair.bike_name), trimText(repair.client_name)}) {
        if (part.empty()) continue;
        if (!subtitle.empty()) subtitle += " · ";
        subtitle += part;
    }
    return subtitle;
}

// Returns nothing when a prepayment may be taken, otherwise the text to show. The first rule that
// fails decides, so the order sets which reason the user sees.
std::optional<std::string> checkRepairPrepaymentAllowed(RepairShell* shell, const RepairRecord& repair) {
    if (!shell->nextBackend()) return "Предоплата работает только с сервером NURV.";
    if (!shell->canEditRepairs()) return "Принять предоплату может сотрудник с правом «Изменение» в разделе «Ремонт».";
    if (!isRepairOrderOpen(repair) || isCancelledRepair(repair)) return "Предоплату принимают до выдачи ремонта.";
    if (isWarrantyRepair(repair)) return "По гарантийному ремонту предоплату не принимают.";
    if (!hasClient(repair)) return "Сначала укажите клиента ремонта: предоплата закрепляется за ним.";
    // With a price of 5000 and 2000 paid there is money due, and just the repair id is still
    // required. At 5000 of 5000 the repair counts as paid, and at a price of 0 there is nothing to
    // prepay yet.
    if (repair.price > repair.paid_amount) {
        if (!trimText(repair.local_repair_id.value_or("")).empty()) return std::nullopt;
        return "Ремонт ещё не получил номер на сервере. Дождитесь синхронизации.";
    }
    if (repair.price.isPositive()) return "Ремонт уже оплачен целиком.";
    return "Сначала добавьте в ремонт работы или запчасти.";
}

std::optional<std::string> repairCancellationBlockReason(RepairShell* shell, const RepairRecord& repair) {
    if (!shell->nextBackend()) return "Отмена ремонта работает только с сервером NURV.";
    if (!shell->canEditRepairs()) return "Отменить ремонт может сотрудник с правом «Изменение» в разделе «Ремонт».";
    if (isCancelledRepair(repair)) return "Ремонт уже отменён.";
    const bool open = isRepairOrderOpen(repair);
    // An open repair that was issued before must be issued again first. An open one that was not
    // may be cancelled even when partly paid.
    if (open && isReopenedRepair(repair)) {
        return "Ремонт уже выдавали и вернули в работу. Выдайте его снова: выданный ремонт, оплаченный целиком, "
               "можно отменить.";
    }
    // Compares for equality, so an overpaid issued repair is blocked as well: 5500 paid on a price
    // of 5000 is refused just like 3000.
    if (!open && repair.price != repair.paid_amount) {
        return "Ремонт выдан в долг или оплачен не полностью. Отменить можно выданный ремонт, оплаченный целиком.";
    }
    if (trimText(repair.local_repair_id.value_or("")).empty()) {
        return "Ремонт ещё не получил номер на сервере. Дождитесь синхронизации.";
    }
    return std::nullopt;
}

QCoro::Task<void> takeRepairPrepayment(RepairShell* shell, RepairRecord repair) {
    if (const std::optional<std::string> reason = checkRepairPrepaymentAllowed(shell, repair)) {
        shell->showOperationError(kPrepaymentTitle, *reason);
        co_return;
    }
    const std::optional<RentalPoint> point = shell->resolveRepairPoint(repair);
    if (!point) {
        shell->showOperationError(kPrepaymentTitle, "Точка ремонта недоступна этому аккаунту.");
        co_return;
    }
    // The dialog starts from the repair's own method when that is card or transfer; other codes,
    // such as balance, start as cash.
    const std::string code = normalizePaymentMethodCode(repair.payment_type);
    // Named locals: aggregate temporaries inside co_await are miscompiled by GCC.
    RepairPrepaymentDialog dialogInputs{repairDialogSubtitle(repair), repair.price, repair.paid_amount,
                                        code == "card" || code == "transfer" ? code : std::string("cash")};
    const std::optional<RepairPrepaymentDecision> answer = co_await shell->askRepairPrepayment(std::move(dialogInputs));
    // The view may have gone while the dialog was open, so it is tested again before going on.
    if (!answer || !shell->viewMounted()) co_return;
    // Asked after the dialog and for each method, transfer included.
    if (!co_await shell->requireOpenShiftForAction(point, "принять предоплату")) co_return;
    const std::optional<EmployeeRecord> master = shell->repairEmployee(repair);
    if (!master || trimText(master->local_ref.value_or("")).empty()) {
        shell->showOperationError(kPrepaymentTitle, "Выберите ответственного мастера ремонта.");
        co_return;
    }
    auto kept = std::make_shared<std::string>();
    // The record is held behind a pointer, so copying the action doesn't copy the whole repair.
    auto heldRepair = std::make_shared<const RepairRecord>(repair);
    std::function<QCoro::Task<void>()> action = [shell, heldRepair, point = *point, master = *master, answer = *answer,
                                                 kept] {
        return recordPrepaymentAction(shell, *heldRepair, point, master, answer, kept);
    };
    co_await shell->runExclusiveBusyAction(std::move(action), kPrepaymentTitle);
    // An empty id means nothing was recorded, so no confirmation is started.
    if (!kept->empty()) shell->startBusinessAutoConfirmation(*kept);
}

// True means the cancellation is stored, whether or not the register gave the money back. A
// refusal, a closed dialog or a missing result gives false.
QCoro::Task<bool> cancelRepair(RepairShell* shell, RepairRecord repair) {
    if (const std::optional<std::string> reason = repairCancellationBlockReason(shell, repair)) {
        shell->showOperationError(kCancelTitle, *reason);
        co_return false;
    }
    const std::optional<RentalPoint> point = shell->resolveRepairPoint(repair);
    if (!point) {
        shell->showOperationError(kCancelTitle, "Точка ремонта недоступна этому аккаунту.");
        co_return false;
    }
    const bool finished = !isRepairOrderOpen(repair);
    const Money stored = repair.paid_amount;
    // A negative paid amount is shown as nothing, so the dialog doesn't offer to return it.
    const Money paid = stored.isPositive() ? stored : Money();
    // Stays false unless an open repair's held prepayment equals the paid amount exactly: 2000
    // paid with 1500 held is false. An error while reading also leaves it false, and the dialog
    // still opens.
    bool held = false;
    if (!finished && paid.isPositive()) {
        try {
            held = loadHeldRepairPrepayment(shell->operationStore(), trimText(repair.local_repair_id.value_or(""))) ==
                   paid;
        } catch (const std::exception& error) {
            shell->appendDebugLog(std::string("repair_cancel:prepayment_held error=") + error.what());
        }
        if (!shell->viewMounted()) co_return false;
    }
    const std::string code = normalizePaymentMethodCode(repair.payment_type);
    std::optional<std::string> defaultMethod;
    // The dialog's name for the balance differs from the payment code, hence the translation
    // below. An unknown code leaves no default method.
    if (code == "cash" || code == "card" || code == "transfer") defaultMethod = code;
    if (code == "balance") defaultMethod = "client_balance";
    RepairCancelDialog dialogInputs{
        hasClient(repair), finished, defaultMethod, held, repairDialogSubtitle(repair), paid};
    const std::optional<RepairCancelDecision> decision = co_await shell->askRepairCancel(std::move(dialogInputs));
    if (!decision || !shell->viewMounted()) co_return false;
    // A shift is needed only when money leaves by cash, card or transfer. A cancellation without a
    // refund, or one credited to the client's balance, goes on without it.
    if (decision->refundMethod && *decision->refundMethod != "client_balance") {
        const std::string action = finished ? "вернуть оплату" : "вернуть предоплату";
        if (!co_await shell->requireOpenShiftForAction(point, action)) co_return false;
    }
    const std::optional<EmployeeRecord> employee = co_await shell->resolveActingEmployee();
    if (!shell->viewMounted()) co_return false;
    // An administrator may cancel without a bound employee, so `employee` can be empty in the
    // action; others are stopped here.
    if (!employee && !shell->isAdministrator()) {
        shell->showOperationError(kCancelTitle, shell->employeeBindingMissingMessage());
        co_return false;
    }
    auto result = std::make_shared<std::optional<RepairCancelResult>>();
    auto heldRepair = std::make_shared<const RepairRecord>(repair);
    std::function<QCoro::Task<void>()> action = [shell, heldRepair, point = *point, employee, decision = *decision,
                                                 result] {
        return runRepairCancelAction(shell, *heldRepair, point, employee, decision, result);
    };
    co_await shell->runExclusiveBusyAction(std::move(action), kCancelTitle);
    // Nothing stored means no confirmation and, above all, no refund through the register.
    if (!*result) co_return false;
    shell->startBusinessAutoConfirmation((*result)->operationId);
    // The refund comes after the stored cancellation and is capped at the amount that cancellation
    // recorded. An error here is logged and the answer stays true.
    if ((*result)->refundAmount.isPositive()) {
        // The cancellation stands whatever the register answers.
        try {
            co_await shell->refundThroughKassa(
                repairKassaRefund(true, point, (*result)->repairId, (*result)->refundAmount.kopecks()));
        } catch (const std::exception& error) {
            shell->appendDebugLog(std::string("kassa refund after repair cancel: ") + error.what());
        }
    }
    co_return true;
}

QCoro::Task<void> refundRepairViaCashRegister(RepairShell* shell, RepairRecord repair) {
    const std::string repairId = trimText(repair.local_repair_id.value_or(""));
    // A repair without an id or not cancelled is ignored without a message.
    if (repairId.empty() || !isCancelledRepair(repair)) co_return;
    // The cap is the larger of price and paid amount: with a price of 5000 and 5500 paid, up to
    // 5500 may be returned. The point may be absent here and is passed on as it is.
    co_await shell->refundThroughKassa(repairKassaRefund(false, shell->resolveRepairPoint(repair), repairId,
                                                         std::max(repair.price, repair.paid_amount).kopecks()));
}

std::function<bool(const RepairRecord&)> repairPointHasRegister(RepairShell* shell) {
    // Until the bindings are loaded the answer is yes for each repair, so that a register is not
    // denied on missing data. This is tested when the predicate is made, so one made earlier keeps
    // saying yes.
    if (!shell->registerBindingsLoaded()) return [](const RepairRecord&) { return true; };
    // Shared by the copies of the returned function, so each point name is resolved once.
    // Remembered answers don't change, so a new predicate is needed after the bindings do.
    auto known = std::make_shared<std::map<std::string, bool>>();
    return [shell, known](const RepairRecord& repair) {
        const std::string name = normalizedKey(repair.point_name);
        const auto found = known->find(name);
        if (found != known->end()) return found->second;
        const std::optional<RentalPoint> point = shell->resolveRepairPoint(repair);
        // A point that can't be resolved counts as having no register, and that answer is
        // remembered too.
        const bool bound = point && shell->pointHasRegisterDevice(*point);
        known->emplace(name, bound);
        return bound;
    };
}

QCoro::Task<void> reprintRepairReceipt(RepairShell* shell, RepairRecord repair) {
    // A repair without an id passes an empty text on; the state of the repair isn't tested here.
    co_await shell->printRecordReceipt(trimText(repair.local_repair_id.value_or("")), "repair");
}

}  // namespace nurv
