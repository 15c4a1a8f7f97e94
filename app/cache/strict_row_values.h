#pragma once
// Strict reads of local table columns whose SQLite type is fixed: a value of
// another kind raises RowValueTypeError, which fails the whole list read.

#include "core/errors.h"
#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// A column value of an unexpected kind, for example a text in an integer
// column.
class RowValueTypeError : public FormatError {
public:
    using FormatError::FormatError;
};

// Must be a whole number; absent or any other kind raises.
std::int64_t strictRowInteger(const Json& row, std::string_view column);
// Absent stays absent; a whole number as it is; any other kind raises.
std::optional<std::int64_t> strictRowOptionalInteger(const Json& row, std::string_view column);
// Absent gives `fallback`; a text as it is; any other kind raises.
std::string strictRowText(const Json& row, std::string_view column, std::string_view fallback = {});
// Absent stays absent; a text as it is; any other kind raises.
std::optional<std::string> strictRowOptionalText(const Json& row, std::string_view column);
// Absent gives 0; a number as a real number; any other kind raises.
double strictRowAmount(const Json& row, std::string_view column);

}  // namespace nurv
