#pragma once
// How a cached cash operation moves money: its direction and the payment
// text its kind of payment is read from.

#include "cache/store/cached_entity_record.h"

#include <optional>
#include <string>

namespace nurv {

// "income" for the type income, in or rental_deposit_receive; "expense" for
// expense, out or rental_deposit_return; none otherwise.
std::optional<std::string> cashOperationDirection(const CachedEntityRecord& operation);

// payment_type_display when not blank, else payment_method named in Russian
// (cash, card, transfer, online, bonus), else the method's raw text.
std::string cashOperationPaymentText(const CachedEntityRecord& operation);

}  // namespace nurv
