/*
 * Takes a card payment for a money flow, and cancels it again when the caller's own record could
 * not be saved. payByCardThroughKassa builds the request, waits for the dialog and lets
 * reportKassaCardResult turn the outcome into an optional text. A non-empty id from there can go
 * to reverseCardPaymentAfterFailure, which cancels on the terminal through
 * cancelCardOperationAndWait and shows the cashier a notice. The shell is held as a plain pointer
 * across awaits, so it must outlive the flows started on it.
 */
#include "fiscal/card/card_payment_flow.h"

#include "core/base/text.h"

#include <exception>
#include <utility>

namespace nurv {

// A phone that is present wins even when its text is empty; the lookup runs just for the kinds
// "rental" and "repair".
std::optional<std::string> kassaCustomerPhone(KassaCardShell& shell, const std::optional<std::string>& phone,
                                              const std::string& subjectKind, const std::string& subjectId) {
    if (phone) return phone;
    if (subjectKind != "rental" && subjectKind != "repair") return std::nullopt;
    return shell.lookupSubjectClientPhone(subjectKind, trimText(subjectId));
}

// The log line carries the id found in the answer alone: a paid result without an operation logs
// "operation=" with nothing after it, while the caller still receives sentId.
std::optional<std::string> reportKassaCardResult(KassaCardShell& shell, const std::string& tag,
                                                 const KassaCardResult& result, const std::string& sentId,
                                                 const KassaCardSubject& subject) {
    const std::string operation = result.operation ? result.operation->operationId : std::string();
    shell.appendDebugLog(tag + ":" + kassaCardOutcomeName(result.outcome) + " purpose=" + subject.purpose +
                         " subject=" + subject.kind + ":" + subject.id + " operation=" + operation);
    switch (result.outcome) {
        case KassaCardOutcome::paid:
            // The dialog fills an answer without an id with the id it sent.
            return operation.empty() ? sentId : operation;
        case KassaCardOutcome::manual:
            // Present but empty, so the caller can tell money taken by hand from no money taken;
            // reverseCardPaymentAfterFailure ignores it because there is no register operation to
            // cancel.
            return std::string();
        case KassaCardOutcome::abandoned:
            break;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<std::string>> payByCardThroughKassa(KassaCardShell* shell, KassaRegisterBinding binding,
                                                              KassaCardPayment payment) {
    if (!shell->hasUiContext()) co_return std::nullopt;
    KassaPaymentRequest request;
    request.operationId = shell->newOperationId();
    request.pointId = binding.connectionKey;
    request.purpose = payment.purpose;
    request.method = "card";
    request.amountKopecks = payment.amount.kopecks();
    request.occurredAt = shell->clock().now().toLocal();
    request.subjectKind = payment.subjectKind;
    request.subjectId = payment.subjectId;
    request.lines = payment.lines;
    request.customerPhone = kassaCustomerPhone(*shell, payment.customerPhone, payment.subjectKind, payment.subjectId);
    std::shared_ptr<KassaApiClient> client = shell->makeKassaApiClient();
    TerminalPaymentDialog config;
    // Copied, not moved: request.operationId is read again after the dialog as the fallback id.
    config.payment = request;
    config.deviceSerial = binding.serial;
    // The config holds a plain pointer; the shared_ptr in this coroutine's frame keeps the client
    // alive through the await.
    config.client = client.get();
    config.newOperationId = [shell] { return shell->newOperationId(); };
    config.title = std::move(payment.title);
    const KassaCardResult result = co_await shell->showCardPaymentDialog(std::move(config), client);
    const KassaCardSubject subject{payment.purpose, payment.subjectKind, payment.subjectId};
    co_return reportKassaCardResult(*shell, "kassa_card", result, request.operationId, subject);
}

KassaGiveBackNotice kassaGiveBackNotice(const std::optional<KassaOperation>& last,
                                        const std::optional<std::string>& failure) {
    // Tested before the state, because a charge on the bank's own terminal has to be undone there
    // by the cashier, whatever state the register reports.
    const bool outside = last && last->cardExternal;
    const bool givenBack = !outside && last && (last->state == "reversed" || last->state == "payment_failed");
    if (outside) {
        return {"Отмените оплату на терминале банка",
                "Операция не записана, а оплата по карте прошла на терминале банка — NURV отменить её не может. "
                "Отмените её на терминале: «Отмена» последней операции. Чек по ней не пробит."};
    }
    if (givenBack) return {"Оплата вернулась на карту", "Операция не записана, поэтому оплата по карте отменена."};
    // The failure text comes first, then the operation's problem, then a fixed phrase. For
    // example, state "reversal_failed" with problem "X" and no failure puts "(X)" into the notice.
    const std::string reason = failure                 ? *failure
                               : last && last->problem ? *last->problem
                                                       : std::string("касса не ответила");
    return {"Оплату нужно вернуть вручную", "Операция не записана, а оплата по карте прошла и сама не отменилась (" +
                                                reason + "). Отмените её на терминале: «Отмена» последней операции."};
}

QCoro::Task<std::optional<KassaOperation>> cancelCardOperationAndWait(KassaCardShell* shell, std::string operationId,
                                                                      std::shared_ptr<KassaApiClient> client) {
    std::optional<KassaOperation> last;
    std::optional<std::string> failure;
    try {
        KassaOperation cancelled = co_await requestTerminalCancel(client.get(), operationId);
        // The wait needs an id to ask about, so an answer without one gets the id that was
        // cancelled.
        if (cancelled.operationId.empty()) cancelled.operationId = operationId;
        const KassaOperationTest settled = [](const KassaOperation& operation) {
            return operation.state == "reversed" || operation.state == "reversal_failed" ||
                   operation.state == "payment_failed";
        };
        last = co_await waitForKassaOperation(client.get(), &shell->clock(), cancelled, settled);
    } catch (...) {
        // An exception from the cancel or from the wait ends here; last stays empty and the notice
        // asks for a return by hand with this reason.
        failure = kassaFailureText(std::current_exception());
    }
    // Asked again because the window may have gone during the awaits; the cancel itself has been
    // requested by then.
    if (shell->hasUiContext()) shell->showGiveBackDialog(kassaGiveBackNotice(last, failure));
    co_return last;
}

QCoro::Task<void> reverseCardPaymentAfterFailure(KassaCardShell* shell, std::optional<std::string> operationId) {
    if (!operationId || operationId->empty() || !shell->hasUiContext()) co_return;
    co_await cancelCardOperationAndWait(shell, *operationId, shell->makeKassaApiClient());
}

}  // namespace nurv
