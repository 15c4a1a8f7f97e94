#include "commands/envelope/command_payload.h"

#include "commands/envelope/command_syntax.h"
#include "core/base/text.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"

#include <cmath>

namespace nurv {

namespace {

const Json kCommandPayloadNull;

const Json& commandPayloadMember(const Json& payload, std::string_view key) {
    const Json* member = findMember(payload, key);
    return member ? *member : kCommandPayloadNull;
}

[[noreturn]] void commandPayloadRefuse(std::string_view key, std::string_view suffix) {
    std::string message(key);
    message += suffix;
    throwContractFormatError(message);
}

Json commandPayloadVisit(const Json& value, int depth, int& nodes) {
    if (depth > kCommandPayloadMaxDepth) throwContractFormatError("payload exceeds maximum depth");
    if (++nodes > kCommandPayloadMaxNodes) throwContractFormatError("payload exceeds maximum node count");
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::boolean:
        case Json::value_t::string:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return value;
        case Json::value_t::number_float:
            if (!std::isfinite(value.get<double>()))
                throwContractFormatError("payload cannot contain non-finite numbers");
            return value;
        case Json::value_t::array: {
            Json list = Json::array();
            for (const Json& element : value) list.push_back(commandPayloadVisit(element, depth + 1, nodes));
            return list;
        }
        case Json::value_t::object: {
            Json object = Json::object();
            for (auto it = value.begin(); it != value.end(); ++it) {
                object[it.key()] = commandPayloadVisit(it.value(), depth + 1, nodes);
            }
            return object;
        }
        default:
            throwContractFormatError("payload contains an unsupported JSON value");
    }
}

}  // namespace

Json normalizeCommandPayload(const Json& value) {
    if (!value.is_object()) throwContractFormatError("payload must be an object");
    int nodes = 0;
    Json normalized = commandPayloadVisit(value, 0, nodes);
    if (encodeCanonicalJson(normalized).size() > kCommandPayloadMaxBytes)
        throwContractFormatError("payload exceeds 64 KiB");
    return normalized;
}

std::string readPayloadString(const Json& payload, std::string_view key) {
    const Json& value = commandPayloadMember(payload, key);
    if (!value.is_string()) commandPayloadRefuse(key, " must be a string");
    return value.get<std::string>();
}

std::string readPayloadUuid(const Json& payload, std::string_view key) {
    const Json& value = commandPayloadMember(payload, key);
    if (!value.is_string() || !isLowercaseUuidText(value.get_ref<const std::string&>()))
        commandPayloadRefuse(key, " must be a lowercase UUID");
    return value.get<std::string>();
}

Instant readPayloadTimestamp(const Json& payload, std::string_view key) {
    return readIsoUtcTimestampField(commandPayloadMember(payload, key), key);
}

void requireFrozenValue(const Json& payload, std::string_view key, const Json& frozen) {
    if (commandPayloadMember(payload, key) != frozen) commandPayloadRefuse(key, " is not the frozen value");
}

void requireBoundedOptionalString(const Json& payload, std::string_view key, std::size_t maxCodePoints) {
    const Json& value = commandPayloadMember(payload, key);
    if (value.is_null()) return;
    if (!value.is_string() || codePointCount(value.get_ref<const std::string&>()) > maxCodePoints)
        commandPayloadRefuse(key, " must be null or a bounded string");
}

void requireCanonicalPayloadString(const Json& payload, std::string_view key, std::size_t minCodePoints,
                                   std::size_t maxCodePoints) {
    const std::string text = readPayloadString(payload, key);
    const std::size_t length = codePointCount(text);
    if (trimText(text) != text || length < minCodePoints || length > maxCodePoints)
        commandPayloadRefuse(key, " is not canonical or has invalid length");
}

void requireFrozenPayloadKeys(const Json& payload, const std::set<std::string>& required,
                              const std::set<std::string>& optional) {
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
