/*
 * Decides whether a cash refund gets a refund receipt: the register's payments are read under a
 * deadline, a covering payment answers yes at once, and otherwise the passed question decides. The
 * overload that takes a widget builds that question and forwards to the other one.
 */
#include "rentals/changes/screens/refund_receipt_step.h"

#include "core/async/async_time.h"
#include "core/base/text.h"
#include "rentals/changes/screens/refund_receipt_prompt_dialog.h"

#include <cmath>
#include <exception>

namespace nurv {

bool registerHasRentalPaymentCovering(const std::vector<RentalKassaSubjectPayment>& payments, Money refund) {
    const std::int64_t needed = refund.kopecks();
    for (const RentalKassaSubjectPayment& payment : payments) {
        // Payments are compared one by one and never summed: for a refund of 150000 kopecks one
        // payment of 150000 covers it, while two of 100000 do not.
        if (toLowerText(trimText(payment.purpose)) == "rental" && payment.amountKopecks >= needed) return true;
    }
    return false;
}

QCoro::Task<bool> decideRefundReceipt(RefundReceiptQuestion ask, RentalRegisterPort* port, std::string rentalId,
                                      Money refund, Clock* clock, RefundReceiptLog log) {
    std::vector<RentalKassaSubjectPayment> payments;
    bool unknown = false;
    try {
        payments = co_await withDeadline(clock, kRefundReceiptPaymentsTimeout,
                                         port->queryCardTerminalOperations("rental", rentalId),
                                         "Касса не ответила за 8 секунд.");
    } catch (const std::exception& error) {
        // A failed read does not end the decision; the flag travels on to the question.
        unknown = true;
        if (log) log(error.what());
    }
    if (!unknown && registerHasRentalPaymentCovering(payments, refund)) co_return true;
    co_return co_await ask(refund, unknown);
}

QCoro::Task<bool> decideRefundReceipt(QPointer<QWidget> context, RentalRegisterPort* port, std::string rentalId,
                                      Money refund, Clock* clock) {
    // The captured QPointer turns null if the widget is destroyed while the payments are awaited.
    RefundReceiptQuestion ask = [context](Money amount, bool unknown) {
        return askRefundReceipt(context, amount, unknown);
    };
    co_return co_await decideRefundReceipt(std::move(ask), port, std::move(rentalId), refund, clock);
}

}  // namespace nurv
