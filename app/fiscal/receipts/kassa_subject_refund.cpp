/*
 * Returns a subject's register payments to the client, by card through the terminal and in cash
 * through the register. The flow finds the point's register, loads the payments, settles refunds
 * whose receipt is missing, caps the amounts, asks for confirmation and then refunds payment by
 * payment. Since each wait may outlive the window, its existence is checked again at several steps
 * before going on. The rental entry point only fills in texts and identifiers and uses the same
 * flow.
 */
#include "fiscal/receipts/kassa_subject_refund.h"

#include "core/async/async_time.h"
#include "core/crypto/kassa_refund_ids.h"
#include "core/text/money.h"
#include "fiscal/api/kassa_requests.h"
#include "fiscal/card/card_refund_flow.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kRefundUnavailable = "Возврат через кассу недоступен";

std::string kopecksText(std::int64_t kopecks) { return formatRublesExact(Money::fromKopecks(kopecks)); }

std::optional<std::string> refundOfPayment(const KassaSubjectPayments& payment) {
    // An empty id becomes no value, so the request does not refer to a payment with a blank id.
    if (payment.operationId.empty()) return std::nullopt;
    return payment.operationId;
}

}  // namespace

std::string kassaSubjectRefundQuestion(const std::string& subjectPhrase,
                                       const std::vector<KassaSubjectPayments>& refundable) {
    std::string list;
    for (const KassaSubjectPayments& payment : refundable) {
        if (!list.empty()) list += ", ";
        // Any method other than "card" is worded as cash, matching the branch the refund loop
        // takes. Payments of 3000 kopecks by card and 2000 in cash give two entries joined by a
        // comma.
        list += (payment.method == "card" ? "картой " : "наличными ") + kopecksText(payment.refundableKopecks);
    }
    return "Через кассу " + subjectPhrase + " получено: " + list +
           ". Картой — деньги вернутся на карту через терминал, клиент прикладывает карту. Наличными — выдайте "
           "деньги, касса пробьёт чек возврата.";
}

std::string kassaUnprintedRefundText(const std::vector<KassaOperation>& refunds, bool superAdmin) {
    std::int64_t total = 0;
    bool unanswered = false;
    for (const KassaOperation& refund : refunds) {
        total += refund.amountKopecks;
        // One refund with an unknown receipt status is enough to add the advice to look at the
        // register first, since printing blindly could give a second receipt.
        if (refund.receiptStatus == std::optional<std::string>("Unknown")) unanswered = true;
    }
    std::string text = "Клиенту вернули " + kopecksText(total) + ", а чек возврата касса не пробила. ";
    if (unanswered) text += "Касса не ответила, пробит ли он: сначала посмотрите на кассу — если чека нет, пробейте. ";
    text +=
        "На терминале нажимайте «Назад», пока не откроется экран ожидания команд. Если он уже открыт — "
        "перезагрузите терминал.";
    // The dismiss option is explained only to those whose dismiss choice is accepted by
    // resolveUnprintedRefundReceipts.
    if (superAdmin) {
        text +=
            "\n\n«Чек не нужен» — если чек пробили на кассе вручную или он не нужен (тестовая оплата): NURV "
            "перестанет о нём напоминать.";
    }
    return text;
}

QCoro::Task<void> resolveUnprintedRefundReceipts(KassaSubjectRefundShell* shell, std::vector<KassaOperation> refunds) {
    KassaReceiptShell& receipts = shell->receiptShell();
    const bool superAdmin = receipts.isSuperAdmin();
    const KassaReprintChoice choice =
        co_await shell->askUnprintedRefund(kassaUnprintedRefundText(refunds, superAdmin), superAdmin);
    // The role is tested again with the answer: a dismiss from anyone else falls through to the
    // next check and ends without any change.
    if (choice == KassaReprintChoice::dismiss && superAdmin) {
        co_await dismissKassaReceipts(&receipts, std::move(refunds));
        co_return;
    }
    if (choice != KassaReprintChoice::print) co_return;
    // Each dialog is awaited before the next opens, so receipts are handled one at a time, and
    // closing the window leaves the remaining ones untouched.
    for (const KassaOperation& refund : refunds) {
        if (!receipts.windowExists()) co_return;
        KassaReceiptFollow follow;
        follow.operationId = refund.operationId;
        follow.again = true;
        co_await showKassaOperationStatusDialog(&receipts, follow);
    }
}

