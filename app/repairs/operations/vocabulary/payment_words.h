#pragma once
// Payment method and status words of repairs: codes, Russian words, labels
// and words whose UTF-8 bytes were once read as cp1251 all name the same
// method or status.

#include "core/base/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// "Наличные" (also for the empty text), "Карта", "Перевод", "Баланс" by the
// words and misread fragments they contain, else the text trimmed (so
// "client_balance" comes back unchanged). Card words are tested before
// transfer words.
std::string paymentMethodLabelFromText(std::string_view text);
// One of the four labels; any other label reads as "Наличные".
// "client_balance" is "Баланс".
std::string normalizePaymentMethodLabel(std::string_view text);
// Trimmed, lower-cased, "ё" as "е", every run of "-", "_" and white space
// as one "_". A non-text value is read by its text form.
std::string normalizeCodeText(std::string_view text);
std::string normalizeCodeTextOf(const Json& value);
// "unpaid", "partial" or "paid" by their code words; absent otherwise.
std::optional<std::string> normalizePaymentStatus(std::string_view status);

}  // namespace nurv
