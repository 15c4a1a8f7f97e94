#pragma once
// Payloads of cached entity rows: the decoded object of a row, and the
// operation payload as it was staged from a stored business_operations row.

#include "core/base/json.h"

#include <string_view>

namespace nurv {

// The row's payload_json ("{}" when null) as an object; text that is not JSON
// raises the decoder's FormatError, another JSON value "Invalid entity payload".
Json decodeEntityPayload(const Json& row);
// The staged payload: an embedded payload_json (object, or non-blank text
// decoding to one; undecodable text gives {}), else a copy without the row's
// decorations, with status restored from command_status.
Json entityPayloadOrRowFields(const Json& storedPayload);
// The same, taking the stored payload apart instead of copying it.
Json entityPayloadOrRowFields(Json&& storedPayload);
// A stored payload_json text as decodeEntityPayload reads it.
Json decodeEntityPayloadText(std::string_view text);
// The result_json member of an operation payload, else result: a map as
// it is, a non-empty text decoded as a JSON object; else an empty map.
Json decodeOperationResultPayload(const Json& payload);
// A map as it is, a text holding a JSON object decoded; else an empty map.
Json decodeJsonObjectLoose(const Json& value);

}  // namespace nurv
