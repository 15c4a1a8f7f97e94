#include "core/errors/rejection_payload.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/plain_error_text.h"

#include <array>
#include <deque>
#include <string_view>

namespace nurv {

namespace {

constexpr int kMaxDepth = 7;
constexpr std::array<std::string_view, 5> kNestedKeys = {"result", "error", "detail", "conflict", "operation_result"};

}  // namespace

std::optional<Json> decodeErrorDetailJson(const Json& value) {
    if (value.is_object() || value.is_array()) return value;
    const std::string text = trimText(plainErrorText(jsonTextForm(value)));
    if (text.empty() || (text.front() != '{' && text.front() != '[')) return std::nullopt;
    return tryParseJson(text);
}

std::optional<Json> findServerPayload(const Json& value, int depth) {
    RejectionPayloadSearch search(RejectionPayloadSearch::Kind::server);
    const Json* found = search.find(value, depth);
    return found ? std::optional<Json>(*found) : std::nullopt;
}

std::optional<Json> findBikePayload(const Json& value, int depth) {
    RejectionPayloadSearch search(RejectionPayloadSearch::Kind::bike);
    const Json* found = search.find(value, depth);
    return found ? std::optional<Json>(*found) : std::nullopt;
}

const Json* RejectionPayloadSearch::find(const Json& value, int depth) {
    if (depth >= kMaxDepth) return nullptr;
    const Json* map = decode(value);
    if (!map) return nullptr;
    if (map->is_array()) {
        for (const Json& element : *map) {
            if (const Json* found = find(element, depth + 1)) return found;
        }
        return nullptr;
    }
    if (!map->is_object()) return nullptr;
    if (const Json* serverPayload = findMember(*map, "server_payload")) {
        const Json* payload = decode(*serverPayload);
        if (payload && payload->is_object()) {
            if (const Json* found = payloadOf(*payload)) return found;
        }
    }
    for (const std::string_view key : kNestedKeys) {
        if (const Json* nested = findMember(*map, key)) {
            if (const Json* found = find(*nested, depth + 1)) return found;
        }
    }
    return nullptr;
}

const Json* RejectionPayloadSearch::findInDetailThenError(const Json& error, const std::optional<std::string>& detail) {
    if (detail) {
        // The detail is text: what it holds is decoded into this search.
        if (const Json* found = find(Json(*detail), 0)) return found;
    }
    return find(error, 0);
}

// The value itself when it is a list or an object, else its decoding.
const Json* RejectionPayloadSearch::decode(const Json& value) {
    if (value.is_object() || value.is_array()) return &value;
    std::optional<Json> decoded = decodeErrorDetailJson(value);
    if (!decoded) return nullptr;
    decoded_.push_back(std::move(*decoded));
    return &decoded_.back();
}

// What a "server_payload" object gives for the kind, or nullptr to go on
// with the walk.
const Json* RejectionPayloadSearch::payloadOf(const Json& serverPayload) {
    if (kind_ == Kind::server) return &serverPayload;
    if (const Json* bike = findMember(serverPayload, "bike")) {
        const Json* decoded = decode(*bike);
        if (decoded && decoded->is_object()) return decoded;
    }
    if (serverPayload.contains("name") || serverPayload.contains("inventory_number")) return &serverPayload;
    return nullptr;
}

}  // namespace nurv
