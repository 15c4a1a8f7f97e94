#pragma once
// Lenient access to decoded server JSON: maps and lists of maps where the
// server may send something else.

#include "core/base/json.h"

#include <string_view>
#include <vector>

namespace nurv {

// The object itself (moved in when the caller passes its answer on); any
// other value raises a FormatError "Некорректный ответ сервера".
Json decodeServerJsonObject(Json value);

// The elements of a list that are objects, in order; anything else gives an
// empty list.
std::vector<Json> jsonObjectList(const Json& value);

// The member under `key` when it is an object; otherwise an empty object.
Json jsonMapField(const Json& map, std::string_view key);

}  // namespace nurv
