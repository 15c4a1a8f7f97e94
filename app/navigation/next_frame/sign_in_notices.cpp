/*
 * Decides from the price and the payment status whether a rental counts as unpaid.
 */
#include "navigation/next_frame/sign_in_notices.h"

#include "core/base/text.h"

#include <QString>

namespace nurv {

bool isUnpaidRental(const RentalRecord& rental) {
    if (!rental.price.isPositive()) return false;
    const QString status = toQString(trimText(rental.payment_status)).toLower();
    // " Paid " counts as paid; a blank status makes the result false.
    return !status.isEmpty() && status != QStringLiteral("paid") && status != QStringLiteral("оплачено") &&
           status != QStringLiteral("оплачен");
}

}  // namespace nurv
