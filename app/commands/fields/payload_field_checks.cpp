/*
 * Reads and checks single payload fields by key, and the payload's key set as a whole, throwing a
 * contract format error at the first breach. Field lookups go through one helper that yields null
 * for an absent key, so each check decides for itself whether null is acceptable: the bounded
 * optional string takes it, the string and UUID readers refuse it. The checks share no mutable
 * state and can run in any order.
 */
#include "commands/fields/payload_field_checks.h"

#include "commands/fields/command_syntax.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"

namespace nurv {

namespace {

const Json kPayloadFieldChecksNull;

const Json& payloadFieldMember(const Json& payload, std::string_view key) {
    const Json* member = findMember(payload, key);
    return member ? *member : kPayloadFieldChecksNull;
}

[[noreturn]] void payloadFieldRefuse(std::string_view key, std::string_view suffix) {
    std::string message(key);
    message += suffix;
    throwContractFormatError(message);
}

}  // namespace

std::string readPayloadString(const Json& payload, std::string_view key) {
    const Json& value = payloadFieldMember(payload, key);
    if (!value.is_string()) payloadFieldRefuse(key, " must be a string");
    return value.get<std::string>();
}

std::string readPayloadUuid(const Json& payload, std::string_view key) {
    const Json& value = payloadFieldMember(payload, key);
    // The type test must come first, since get_ref throws the JSON library's own error on a value
    // that is not a string.
    if (!value.is_string() || !isLowercaseUuidText(value.get_ref<const std::string&>()))
        payloadFieldRefuse(key, " must be a lowercase UUID");
    return value.get<std::string>();
}

Instant readPayloadTimestamp(const Json& payload, std::string_view key) {
    return readIsoUtcTimestampField(payloadFieldMember(payload, key), key);
}

void requireFrozenValue(const Json& payload, std::string_view key, const Json& frozen) {
    // An absent key reads as null and therefore satisfies a frozen value of null.
    if (payloadFieldMember(payload, key) != frozen) payloadFieldRefuse(key, " is not the frozen value");
}

void requireBoundedOptionalString(const Json& payload, std::string_view key, std::size_t maxCodePoints) {
    const Json& value = payloadFieldMember(payload, key);
    if (value.is_null()) return;
    if (!value.is_string() || codePointCount(value.get_ref<const std::string&>()) > maxCodePoints)
        payloadFieldRefuse(key, " must be null or a bounded string");
}

void requireCanonicalPayloadString(const Json& payload, std::string_view key, std::size_t minCodePoints,
                                   std::size_t maxCodePoints) {
    const std::string text = readPayloadString(payload, key);
    const std::size_t length = codePointCount(text);
    // Outer white space is refused, not removed: " ab" differs from its trimmed form "ab". Both
    // length bounds are inclusive.
    if (trimText(text) != text || length < minCodePoints || length > maxCodePoints)
        payloadFieldRefuse(key, " is not canonical or has invalid length");
}

void requireFrozenPayloadKeys(const Json& payload, const std::set<std::string>& required,
                              const std::set<std::string>& optional) {
    // A payload that is not an object fails here, and the short-circuit below then skips every key
    // lookup on it.
    bool matches = payload.is_object();
    for (const std::string& key : required) matches = matches && findMember(payload, key) != nullptr;
    if (matches) {
        for (auto it = payload.begin(); it != payload.end(); ++it) {
            if (required.count(it.key()) == 0 && optional.count(it.key()) == 0) matches = false;
        }
    }
    if (!matches) throwContractFormatError("payload keys do not match the frozen contract");
}

}  // namespace nurv
