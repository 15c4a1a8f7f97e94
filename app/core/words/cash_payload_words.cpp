#include "core/words/cash_payload_words.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"

namespace nurv {

namespace {

std::string payloadFieldText(const Json& payload, const char* key) {
    if (!payload.is_object() || !payload.contains(key)) return std::string();
    return trimText(valueTextForm(payload.at(key)));
}

}  // namespace

std::optional<std::string> cashDirectionOfPayload(const Json& payload) {
    const std::string type = toLowerText(payloadFieldText(payload, "type"));
    if (type == "income" || type == "in" || type == "rental_deposit_receive") return "income";
    if (type == "expense" || type == "out" || type == "rental_deposit_return") return "expense";
    return std::nullopt;
}

std::string paymentLabelOfPayload(const Json& payload) {
    std::string display = payloadFieldText(payload, "payment_type_display");
    if (!display.empty()) return display;
    return payloadFieldText(payload, "payment_method");
}

}  // namespace nurv
