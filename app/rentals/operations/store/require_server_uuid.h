#pragma once
// The server UUID check that every business operation runs on the ids it
// carries.

#include "core/base/json.h"

#include <optional>
#include <string>

namespace nurv {

// The value as text, trimmed and lower-cased (absent or null as empty), when
// it is a lower-case hyphenated UUID; else the StateError "<label> must have
// a valid server UUID.".
std::string requireServerUuid(const std::optional<std::string>& value, const std::string& label);
std::string requireServerUuid(const Json& value, const std::string& label);

}  // namespace nurv
