/*
 * Reads a stored payment split and compares two splits. parsePaymentComposition is all or nothing:
 * one bad element or a wrong sum rejects the whole value, so callers never get a partial split.
 * dominantTopUpMethod takes such lists from before and after a change and finds the method that
 * grew most. Both lower-case and trim the codes before using them.
 */
#include "rentals/operations/rules/payment_composition.h"

#include "core/base/value_text_form.h"
#include "core/json/lenient_double.h"
#include "core/text/money.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rule_words.h"

#include <algorithm>
#include <map>
#include <set>

namespace nurv {

namespace {

// The element's amount to the kopeck: a number, or a text with a point or a
// comma; 0 when absent or not a number, none when not finite or past the
// bound of money.
std::optional<Money> amountOf(const Json& element) {
    const auto it = element.find("amount");
    if (it == element.end()) return Money();
    // None and zero differ here, but the parser rejects both, since a part must be positive.
    if (it->is_number()) return exactMoneyOf(it->get<double>());
    if (!it->is_string()) return Money();
    std::string text = it->get<std::string>();
    // Lets "12,5" be read as 12.5.
    std::replace(text.begin(), text.end(), ',', '.');
    const std::optional<double> number = parseDecimalReal(text);
    return number ? exactMoneyOf(*number) : Money();
}

}  // namespace

bool isPaymentCompositionMethod(const std::string& code) {
    return isWordOf(code, {"cash", "card", "transfer", "client_balance"});
}

std::optional<std::vector<PaymentMethodAmount>> parsePaymentComposition(const Json& value, Money expectedTotal) {
    if (!value.is_array()) return std::nullopt;
    std::vector<PaymentMethodAmount> parts;
    std::set<std::string> seen;
    Money sum;
    for (const Json& element : value) {
        if (!element.is_object()) return std::nullopt;
        const auto method = element.find("payment_method");
        const std::string code = method == element.end() ? std::string() : lowerTrim(valueTextForm(*method));
        // A missing method gives an empty code and fails the first test. Codes are already
        // normalised, so "Cash" and "cash" count as a duplicate and reject the list.
        if (!isPaymentCompositionMethod(code) || !seen.insert(code).second) return std::nullopt;
        const std::optional<Money> amount = amountOf(element);
        if (!amount || !amount->isPositive()) return std::nullopt;
        sum += *amount;
        parts.push_back({code, *amount});
    }
    // Compared as exact money with no tolerance: 1000.50 and 499.50 fit 1500.00, and one kopeck
    // more does not. An empty list passes only for a zero total.
    if (sum != expectedTotal) return std::nullopt;
    // The codes are distinct, so the order is fully determined and does not depend on how the
    // value was stored.
    std::sort(parts.begin(), parts.end(), [](const PaymentMethodAmount& a, const PaymentMethodAmount& b) {
        return a.payment_method < b.payment_method;
    });
    return parts;
}

std::optional<std::string> dominantTopUpMethod(const std::vector<PaymentMethodAmount>& before,
                                               const std::vector<PaymentMethodAmount>& after) {
    std::map<std::string, Money> previous;
    for (const PaymentMethodAmount& entry : before) previous[lowerTrim(entry.payment_method)] = entry.amount;
    std::optional<std::string> best;
    Money bestGrowth;
    for (const PaymentMethodAmount& entry : after) {
        const std::string code = lowerTrim(entry.payment_method);
        const auto it = previous.find(code);
        // A method absent before counts from zero. Cash going from 500 to 700 grows by 200 and a
        // new card part of 300 by 300, so the card is the result.
        const Money growth = entry.amount - (it == previous.end() ? Money() : it->second);
        // Growth starts at zero and must be strictly greater, which leaves out unchanged or
        // reduced methods and keeps the earlier one on a tie.
        if (growth > bestGrowth) {
            best = code;
            bestGrowth = growth;
        }
    }
    // Checked after the search: if an unknown code grew most, the result is absent, not the next
    // best method.
    if (best && isPaymentCompositionMethod(*best)) return best;
    return std::nullopt;
}

}  // namespace nurv
