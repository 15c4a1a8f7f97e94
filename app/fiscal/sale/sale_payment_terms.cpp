/*
 * Converts a sale's parts and its free-text payment method into the values used by register
 * requests.
 */
#include "fiscal/sale/sale_payment_terms.h"

#include "core/base/text.h"

namespace nurv {

std::vector<KassaPaymentLine> paymentLinesInKopecks(const std::vector<std::pair<std::string, Money>>& parts) {
    std::vector<KassaPaymentLine> lines;
    for (const auto& [purpose, amount] : parts) {
        if (amount.isPositive()) lines.push_back({purpose, amount.kopecks()});
    }
    return lines;
}

std::optional<std::string> classifyPaymentWord(const std::string& method) {
    const std::string word = toLowerText(trimText(method));
    // Card is tested first, so a text with both "карт" and "налич" gives "card". "безналичный"
    // contains "налич" but also "безнал", and gives none.
    if (word == "card" || word.find("карт") != std::string::npos) return "card";
    if (word == "cash" || (word.find("налич") != std::string::npos && word.find("безнал") == std::string::npos)) {
        return "cash";
    }
    return std::nullopt;
}

}  // namespace nurv
