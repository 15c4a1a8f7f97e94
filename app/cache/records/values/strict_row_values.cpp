/*
 * Reads columns without converting between kinds: the text "5" is not accepted as an integer. Each
 * strict reader fetches the value through rowValue, settles null in its own way, checks the kind
 * and only then extracts it. A mismatch goes to fail, which throws RowValueTypeError. A missing
 * column and a null one look the same here.
 */
#include "cache/records/values/strict_row_values.h"

#include "cache/records/values/row_value_rules.h"
#include "core/base/value_text_form.h"

namespace nurv {

namespace {

std::string kindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::string:
            return "text";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a real number";
        case Json::value_t::binary:
            return "a blob";
        default:
            // Arrays and objects end up here.
            return "a structured value";
    }
}

// Since it never returns, the readers can extract the value right after the check without an else
// branch. The message names the column and the kinds but leaves out the value itself.
[[noreturn]] void fail(std::string_view column, const Json& value, std::string_view expected) {
    throw RowValueTypeError("Column " + std::string(column) + " holds " + kindName(value) + ", expected " +
                            std::string(expected) + ".");
}

bool isInt64(const Json& value) {
    // is_number_integer also accepts unsigned numbers, and those above INT64_MAX would not survive
    // the conversion to int64: 9223372036854775808 would come out negative. They are refused
    // instead.
    return value.is_number_integer() &&
           !(value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX));
}

}  // namespace

std::int64_t strictRowInteger(const Json& row, std::string_view column) {
    const Json& value = rowValue(row, column);
    // There is no null test before this one, so a missing column fails here and is reported as
    // "holds null". strictRowCount is the variant with a fallback.
    if (!isInt64(value)) fail(column, value, "an integer");
    return value.get<std::int64_t>();
}

std::optional<std::int64_t> strictRowIntegerOrNull(const Json& row, std::string_view column) {
    const Json& value = rowValue(row, column);
    if (value.is_null()) return std::nullopt;
    if (!isInt64(value)) fail(column, value, "an integer");
    return value.get<std::int64_t>();
}

std::string strictRowText(const Json& row, std::string_view column, std::string_view fallback) {
    const Json& value = rowValue(row, column);
    if (value.is_null()) return std::string(fallback);
    // The check must precede get, which would otherwise throw the JSON library's own type error
    // instead of RowValueTypeError.
    if (!value.is_string()) fail(column, value, "text");
    return value.get<std::string>();
}

std::optional<std::string> strictRowTextOrNull(const Json& row, std::string_view column) {
    const Json& value = rowValue(row, column);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) fail(column, value, "text");
    return value.get<std::string>();
}

Money strictRowAmount(const Json& row, std::string_view column) {
    const Json& value = rowValue(row, column);
    if (value.is_null()) return Money();
    if (!value.is_number()) fail(column, value, "a number");
    const std::optional<Money> amount = exactMoneyOf(value.get<double>());
    // The kind was right at this point, so an amount that exactMoneyOf refuses gets a message
    // about the bound. Integers pass the check above too and are converted to double first.
    if (!amount) fail(column, value, "an amount within the bound of money");
    return *amount;
}

double strictRowNumber(const Json& row, std::string_view column) {
    const Json& value = rowValue(row, column);
    if (value.is_null()) return 0.0;
    if (!value.is_number()) fail(column, value, "a number");
    return value.get<double>();
}

std::int64_t strictRowCount(const Json& row, std::string_view column, std::int64_t fallback) {
    const Json& value = rowValue(row, column);
    if (value.is_null()) return fallback;
    if (!isInt64(value)) fail(column, value, "an integer");
    return value.get<std::int64_t>();
}

std::optional<std::string> anyRowTextOrNull(const Json& row, std::string_view column) {
    // Unlike the other readers, this one takes any kind and does not call fail: an integer 12
    // comes back as text.
    return coerceRowTextOrNull(rowValue(row, column));
}

}  // namespace nurv
