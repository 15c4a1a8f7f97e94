/*
 * Runs a shop sale's payment around the saving of the sale. A card is charged before the save, and
 * a failed save starts the reversal; cash is sent to the register only after the save. The binding
 * is kept only with a known method, and the method is looked up only when payable lines exist, so
 * a present binding implies that lines.front() exists. Both shells are raw pointers and must
 * outlive the task.
 */
#include "fiscal/sale/shop_sale_payment.h"

#include "core/base/errors.h"
#include "fiscal/sale/kassa_cash_payment.h"
#include "fiscal/sale/sale_payment_terms.h"

#include <exception>

namespace nurv {

QCoro::Task<void> payShopSaleByCard(KassaCardShell* card, KassaReceiptShell* receipts, ShopSalePayment sale) {
    const std::vector<KassaPaymentLine> lines = paymentLinesInKopecks(sale.parts);
    const std::optional<std::string> method = lines.empty() ? std::nullopt : classifyPaymentWord(sale.methodText);
    std::int64_t total = 0;
    // Sums the kept lines, not the parts: parts of 15000, 0 and 4990 kopecks give two lines and a
    // total of 19990.
    for (const KassaPaymentLine& line : lines) total += line.amountKopecks;
    const std::optional<KassaRegisterBinding> binding = method ? sale.binding : std::nullopt;
    std::optional<std::string> paid;
    if (binding && *method == "card") {
        KassaCardPayment payment;
        payment.purpose = lines.front().purpose;
        payment.subjectId = sale.saleId;
        payment.subjectKind = "sale";
        payment.title = "Оплата покупки картой";
        payment.amount = Money::fromKopecks(total);
        payment.lines = lines;
        paid = co_await payByCardThroughKassa(card, *binding, payment);
        if (!paid) throw StateError("Оплата картой не прошла — продажа не оформлена.");
    }
    // The exception is carried out of the handler because co_await is not allowed inside a catch
    // block.
    std::exception_ptr failure;
    try {
        co_await sale.save();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await reverseCardPaymentAfterFailure(card, paid);
        std::rethrow_exception(failure);
    }
    if (paid) {
        // An empty id still counts as paid, but there is no operation to follow.
        if (!paid->empty()) {
            KassaReceiptFollow follow;
            follow.operationId = *paid;
            showKassaOperationStatus(receipts, follow);
        }
        co_return;
    }
    if (lines.empty() || !method) co_return;
    KassaCashPayment cash;
    cash.method = *method;
    cash.purpose = lines.front().purpose;
    cash.subjectId = sale.saleId;
    cash.subjectKind = "sale";
    cash.amount = Money::fromKopecks(total);
    cash.lines = lines;
    // A card method without a binding gets here too; the builder then returns none and nothing is
    // sent.
    const std::optional<KassaPaymentRequest> request =
        buildKassaCashPayment(binding, cash, card->newOperationId(), card->clock().now().toLocal());
    if (!request) co_return;
    KassaReceiptFollow follow;
    follow.payment = *request;
    showKassaOperationStatus(receipts, follow);
}

}  // namespace nurv
