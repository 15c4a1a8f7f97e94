#pragma once
// The fiscal refund receipt after a cash refund: printed at once when the
// register shows a rental payment that covers the refund, otherwise only
// when the cashier asks for it in "Чек возврата". It never fails the refund.

#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rentals/screens/signing/rental_register_port.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// None under one kopeck, without a view, or when "Без чека" is chosen.
QCoro::Task<std::optional<RentalKassaCashRefundRequest>> prepareCashRefundReceipt(RentalChangeShell* shell,
                                                                                  std::string rentalId, Money amount);

// After a cash refund: with the point's register binding known and a refund
// of at least one kopeck, starts the refund receipt step and returns at once;
// otherwise does nothing. True when the step was started.
bool startRefundReceiptStep(RentalChangeShell* shell, std::optional<KassaBinding> binding, std::string rentalId,
                            Money amount);

}  // namespace nurv
