#pragma once
// How a rental's payment is split over methods: read back from a stored
// value only when it adds up to the expected total, never repaired; and the
// method a top-up went to.

#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Exactly "cash", "card", "transfer" and "client_balance".
bool isPaymentCompositionMethod(const std::string& code);
// Absent unless a list of maps with distinct known methods and amounts of a
// kopeck or more whose kopeck-exact sum is the expected total's; sorted
// by method code.
std::optional<std::vector<PaymentMethodAmount>> parsePaymentComposition(const Json& value, Money expectedTotal);
// The method whose amount grew most (by a kopeck or more, the earlier on a
// tie); absent when none grew or the code is not a known method.
std::optional<std::string> dominantTopUpMethod(const std::vector<PaymentMethodAmount>& before,
                                               const std::vector<PaymentMethodAmount>& after);

}  // namespace nurv
