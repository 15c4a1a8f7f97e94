#include "commands/envelope/command_payload.h"

#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"

#include <cmath>

namespace nurv {

namespace {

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

}  // namespace nurv
