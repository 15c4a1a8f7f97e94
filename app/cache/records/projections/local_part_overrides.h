#pragma once
// The local overrides of part names, sku and categories, kept in app_meta
// under "local_part_overrides_json" as a JSON object from part entity id to
// an override object.

#include "core/base/json.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace nurv {

using LocalPartOverrides = std::map<std::string, Json, std::less<>>;

inline constexpr const char* kLocalPartOverridesKey = "local_part_overrides_json";

// Members under their trimmed, non-empty key whose value is an object with a
// non-blank name, sku or category, each kept as its whole object. A missing,
// blank or undecodable text, or one that is no object, gives no overrides.
LocalPartOverrides decodeLocalPartOverrides(const std::optional<std::string>& text);

}  // namespace nurv
