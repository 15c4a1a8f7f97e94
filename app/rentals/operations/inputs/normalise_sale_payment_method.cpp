/*
 * Maps free payment words, Russian or English, to fixed codes by testing word parts in order, so a
 * more specific part must come before one that it contains.
 */
#include "rentals/operations/inputs/normalise_sale_payment_method.h"

#include "core/base/errors.h"
#include "core/base/text.h"

namespace nurv {

std::string normaliseSalePaymentMethod(const std::string& word) {
    const std::string w = toLowerText(trimText(word));
    const auto has = [&](const char* part) { return w.find(part) != std::string::npos; };
    if (w == "bonus" || has("бонус")) return "bonus";
    // "безнал" holds "нал" but is the opposite of cash: a transfer.
    if (has("безнал")) return "transfer";
    if (has("нал")) return "cash";
    if (w == "cash") return "cash";
    if (has("перев") || w == "transfer") return "transfer";
    if (has("баланс")) return "balance";
    if (w == "balance" || w == "client_balance") return "balance";
    return "card";
}

// Unknown words do not throw: they become "card" through the fallback above, as an empty word
// does. Codes that are already valid skip the mapping.
std::string requireRentalPaymentMethodCode(const std::string& word) {
    std::string method = toLowerText(trimText(word));
    if (method != "cash" && method != "card" && method != "transfer") method = normaliseSalePaymentMethod(method);
    if (method != "cash" && method != "card" && method != "transfer") {
        throw StateError("Выберите способ оплаты: наличные, карта или перевод.");
    }
    return method;
}

}  // namespace nurv
