#pragma once
// Reads the JSON text of a channel argument into a value. Unlike a strict
// JSON reader it keeps the bytes of a text as they came, well-formed UTF-8
// or not (an escaped lone surrogate becomes its three bytes), so that the
// method that receives a text can refuse a malformed one with its own code.

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace nurv::host {

using Json = nlohmann::ordered_json;

// The value, or nothing when `text` is not one JSON value. Empty text or
// blanks alone read as null (no argument).
std::optional<Json> readChannelValue(std::string_view text);

}  // namespace nurv::host
