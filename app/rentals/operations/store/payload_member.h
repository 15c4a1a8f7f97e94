#pragma once
// Reading keys of decoded payloads that may be absent or not objects at all.

#include "core/base/json.h"

#include <string>

namespace nurv {

// The value under the key; a shared null when the key or the object is
// missing.
const Json& payloadMember(const Json& object, const char* key);
// jsonTextForm of that value (null as empty text).
std::string payloadMemberText(const Json& object, const char* key);

}  // namespace nurv
