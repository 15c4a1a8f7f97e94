/*
 * Compares times by parsed instant and by whether each was written in UTC, not by text. Thus
 * "2024-05-01T10:00:00Z" equals "2024-05-01T12:00:00+02:00", though the strings differ.
 */
#include "rentals/operations/store/same_operation_time.h"

#include "core/base/text.h"

#include <string>

namespace nurv {

std::optional<Instant> parseOperationTime(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return Instant::parseIso8601(trimText(value.get<std::string>()));
}

bool sameOperationTime(const std::optional<Instant>& a, const std::optional<Instant>& b) {
    if (!a || !b) return !a && !b;
    return a->isUtc() == b->isUtc() && *a == *b;
}

bool sameOperationTime(const Json& a, const Json& b) {
    return sameOperationTime(parseOperationTime(a), parseOperationTime(b));
}

}  // namespace nurv
