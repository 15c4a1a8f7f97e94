#pragma once
// A stored payload_json text read into the same value as
// decodeEntityPayloadText gives, with the members of each object stored as
// they come: the library's own reader lets an object's member list grow a
// slot at a time and copies every member, nested lists included, each time
// it grows. The journal reads every sale of a season this way.

#include "core/base/json.h"

#include <string_view>

namespace nurv {

// The text's JSON object; text that is not JSON raises FormatError with the
// library's message, another JSON value FormatError "Invalid entity payload".
Json parseStoredPayloadText(std::string_view text);

}  // namespace nurv
