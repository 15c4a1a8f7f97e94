// The loose and lenient readers of server JSON over any document and each of
// its members: objects are taken or refused with the documented FormatError,
// lenient values never fail, and the integer coercions agree with each other.

#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"
#include "core/json/value_coercion.h"

#include "fuzz_support.h"

#include <cmath>

namespace nurv {
namespace {

// Puts one value through the scalar readers and compares their answers with each other. Calls
// whose result is dropped still count, because an exception not caught here escapes the entry
// point and ends the run as a failure.
void checkValue(const Json& value) {
    const std::string text = jsonTextForm(value);
    const double real = toDoubleLenient(value);
    // NaN never equals itself, so the comparison alone would fail whenever the reading is NaN.
    if (value.is_number()) fuzz::require(real == value.get<double>() || std::isnan(real), "number read as another");
    // The nonzero fallback keeps a refused text apart from one that reads as 0: "0" must give 0, a
    // refused text -7.
    const std::int64_t lenient = toIntLenient(value, -7);
    if (value.is_string()) {
        fuzz::require(lenient == parseDecimalInteger(text).value_or(-7), "lenient integer differs from the text's");
    }
    firstNonEmptyTrimmedOrNull({&value, nullptr, &value});
    if (const auto date = businessDateTextOrNull(value)) fuzz::require(date->size() >= 10, "short business date");

    const std::optional<std::int64_t> coerced = tryCoerceToInteger(value);
    try {
        const std::int64_t integer = coerceToInteger(value);
        // An empty optional equals no integer, so this also fails when only tryCoerceToInteger
        // refused.
        fuzz::require(coerced == integer, "coerceToInteger disagrees with tryCoerceToInteger");
    } catch (const FormatError&) {
        fuzz::require(!coerced, "coerceToInteger refused what tryCoerceToInteger read");
    }
    fuzz::require(coerceToIntegerOrZero(value) == coerced.value_or(0), "coerceToIntegerOrZero disagrees");
    if (value.is_string()) {
        fuzz::require(parseDecimalIntegerText(text) == parseDecimalInteger(text), "integer text readers disagree");
        // Two empty optionals compare equal, so both readers must also refuse the same texts.
        fuzz::require(parseDecimalInteger(text) == coerced, "a text coerces unlike its integer reading");
    }
    try {
        requireNonEmptyText(text, "value");
    } catch (const ArgumentError&) {
    }
}

void checkDocument(const Json& document) {
    try {
        fuzz::require(decodeServerJsonObject(document) == document, "server object changed");
    } catch (const FormatError&) {
        fuzz::require(!document.is_object(), "an object was refused");
    }
    const std::vector<Json> objects = jsonObjectList(document);
    if (!document.is_array()) fuzz::require(objects.empty(), "objects read from no list");
    for (const Json& object : objects) fuzz::require(object.is_object(), "object list holds a non-object");
    std::vector<Json> rows;
    if (document.is_object()) {
        // No try surrounds these member reads, so a member of an unexpected kind must not make
        // them throw.
        for (const auto& [key, member] : document.items()) {
            fuzz::require(jsonMapField(document, key).is_object(), "map field is no object");
            memberString(document, key);
            memberInteger(document, key);
            memberBool(document, key);
            memberText(document, key);
            // Each row is an object with this one member, so every member gets its turn as a first
            // column.
            rows.push_back(Json{{key, member}});
        }
    }
    // For a document that is no object the list is empty, which must also end in a value or a
    // FormatError.
    try {
        firstColumnAsInteger(rows);
    } catch (const FormatError&) {
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    // Wrapping the raw input as a JSON string reaches the text branches even when the input does
    // not parse.
    checkValue(Json(std::string(fuzz::inputText(data, size))));
    const std::optional<Json> document = fuzz::inputJson(data, size);
    if (!document) return 0;
    checkDocument(*document);
    checkValue(*document);
    if (document->is_object() || document->is_array()) {
        for (const auto& [key, member] : document->items()) checkValue(member);
    }
    return 0;
}
