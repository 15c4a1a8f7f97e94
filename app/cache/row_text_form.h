#pragma once
// Row access shared by the record readers: a row is a JSON object of column
// or key names; a value is absent when the key is missing or null.

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The value under `key`, or null when the row has no such key.
const Json& rowValue(const Json& row, std::string_view key);

// True when the row carries the key at all, even with a null value.
bool rowHasKey(const Json& row, std::string_view key);

// The value under `first`, or under `second` when `first` is absent.
const Json& rowValueEither(const Json& row, std::string_view first, std::string_view second);

// The text itself, or the value written out (5, 2.5, true); the empty text
// for an absent value.
std::string rowTextForm(const Json& value);

// The text form, or `fallback` when the value is absent.
std::string rowTextOr(const Json& value, std::string_view fallback);

// Nothing when the value is absent, else its text form.
std::optional<std::string> rowTextOrAbsent(const Json& value);

}  // namespace nurv
