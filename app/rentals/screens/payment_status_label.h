#pragma once
// The payment state of a rental, booking or repair as a short Russian word,
// renamed by the organisation's status catalogue when it says so.

#include <string>

namespace nurv {

// "оплачен", "не оплачен", "частично", "оплата" for an empty status, else
// the status trimmed and lower-cased; the "payment" domain of the status
// label table may rename each.
std::string paymentStatusLabel(const std::string& status);

}  // namespace nurv
