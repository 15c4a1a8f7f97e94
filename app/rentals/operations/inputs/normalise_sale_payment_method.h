#pragma once
// Payment method words as operations store them.

#include <string>

namespace nurv {

// "bonus", "cash", "transfer", "balance" or "card" (anything else, the empty
// word included) for a word, trimmed and lower-cased first.
std::string normaliseSalePaymentMethod(const std::string& word);
// "cash", "card" or "transfer"; other words go through
// normaliseSalePaymentMethod, and bonus or balance raise the StateError
// "Выберите способ оплаты: наличные, карта или перевод.".
std::string requireRentalPaymentMethodCode(const std::string& word);

}  // namespace nurv
