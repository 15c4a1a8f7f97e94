#include "cache/lists/cached_cash_operation_words.h"

#include "cache/records/values/payload_values.h"
#include "core/base/text.h"
#include "core/words/cash_payload_words.h"
#include "core/words/payment_method_catalog.h"

namespace nurv {

std::optional<std::string> cashOperationDirection(const CachedEntityRecord& operation) {
    return cashDirectionOfPayload(operation.payload);
}

std::string cashOperationPaymentText(const CachedEntityRecord& operation) {
    // The rental's own income and deposit rows carry the method's code as
    // their display text: a code is shown by its word.
    const auto word = [](const std::string& text) { return text.empty() ? text : paymentMethodWord(text); };
    const std::string display = payloadText(operation, "payment_type_display");
    if (!isBlank(display)) return word(display);
    return word(payloadText(operation, "payment_method"));
}

}  // namespace nurv
