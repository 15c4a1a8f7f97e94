#pragma once
// The refund receipt step after a cash refund: the register's payments of
// the rental are asked for (8 s); a payment that covers the refund has its
// refund receipt printed without a question, otherwise "Чек возврата" asks.

#include "core/base/clock.h"
#include "core/text/money.h"
#include "rentals/screens/signing/rental_register_port.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

inline constexpr std::chrono::seconds kRefundReceiptPaymentsTimeout{8};

// A payment of kind "rental" whose kopecks are at least the refund's.
bool registerHasRentalPaymentCovering(const std::vector<RentalKassaSubjectPayment>& payments, Money refund);

// "Чек возврата": true for "Пробить чек возврата".
using RefundReceiptQuestion = std::function<QCoro::Task<bool>(Money refund, bool paymentsUnknown)>;
// Takes the reason the payments could not be read.
using RefundReceiptLog = std::function<void(const std::string& failure)>;

// True when the refund receipt is to be printed: at once for a covering
// payment, else the answer of the question (which says the payments could
// not be read when the list failed or took longer than 8 s).
QCoro::Task<bool> decideRefundReceipt(RefundReceiptQuestion ask, RentalRegisterPort* port, std::string rentalId,
                                      Money refund, Clock* clock, RefundReceiptLog log = {});
// The same with the question shown over `context`.
QCoro::Task<bool> decideRefundReceipt(QPointer<QWidget> context, RentalRegisterPort* port, std::string rentalId,
                                      Money refund, Clock* clock);

}  // namespace nurv
