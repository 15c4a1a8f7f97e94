#pragma once
// How the money already accepted for a rental was paid, confirmed from
// local records: the administrative correction of the edit refuses to guess
// when there is no such answer.

#include "rentals/changes/corrections/accepted_payment_splits.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "rentals/operations/store/business_operation_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The rental's sources: its administrative corrections, its payments and
// the replacement transactions of its corrections.
const AcceptedPaymentSources& rentalAcceptedPaymentSources();

// Empty when nothing is paid; none when the composition
// cannot be confirmed locally.
std::optional<std::vector<PaymentMethodAmount>> loadAcceptedPaymentComposition(BusinessOperationStore& store,
                                                                               std::int64_t revision,
                                                                               const std::string& paymentMethod,
                                                                               const std::string& rentalId,
                                                                               Money paidAmount);

}  // namespace nurv
