#pragma once
// The one reader of a number written as text in operation payloads and
// stored rows: the whole trimmed text must be a decimal real.

#include "core/base/json.h"

#include <optional>
#include <string_view>

namespace nurv {

// The real the trimmed text spells in full; none for empty or partly
// numeric text.
std::optional<double> realFromText(std::string_view text);
// A number as a real, else realFromText of its text form (null as empty).
std::optional<double> realFromValue(const Json& value);

}  // namespace nurv
