/*
 * Reads status, direction, payment label and repair origin from a cash operation's payload. Each
 * question exists for a plain Json and for PayloadMembers; the Json form wraps its argument in
 * DecodedPayloadMembers and passes it on, so the rules stand only in the PayloadMembers form. The
 * wrapper is a temporary, which is enough because the results are returned by value.
 */
#include "core/words/cash_payload_words.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/words/status_word_sets.h"

namespace nurv {

namespace {

// The member's trimmed text form, read in place when it is a string (every
// season row's case).
std::string payloadFieldText(const PayloadMembers& payload, std::string_view key) {
    // A string is trimmed through a view, so only the trimmed part is copied; other kinds of value
    // are turned into text first.
    const Json& found = payload.member(key);
    if (found.is_string()) return std::string(trimmedView(found.get_ref<const std::string&>()));
    return trimText(valueTextForm(found));
}

}  // namespace

bool isCancelledCashPayload(const Json& payload) { return isCancelledCashPayload(DecodedPayloadMembers(payload)); }

bool isCancelledCashPayload(const PayloadMembers& payload) {
    return isStatusWordIn(voidedRowStatuses, normalizedKey(payloadFieldText(payload, "status")));
}

std::optional<std::string> cashDirectionOfPayload(const Json& payload) {
    return cashDirectionOfPayload(DecodedPayloadMembers(payload));
}

std::optional<std::string> cashDirectionOfPayload(const PayloadMembers& payload) {
    // The status outranks the type: a void row of type "income" has no direction.
    if (isCancelledCashPayload(payload)) return std::nullopt;
    const std::string type = toLowerText(payloadFieldText(payload, "type"));
    if (type == "income" || type == "in" || type == "rental_deposit_receive") return "income";
    if (type == "expense" || type == "out" || type == "rental_deposit_return") return "expense";
    return std::nullopt;
}

std::string paymentLabelOfPayload(const Json& payload) { return paymentLabelOfPayload(DecodedPayloadMembers(payload)); }

std::string paymentLabelOfPayload(const PayloadMembers& payload) {
    std::string display = payloadFieldText(payload, "payment_type_display");
    if (!display.empty()) return display;
    return payloadFieldText(payload, "payment_method");
}

bool isRepairCashPayload(const Json& payload) { return isRepairCashPayload(DecodedPayloadMembers(payload)); }

bool isRepairCashPayload(const PayloadMembers& payload) {
    // The underscore is part of the prefix, so "repair_refund" counts and a bare "repair" does
    // not.
    return normalizedKey(payloadFieldText(payload, "entity_type")).starts_with("repair_");
}

}  // namespace nurv
