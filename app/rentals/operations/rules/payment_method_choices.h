#pragma once
// The payment methods a dialog offers: the organisation's catalogue decides
// which of the asked codes are enabled and how they are labelled; without a
// catalogue every asked code is offered with its default label.

#include "core/words/payment_method_catalog.h"

#include <string>
#include <utility>
#include <vector>

namespace nurv {

struct PaymentMethodChoice {
    std::string code;
    std::string label;
};

// The asked codes in their order: with an active catalogue only its enabled
// ones with their configured labels (a code the catalogue does not know is
// left out); otherwise every asked code with the label given for it, else
// its default one.
std::vector<PaymentMethodChoice> paymentMethodChoices(const PaymentMethodCatalog& catalog,
                                                      const std::vector<PaymentMethodChoice>& asked);
// paymentMethodLabels of cash, card and transfer with their default labels,
// through the catalogue.
std::vector<PaymentMethodChoice> rentalPaymentMethodChoices(const PaymentMethodCatalog& catalog);

}  // namespace nurv
