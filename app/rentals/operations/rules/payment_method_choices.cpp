/*
 * Filters and labels the asked payment methods in one pass that keeps their order. An active
 * catalogue takes over both the selection and the labels; an inactive one leaves the asked list
 * whole. The rental variant only supplies a fixed list to the general function.
 */
#include "rentals/operations/rules/payment_method_choices.h"

#include <algorithm>

namespace nurv {

std::vector<PaymentMethodChoice> paymentMethodChoices(const PaymentMethodCatalog& catalog,
                                                      const std::vector<PaymentMethodChoice>& asked) {
    const PaymentMethodCatalog defaults = defaultPaymentMethodCatalog();
    std::vector<PaymentMethodChoice> choices;
    for (const PaymentMethodChoice& choice : asked) {
        if (catalog.active) {
            // A code counts as known if it is listed or merely has a label; being disabled still
            // removes it in either case.
            const bool known = std::find(catalog.methodCodes.begin(), catalog.methodCodes.end(), choice.code) !=
                                   catalog.methodCodes.end() ||
                               catalog.labels.count(choice.code) > 0;
            if (!known || catalog.disabledCodes.count(choice.code) > 0) continue;
            // The label given by the caller is ignored here, so the organisation's wording wins.
            choices.push_back({choice.code, catalogLabelForCode(catalog, choice.code)});
            continue;
        }
        choices.push_back(
            {choice.code, choice.label.empty() ? catalogLabelForCode(defaults, choice.code) : choice.label});
    }
    return choices;
}

std::vector<PaymentMethodChoice> rentalPaymentMethodChoices(const PaymentMethodCatalog& catalog) {
    // These labels show only while the catalogue is inactive; an active one replaces them.
    return paymentMethodChoices(catalog, {{"cash", "Наличные"}, {"card", "Карта"}, {"transfer", "Перевод"}});
}

}  // namespace nurv
