/*
 * Checks a whole JSON tree for values that canonical JSON cannot hold, then sorts its keys or
 * encodes it as text. Both entry points run the check first, so a refusal anywhere in the tree
 * comes before any output is built.
 */
#include "commands/fields/pilot_canonical_json.h"

#include "core/base/errors.h"
#include "core/json/canonical_json.h"

#include <cmath>

namespace nurv {

namespace {

void pilotCanonicalCheck(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            if (!std::isfinite(value.get<double>())) throw FormatError("Non-finite JSON number is forbidden.");
            return;
        case Json::value_t::binary:
            throw FormatError("Unsupported canonical JSON value binary.");
        case Json::value_t::discarded:
            throw FormatError("Unsupported canonical JSON value discarded.");
        case Json::value_t::array:
        case Json::value_t::object:
            // Iterating an object visits its values, so nested members are checked at every depth;
            // empty containers pass.
            for (const Json& item : value) pilotCanonicalCheck(item);
            return;
        default:
            return;
    }
}

}  // namespace

Json canonicalizePilotJsonValue(const Json& value) {
    pilotCanonicalCheck(value);
    return sortJsonKeysDeep(value);
}

std::string encodePilotCanonicalJson(const Json& value) {
    pilotCanonicalCheck(value);
    return canonicalJsonText(value, CanonicalJsonRules::sortedKeys);
}

}  // namespace nurv
