/*
 * Decodes the payloads of cached rows under two policies. The decodeEntityPayload functions throw
 * on text that does not hold an object, while the loose readers and the embedded payload lookup
 * fall back to an empty object or to the row's own fields. The move overload of
 * entityPayloadOrRowFields takes off what businessOperationRowPayload added.
 */
#include "rentals/operations/store/decode_entity_payload.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <optional>

namespace nurv {

Json decodeEntityPayloadText(std::string_view text) {
    Json decoded;
    try {
        decoded = Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw FormatError(error.what());
    }
    if (!decoded.is_object()) throw FormatError("Invalid entity payload");
    return decoded;
}

Json decodeEntityPayload(const Json& row) {
    const auto found = row.find("payload_json");
    if (found == row.end() || found->is_null()) return decodeEntityPayloadText("{}");
    // The value must be text here: get_ref raises the JSON library's type_error, not a
    // FormatError, for a number or an object.
    return decodeEntityPayloadText(found->get_ref<const std::string&>());
}

namespace {

// An embedded payload_json's object, when it holds one; none when the row's
// own fields are the payload.
std::optional<Json> embeddedPayloadOf(const Json& storedPayload) {
    const auto embedded = storedPayload.find("payload_json");
    if (embedded == storedPayload.end()) return std::nullopt;
    if (embedded->is_object()) return *embedded;
    if (embedded->is_string() && !isBlank(embedded->get_ref<const std::string&>())) {
        try {
            Json decoded = Json::parse(embedded->get_ref<const std::string&>());
            if (decoded.is_object()) return decoded;
        } catch (const Json::parse_error&) {
            return Json::object();
        }
    }
    // Reached for null, a number, blank text and text such as "[1]" that parses to something other
    // than an object; the row's fields are then the payload. Text that does not parse has already
    // returned {} above.
    return std::nullopt;
}

}  // namespace

Json entityPayloadOrRowFields(const Json& storedPayload) {
    if (std::optional<Json> embedded = embeddedPayloadOf(storedPayload)) return std::move(*embedded);
    // The explicit copy is an rvalue, so this calls the move overload and not itself.
    return entityPayloadOrRowFields(Json(storedPayload));
}

Json entityPayloadOrRowFields(Json&& storedPayload) {
    if (std::optional<Json> embedded = embeddedPayloadOf(storedPayload)) return std::move(*embedded);
    Json copy = std::move(storedPayload);
    Json commandStatus;
    if (copy.contains("command_status")) commandStatus = copy["command_status"];
    copy.erase("command_status");
    copy.erase("command_fingerprint");
    copy.erase("revision");
    // With command_status "completed" the row's "pending" turns back into "completed". Without
    // one, the status belongs to the row alone and is removed.
    if (!commandStatus.is_null()) {
        copy["status"] = commandStatus;
    } else {
        copy.erase("status");
    }
    return copy;
}

Json decodeJsonObjectLoose(const Json& value) {
    if (value.is_object()) return value;
    if (value.is_string() && !trimText(value.get<std::string>()).empty()) {
        try {
            Json decoded = Json::parse(value.get<std::string>());
            if (decoded.is_object()) return decoded;
        } catch (const Json::exception&) {
            return Json::object();
        }
    }
    return Json::object();
}

Json decodeOperationResultPayload(const Json& payload) {
    if (!payload.is_object()) return Json::object();
    const auto found = payload.find("result_json");
    // Only an absent or null result_json lets result be read; one that is present but undecodable
    // gives {} without looking further.
    if (found != payload.end() && !found->is_null()) return decodeJsonObjectLoose(*found);
    return decodeJsonObjectLoose(payload.value("result", Json()));
}

}  // namespace nurv
