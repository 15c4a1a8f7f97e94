#pragma once
// The payment method of a settlement between the rental and the client:
// the client's balance, or one of the real payment methods.

#include <string>

namespace nurv {

// "client_balance" for balance words; otherwise requireRentalPaymentMethodCode.
std::string normalizeSettlementPaymentMethod(const std::string& word);

}  // namespace nurv
