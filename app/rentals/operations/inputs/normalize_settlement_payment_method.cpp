/*
 * Catches balance words first, because requireRentalPaymentMethodCode would throw on them.
 * Everything else goes there, so an empty word gives "card".
 */
#include "rentals/operations/inputs/normalize_settlement_payment_method.h"

#include "core/base/text.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"

namespace nurv {

std::string normalizeSettlementPaymentMethod(const std::string& word) {
    const std::string text = toLowerText(trimText(word));
    if (text == "client_balance" || text == "balance" || text.find("баланс") != std::string::npos) {
        return "client_balance";
    }
    return requireRentalPaymentMethodCode(text);
}

}  // namespace nurv
