#pragma once
// Strict reads of local table columns whose SQLite type is fixed: a value of
// another kind raises RowValueTypeError, which fails the read of the row.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// A column of a local table row holds a value of the wrong kind.
class RowValueTypeError : public FormatError {
public:
    using FormatError::FormatError;
};

// An integer; absent or any other kind fails.
std::int64_t strictRowInteger(const Json& row, std::string_view column);
// Absent stays absent; an integer as it is; any other kind fails.
std::optional<std::int64_t> strictRowIntegerOrNull(const Json& row, std::string_view column);
// `fallback` when absent; a text as it is; any other kind fails.
std::string strictRowText(const Json& row, std::string_view column, std::string_view fallback = "");
// Absent stays absent; a text as it is; any other kind fails.
std::optional<std::string> strictRowTextOrNull(const Json& row, std::string_view column);
// 0 when absent; a number as its amount to the kopeck (exactMoneyOf); any
// other kind fails, and so does a number past the bound of Money.
Money strictRowAmount(const Json& row, std::string_view column);
// 0 when absent; a number as a real number (a percent, not money); any other
// kind fails.
double strictRowNumber(const Json& row, std::string_view column);
// `fallback` when absent; an integer as it is; any other kind fails.
std::int64_t strictRowCount(const Json& row, std::string_view column, std::int64_t fallback = 0);
// Absent when absent, else the text form.
std::optional<std::string> anyRowTextOrNull(const Json& row, std::string_view column);

}  // namespace nurv
