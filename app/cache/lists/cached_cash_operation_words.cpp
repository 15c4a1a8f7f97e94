#include "cache/lists/cached_cash_operation_words.h"

#include "cache/records/values/payload_values.h"
#include "core/base/text.h"
#include "core/words/cash_payload_words.h"

#include <array>
#include <string_view>
#include <utility>

namespace nurv {

std::optional<std::string> cashOperationDirection(const CachedEntityRecord& operation) {
    return cashDirectionOfPayload(operation.payload);
}

std::string cashOperationPaymentText(const CachedEntityRecord& operation) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kMethods = {{
        {"cash", "Наличные"},
        {"card", "Карта"},
        {"transfer", "Перевод"},
        {"online", "Онлайн"},
        {"bonus", "Бонусы"},
    }};
    // The rental's own income and deposit rows carry the method's code as
    // their display text: a code is shown by its word.
    const auto word = [](const std::string& text) {
        for (const auto& [key, name] : kMethods) {
            if (text == key) return std::string(name);
        }
        return text;
    };
    const std::string display = payloadText(operation, "payment_type_display");
    if (!isBlank(display)) return word(display);
    return word(payloadText(operation, "payment_method"));
}

}  // namespace nurv