// Quiet mode suppresses the messages about a missing register, a failed load and nothing to
// refund. The questions to the user and the results of refunds are still shown.
QCoro::Task<void> refundRepairThroughKassa(KassaSubjectRefundShell* shell, KassaSubjectRefund refund) {
    KassaReceiptShell& receipts = shell->receiptShell();
    std::optional<KassaRegisterBinding> binding;
    if (refund.point) binding = co_await shell->bindingForPoint(*refund.point);
    // Reached both when no point is given and when the point has no binding; nothing has been
    // requested from the server yet.
    if (!binding) {
        if (!refund.quiet) {
            receipts.showOperationError(kRefundUnavailable,
                                        "Касса точки не работает с NURV: верните деньги клиенту вручную.");
        }
        co_return;
    }
    std::vector<KassaSubjectPayments> payments;
    std::exception_ptr failure;
    try {
        std::shared_ptr<KassaApiClient> client = receipts.makeKassaApiClient();
        payments =
            co_await withDeadline(&receipts.clock(), std::chrono::seconds(15),
                                  queryCardTerminalOperations(client.get(), refund.subjectKind, refund.subjectId),
                                  "Список оплат через кассу не получен вовремя.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!refund.quiet) receipts.showOperationError(kRefundUnavailable, kassaFailureText(failure));
        co_return;
    }
    if (!receipts.windowExists()) co_return;
    const std::vector<KassaOperation> unprinted = refundableTerminalPayments(payments);
    if (!unprinted.empty()) {
        // Earlier refunds without a receipt are offered first, before any new refund is started.
        // Whatever the user chooses there, the flow goes on to the remaining refundable amounts as
        // long as the window exists.
        co_await resolveUnprintedRefundReceipts(shell, unprinted);
        if (!receipts.windowExists()) co_return;
    }
    std::vector<KassaSubjectPayments> refundable;
    // Without a limit the largest 64-bit value stands in, so the minimum below always keeps the
    // payment's own amount.
    std::int64_t left = refund.mostKopecks.value_or(std::numeric_limits<std::int64_t>::max());
    // Works on a copy of each payment and spends the limit in list order. With a limit of 5000 and
    // payments of 3000, 4000 and 1000, the first keeps 3000, the second is cut to 2000 and the
    // third falls to 0 and is skipped. Amounts below 1 are skipped before the subtraction, so a
    // negative one cannot raise the limit.
    for (KassaSubjectPayments payment : payments) {
        payment.refundableKopecks = std::min(payment.refundableKopecks, left);
        if (payment.refundableKopecks < 1) continue;
        left -= payment.refundableKopecks;
        refundable.push_back(payment);
    }
    if (refundable.empty()) {
        // The message is left out when unprinted receipts were just dealt with, as the user has
        // already had something to act on.
        if (!refund.quiet && unprinted.empty()) receipts.postStatus(refund.nothingText);
        co_return;
    }
    // The question is built from the capped amounts, so the sums the user confirms are the ones
    // refunded below.
    const bool go = co_await shell->askSubjectRefund(refund.subjectKind,
                                                     kassaSubjectRefundQuestion(refund.subjectPhrase, refundable));
    if (!go) co_return;
    for (const KassaSubjectPayments& payment : refundable) {
        // The inputs hold no time or counter: repeating the same refund passes the same values,
        // while a different amount changes them.
        const std::string identity = kassaRefundIdentityText(refund.subjectKind, refund.subjectId, payment.operationId,
                                                             payment.refundableKopecks);
        if (payment.method == "card") {
            KassaCardRefund card;
            card.identity = identity;
            card.subjectId = refund.subjectId;
            card.subjectKind = refund.subjectKind;
            card.amount = Money::fromKopecks(payment.refundableKopecks);
            card.purpose = payment.purpose;
            card.refundOf = refundOfPayment(payment);
            card.title = "Возврат оплаты картой";
            const std::optional<std::string> done =
                co_await refundCardPaymentOnTerminal(&shell->cardShell(), *binding, std::move(card));
            // No value means the card refund was not made. The loop stops here, so later payments
            // are not attempted and the success text is not shown; refunds already started for
            // earlier payments are not undone.
            if (!done) {
                if (receipts.windowExists()) receipts.postStatus("Возврат на карту не сделан.");
                co_return;
            }
            // An empty id still counts as done, but there is no operation whose receipt could be
            // followed.
            if (!done->empty()) {
                KassaReceiptFollow follow;
                follow.operationId = *done;
                follow.afterCardRefund = true;
                showKassaOperationStatus(&receipts, std::move(follow));
            }
            continue;
        }
        KassaRefundRequest cash;
        cash.operationId = refundOperationIdFor(identity, 0);
        // The register's connection key serves as the point id in the request, not the point
        // passed in by the caller.
        cash.pointId = binding->connectionKey;
        cash.purpose = payment.purpose;
        cash.method = "cash";
        cash.amountKopecks = payment.refundableKopecks;
        cash.occurredAt = receipts.clock().now().toLocal();
        cash.subjectKind = refund.subjectKind;
        cash.subjectId = refund.subjectId;
        cash.refundOf = refundOfPayment(payment);
        KassaReceiptFollow follow;
        // Cash hands over the whole request, while the card branch hands over only the id of an
        // operation the terminal flow returned.
        follow.refund = cash;
        showKassaOperationStatus(&receipts, std::move(follow));
    }
    // Reached only when no card refund ended the loop early.
    if (receipts.windowExists()) receipts.postStatus(refund.successText);
}

// Sets no limit on the amount here.
QCoro::Task<void> refundRentalThroughKassa(KassaSubjectRefundShell* shell, std::string rentalId,
                                           std::optional<RentalPoint> point, bool quiet) {
    KassaSubjectRefund refund;
    refund.quiet = quiet;
    refund.successText = "Оплата проката возвращена через кассу.";
    refund.nothingText = "Через кассу по этому прокату возвращать нечего.";
    refund.point = std::move(point);
    refund.subjectPhrase = "за прокат";
    refund.subjectId = std::move(rentalId);
    refund.subjectKind = "rental";
    co_await refundRepairThroughKassa(shell, std::move(refund));
}

}  // namespace nurv
