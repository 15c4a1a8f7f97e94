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

// A number times 100 in double precision, rounded half away from zero (not
// corrected for binary fractions: 0.285 gives 28); 0 for what does not read
// and for products that are no finite 64-bit number.
std::int64_t toMinorUnitsLenient(const Json& value);

// Nothing for an absent value or a blank text form; an integer unchanged,
// another number truncated toward zero; a text read as a whole number with
// an optional sign (a 0x prefix for hexadecimal digits); 0 for anything
// else, a decimal fraction or a number beyond 64 bits included.
std::optional<std::int64_t> parseOptionalIntText(const Json& value);

// The text form, trimmed and lower-cased; nothing when that is empty.
std::optional<std::string> trimmedLowerOrNull(const Json& value);

// The trimmed text, or "?" when it is empty.
std::string textOrQuestionMark(std::string_view text);

// A boolean as it is, a number true unless 0, any other value true when its
// text form (trimmed, lower-cased) is "true", "1", "yes" or "да".
bool parseBoolLenient(const Json& value);

// The first value whose text form, trimmed, is not empty; else the empty
// text. Null pointers count as absent values.
std::string firstNonEmptyTrimmed(std::initializer_list<const Json*> values);

// The strict ISO moment of payload times: the whole text is a date (a year of
// 4 to 6 digits with an optional sign, month and day of two digits, dashes
// optional), optionally T or a blank and a time (hours, then optionally
// minutes, then optionally seconds with an optional fraction after a point or
// comma, colons optional; digits past the sixth are dropped), and after a
// time optionally a zone (Z or an offset, a blank before it allowed).
// Fields beyond their range roll over (month 13 is next January). With a
// zone the moment is UTC, else local. Nothing for any other text.
std::optional<Instant> readIsoMoment(std::string_view text);

// The business date key of a value: its trimmed text form unchanged when it
// is exactly four digits, dash, two digits, dash, two digits (no range check);
// else the local date of the text read by readIsoMoment; else nothing.
std::optional<std::string> businessDateTextOrNull(const Json& value);

// Whether a row of a PRAGMA table_info answer describes the column: the text
// form of its name equals the wanted name exactly.
bool isTableInfoColumn(const Json& tableInfoRow, std::string_view column);

}  // namespace nurv
