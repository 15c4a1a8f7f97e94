#include "rentals/changes/screens/flows/cash_refund_receipt.h"

#include "core/async/async_time.h"
#include "core/crypto/identifiers.h"
#include "rentals/changes/screens/refund_receipt_step.h"
#include "rentals/operations/rules/rental_money.h"

#include <chrono>

namespace nurv {

namespace {

QCoro::Task<void> printCashRefundReceipt(RentalChangeShell* shell, KassaBinding binding, std::string rentalId,
                                         double amount) {
    const std::optional<RentalKassaCashRefundRequest> request =
        co_await prepareCashRefundReceipt(shell, binding, std::move(rentalId), amount);
    if (request) shell->registerPort().showKassaRefundStatus(std::move(binding), *request);
}

}  // namespace

QCoro::Task<std::optional<RentalKassaCashRefundRequest>> prepareCashRefundReceipt(RentalChangeShell* shell,
                                                                                  KassaBinding binding,
                                                                                  std::string rentalId, double amount) {
    static_cast<void>(binding);
    const std::int64_t kopecks = moneyKopecks(amount);
    if (kopecks < 1 || !shell->viewShown()) co_return std::nullopt;
    RentalKassaCashRefundRequest request;
    request.operationId = generateUuidV4();
    request.amountKopecks = kopecks;
    request.subjectId = rentalId;
    bool failed = false;
    bool covered = false;
    try {
        const std::vector<RentalKassaSubjectPayment> payments = co_await withDeadline(
            &shell->clock(), kRefundReceiptPaymentsTimeout,
            shell->registerPort().queryCardTerminalOperations("rental", rentalId), "kassa payments");
        covered = registerHasRentalPaymentCovering(payments, amount);
    } catch (const std::exception& error) {
        shell->appendDebugLog(std::string("kassa payments unavailable: ") + error.what());
        failed = true;
    }
    if (covered) co_return request;
    if (!shell->viewShown()) co_return std::nullopt;
    if (!co_await shell->askRefundReceipt(amount, failed)) co_return std::nullopt;
    co_return request;
}

void issueCashRefundReceipt(RentalChangeShell* shell, KassaBinding binding, std::string rentalId, double amount) {
    static_cast<void>(printCashRefundReceipt(shell, std::move(binding), std::move(rentalId), amount));
}

}  // namespace nurv
