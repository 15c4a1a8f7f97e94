#pragma once
// The payment type of a payment label as cash rows and reports count it.

#include <string>
#include <string_view>

namespace nurv {

// "cash" for an empty label and the cash words (their damaged forms of older
// rows included), "card", "transfer", "online" or "bonus" for their words,
// else the label's word key itself.
std::string classifyPaymentType(std::string_view label);

// True when the label is a cash payment (an empty label included).
bool isCashPaymentMethod(std::string_view label);

}  // namespace nurv
