/*
 * Reads typed values out of a local table row and throws on a value of the wrong kind instead of
 * converting it. The optional readers settle null themselves and leave the type check to their
 * plain counterparts, so both forms accept the same values.
 */
#include "cache/strict_row_values.h"

#include "cache/row_text_form.h"

namespace nurv {

namespace {

// The message names the column and the kind of value found, but not the value itself.
[[noreturn]] void raiseTypeError(std::string_view column, const Json& value, const char* expected) {
    throw RowValueTypeError("Column " + std::string(column) + " holds a " + value.type_name() + " where " +
                            expected + " is expected");
}

}  // namespace

std::int64_t strictRowInteger(const Json& row, std::string_view column) {
    const Json& value = rowValue(row, column);
    if (!value.is_number_integer()) raiseTypeError(column, value, "an integer");
    // An unsigned value above 9223372036854775807 passes the integer test but would turn negative
    // in the signed result, so it is refused here.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        raiseTypeError(column, value, "a 64-bit integer");
    }
    return value.get<std::int64_t>();
}

std::optional<std::int64_t> strictRowOptionalInteger(const Json& row, std::string_view column) {
    if (rowValue(row, column).is_null()) return std::nullopt;
    return strictRowInteger(row, column);
}

std::string strictRowText(const Json& row, std::string_view column, std::string_view fallback) {
    const Json& value = rowValue(row, column);
    if (value.is_null()) return std::string(fallback);
    if (!value.is_string()) raiseTypeError(column, value, "a text");
    return value.get<std::string>();
}

std::optional<std::string> strictRowOptionalText(const Json& row, std::string_view column) {
    // Null is settled first; otherwise the plain reader would turn it into its empty fallback and
    // the difference between absent and empty would be lost.
    if (rowValue(row, column).is_null()) return std::nullopt;
    return strictRowText(row, column);
}

double strictRowAmount(const Json& row, std::string_view column) {
    const Json& value = rowValue(row, column);
    if (value.is_null()) return 0.0;
    // Whole numbers pass as well, so a stored 5 is read as 5.0.
    if (!value.is_number()) raiseTypeError(column, value, "a number");
    return value.get<double>();
}

}  // namespace nurv
