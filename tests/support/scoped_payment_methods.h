#pragma once
// The organisation's payment method catalogue with one method renamed, for
// one scope of a test; the default catalogue comes back at its end.

#include "core/words/payment_method_catalog.h"

#include <string>
#include <utility>

namespace nurv::testing {

class ScopedPaymentMethodNames {
public:
    ScopedPaymentMethodNames(const std::string& code, const std::string& name) {
        PaymentMethodCatalog catalog = defaultPaymentMethodCatalog();
        catalog.labels[code] = name;
        for (const auto& [code, name] : catalog.labels) catalog.methodCodes.push_back(code);
        catalog.active = true;
        setCurrentPaymentMethodCatalog(std::move(catalog));
    }
    ~ScopedPaymentMethodNames() { setCurrentPaymentMethodCatalog(defaultPaymentMethodCatalog()); }
    ScopedPaymentMethodNames(const ScopedPaymentMethodNames&) = delete;
    ScopedPaymentMethodNames& operator=(const ScopedPaymentMethodNames&) = delete;
};

}  // namespace nurv::testing
