/*
 * Runs the receipt step that follows a cash refund without making the refund wait for it.
 * startRefundReceiptStep launches issueCashRefundReceipt and drops its task; that coroutine gets a
 * request from prepareCashRefundReceipt and hands it to the register port. The decision to print
 * is left to decideRefundReceipt, which reaches the shell through two callbacks, one for the
 * question and one for the debug log.
 */
#include "rentals/changes/screens/flows/cash_refund_receipt.h"

#include "core/crypto/identifiers.h"
#include "rentals/changes/screens/refund_receipt_step.h"
#include "rentals/operations/rules/rental_money.h"

namespace nurv {

namespace {

QCoro::Task<void> issueCashRefundReceipt(RentalChangeShell* shell, KassaBinding binding, std::string rentalId,
                                         Money amount) {
    const std::optional<RentalKassaCashRefundRequest> request =
        co_await prepareCashRefundReceipt(shell, std::move(rentalId), amount);
    if (request) shell->registerPort().showKassaRefundStatus(std::move(binding), *request);
}

// The question only while the shell's view is still shown.
QCoro::Task<bool> askWhileShown(RentalChangeShell* shell, Money amount, bool paymentsUnknown) {
    if (!shell->viewShown()) co_return false;
    co_return co_await shell->askRefundReceipt(amount, paymentsUnknown);
}

}  // namespace

QCoro::Task<std::optional<RentalKassaCashRefundRequest>> prepareCashRefundReceipt(RentalChangeShell* shell,
                                                                                  std::string rentalId, Money amount) {
    const std::int64_t kopecks = amount.kopecks();
    if (kopecks < 1 || !shell->viewShown()) co_return std::nullopt;
    RentalKassaCashRefundRequest request;
    request.operationId = generateUuidV4();
    request.amountKopecks = kopecks;
    // Copied here because the same string is moved into the decision below.
    request.subjectId = rentalId;
    // The callbacks hold the bare shell pointer, so the shell must outlive the decision. A view
    // closed in the meantime answers false without asking.
    RefundReceiptQuestion ask = [shell](Money refund, bool unknown) { return askWhileShown(shell, refund, unknown); };
    RefundReceiptLog log = [shell](const std::string& failure) {
        shell->appendDebugLog("kassa payments unavailable: " + failure);
    };
    const bool print = co_await decideRefundReceipt(std::move(ask), &shell->registerPort(), std::move(rentalId), amount,
                                                    &shell->clock(), std::move(log));
    if (!print) co_return std::nullopt;
    co_return request;
}

bool startRefundReceiptStep(RentalChangeShell* shell, std::optional<KassaBinding> binding, std::string rentalId,
                            Money amount) {
    if (!binding || amount.kopecks() < 1) return false;
    // The task is discarded, so the caller gets neither its end nor an exception from it, and the
    // shell must stay alive until it finishes.
    static_cast<void>(issueCashRefundReceipt(shell, std::move(*binding), std::move(rentalId), amount));
    return true;
}

}  // namespace nurv
