#pragma once
// Lenient readers of payload and row values that never fail, and the stable
// numeric id of a text id. Their results must be the same everywhere.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The text form of a value: a text unchanged, an integer in decimal, a real
// in its shortest round-trip form (12.0 for a whole real), true and false as
// words; null (an absent value) gives the empty text; lists and objects give
// their compact JSON.
std::string jsonTextForm(const Json& value);

// A number as a real; otherwise the text form (absent = "0") with every
// comma replaced by a point, read as a decimal real (surrounding blanks
// ignored); 0 when that does not read.
double toDoubleLenient(const Json& value);

// An integer unchanged; another number truncated toward zero; else the text
// form parsed as a decimal whole number with an optional sign (surrounding
// blanks ignored); `fallback` when that fails.
std::int64_t toIntLenient(const Json& value, std::int64_t fallback = 0);

// The first four bytes of the SHA-256 of the text's UTF-8 bytes read as a
// big-endian number, with the highest bit cleared (0 to 2147483647).
std::int64_t stablePositiveHash31(std::string_view text);

// The first value whose text form, trimmed, is not empty; nothing when all
// are empty. Null pointers count as absent values.
std::optional<std::string> firstNonEmptyTrimmedOrNull(std::initializer_list<const Json*> values);

// "yyyy-MM-dd" of the instant's calendar fields in its own zone, the year
// zero-padded to four digits.
std::string formatDateYmd(const Instant& moment);

// The business date key of a value: its trimmed text form unchanged when it
// is exactly four digits, dash, two digits, dash, two digits (no range check);
// else the local date of the text read as an ISO-8601 time; else nothing.
std::optional<std::string> businessDateTextOrNull(const Json& value);

}  // namespace nurv
