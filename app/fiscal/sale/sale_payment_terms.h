#pragma once
// A sale's payment in register terms: its lines in kopecks and the kind of
// its payment method text.

#include "core/text/money.h"
#include "fiscal/api/kassa_requests.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// (purpose, amount) parts to register lines; parts of 0 kopecks or less
// are dropped, the order is kept.
std::vector<KassaPaymentLine> paymentLinesInKopecks(const std::vector<std::pair<std::string, Money>>& parts);

// "card" for "card" or any text with "карт"; "cash" for "cash" or a text
// with "налич" but not "безнал"; none for anything else.
std::optional<std::string> classifyPaymentWord(const std::string& method);

}  // namespace nurv
