/*
 * Normalises an id before judging it, so upper-case letters and surrounding blanks are accepted
 * and callers can compare the returned text directly. The JSON overload converts its value to text
 * and shares the same check.
 */
#include "rentals/operations/store/require_server_uuid.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/lenient_values.h"

namespace nurv {

std::string requireServerUuid(const std::optional<std::string>& value, const std::string& label) {
    const std::string text = toLowerText(trimText(value.value_or(std::string())));
    if (!isLowercaseUuidText(text)) throw StateError(label + " must have a valid server UUID.");
    return text;
}

std::string requireServerUuid(const Json& value, const std::string& label) {
    return requireServerUuid(std::optional<std::string>(jsonTextForm(value)), label);
}

}  // namespace nurv
