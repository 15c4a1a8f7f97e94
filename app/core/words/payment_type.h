#pragma once
// The payment type of a payment label as cash rows and reports count it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace nurv {

// "cash" for an empty label and the cash words (their damaged forms of older
// rows included), "card", "transfer", "online" or "bonus" for their words,
// else the label's word key itself.
std::string classifyPaymentType(std::string_view label);

// True when the label is a cash payment (an empty label included).
bool isCashPaymentMethod(std::string_view label);

// The income fact of the label's payment type (as addPaymentTypeIncome
// books it); empty for online and unknown types.
std::string_view paymentTypeIncomeFact(std::string_view label, bool includeBonus = true);

// Adds an amount in kopecks to the income fact of the label's payment type:
// cash_income_minor, card_income_minor, transfer_income_minor, or
// bonus_income_minor when bonuses count; online and unknown types add
// nothing, and neither does an amount of 0. Refunds add as they are.
void addPaymentTypeIncome(std::map<std::string, std::int64_t>& facts, std::string_view label, std::int64_t amountMinor,
                          bool includeBonus = true);

}  // namespace nurv
