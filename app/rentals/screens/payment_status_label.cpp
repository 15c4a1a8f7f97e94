/*
 * Turns a payment status into a default Russian word and hands it to the "payment" domain of the
 * status table as the fallback.
 */
#include "rentals/screens/payment_status_label.h"

#include "rentals/operations/rules/rule_words.h"
#include "ui/status_labels.h"

namespace nurv {

std::string paymentStatusLabel(const std::string& status) {
    const std::string s = lowerTrim(status);
    std::string fallback = s;
    if (s == "paid") {
        fallback = "оплачен";
    } else if (s == "unpaid") {
        fallback = "не оплачен";
    } else if (s == "partial" || s == "partially_paid") {
        fallback = "частично";
    } else if (s.empty()) {
        fallback = "оплата";
    }
    // The table gets the status as it came in; only the fallback is built from the normalised
    // form.
    return statusLabelInDomain("payment", status, fallback);
}

}  // namespace nurv
