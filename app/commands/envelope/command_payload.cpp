/*
 * Checks a payload's structure and size and returns a copy together with its canonical text. A
 * recursive walk first limits depth, value count and number values; only then is the payload
 * encoded and its byte length measured.
 */
#include "commands/envelope/command_payload.h"

#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"

#include <cmath>
#include <utility>

namespace nurv {

namespace {

// The checks of every value in depth-first order; the checked value is then
// copied whole, as it stands.
void commandPayloadVisit(const Json& value, int depth, int& nodes) {
    if (depth > kCommandPayloadMaxDepth) throwContractFormatError("payload exceeds maximum depth");
    // Containers count as well as leaves, while object keys do not: {"a":[1]} uses three nodes and
    // reaches depth 2. The counter is shared by reference across the whole walk, so the limit
    // covers the entire payload.
    if (++nodes > kCommandPayloadMaxNodes) throwContractFormatError("payload exceeds maximum node count");
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::boolean:
        case Json::value_t::string:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return;
        case Json::value_t::number_float:
            if (!std::isfinite(value.get<double>()))
                throwContractFormatError("payload cannot contain non-finite numbers");
            return;
        case Json::value_t::array:
        case Json::value_t::object:
            for (const Json& element : value) commandPayloadVisit(element, depth + 1, nodes);
            return;
        default:
            throwContractFormatError("payload contains an unsupported JSON value");
    }
}

}  // namespace

Json normalizeCommandPayload(const Json& value) { return normalizeCommandPayloadWithText(value).payload; }

NormalizedCommandPayload normalizeCommandPayloadWithText(const Json& value) {
    if (!value.is_object()) throwContractFormatError("payload must be an object");
    int nodes = 0;
    commandPayloadVisit(value, 0, nodes);
    std::string text = encodeCanonicalJson(value);
    // Measures encoded bytes, not characters; exactly 65536 still passes.
    if (text.size() > kCommandPayloadMaxBytes) throwContractFormatError("payload exceeds 64 KiB");
    return {value, std::move(text)};
}

}  // namespace nurv
