/*
 * Converts loosely typed JSON values into numbers, flags, dates and text, falling back to a
 * default or to nothing where the strict readers would throw. Most converters handle native JSON
 * numbers directly and send other kinds through a common text form, which is trimmed and then
 * parsed. Dates take a separate path: readIsoMoment normalises the written fields through day
 * arithmetic, and businessDateTextOrNull reduces the result to a local calendar day. The functions
 * share no state.
 */
#include "core/json/lenient_values.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/crypto/digests.h"
#include "core/json/lenient_double.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

bool lenientValuesIsDigit(char c) { return c >= '0' && c <= '9'; }

// Tests shape only: "2024-13-45" passes.
bool isIsoDateShape(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!lenientValuesIsDigit(text[i])) return false;
    }
    return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date (any year).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March, so that a leap day falls at the end of its year. For
    // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 gives 0.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first: -1 must land in era -1
    // with yoe 399, not in era 0 with a negative yoe.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reads exactly `count` digits at pos.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, std::int64_t& out) {
    // On failure neither pos nor out changes, and callers count on this to keep their defaults.
    if (pos + count > text.size()) return false;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!lenientValuesIsDigit(text[pos + i])) return false;
        value = value * 10 + (text[pos + i] - '0');
    }
    pos += count;
    out = value;
    return true;
}

bool skipChar(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Two digits at pos, optionally after a colon; pos stays put when none.
bool readOptionalPart(std::string_view text, std::size_t& pos, std::int64_t& out) {
    // Works on a copy, so a colon without two digits after it is not consumed. "T12:" then leaves
    // the colon for the zone reader, which refuses it.
    std::size_t p = pos;
    skipChar(text, p, ':');
    if (!readDigits(text, p, 2, out)) return false;
    pos = p;
    return true;
}

// The zone after a time: Z or an offset, optionally after one blank.
bool readZone(std::string_view text, std::size_t& pos, std::int64_t& offsetMinutes) {
    std::size_t p = pos;
    skipChar(text, p, ' ');
    if (p < text.size() && (text[p] == 'Z' || text[p] == 'z')) {
        pos = p + 1;
        offsetMinutes = 0;
        return true;
    }
    if (p >= text.size() || (text[p] != '+' && text[p] != '-')) return false;
    const int sign = text[p] == '-' ? -1 : 1;
    ++p;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    if (!readDigits(text, p, 2, hours)) return false;
    // The result is ignored on purpose, since minutes stays 0 when none are written: "+03" gives
    // 180, while "+0330" and "+03:30" give 210.
    readOptionalPart(text, p, minutes);
    pos = p;
    offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

}  // namespace

std::optional<Instant> readIsoMoment(std::string_view text) {
    std::size_t pos = 0;
    int sign = 1;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1 : 1;
        pos = 1;
    }
    std::size_t yearDigits = 0;
    while (pos + yearDigits < text.size() && lenientValuesIsDigit(text[pos + yearDigits])) ++yearDigits;
    // A dashless date takes its last four digits as month and day.
    const bool dashed = pos + yearDigits < text.size() && text[pos + yearDigits] == '-';
    // "20240115" is a run of 8 digits and leaves 4 for the year; a run of 10 leaves 6. A dashless
    // run shorter than 8 becomes 0 and is refused by the next line.
    if (!dashed) yearDigits = yearDigits >= 8 ? yearDigits - 4 : 0;
    if (yearDigits < 4 || yearDigits > 6) return std::nullopt;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    readDigits(text, pos, yearDigits, year);
    year *= sign;
    skipChar(text, pos, '-');
    if (!readDigits(text, pos, 2, month)) return std::nullopt;
    skipChar(text, pos, '-');
    if (!readDigits(text, pos, 2, day)) return std::nullopt;

    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t micro = 0;
    std::int64_t offsetMinutes = 0;
    bool hasZone = false;
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
        ++pos;
        if (!readDigits(text, pos, 2, hour)) return std::nullopt;
        // Minutes and seconds may be missing, and seconds are tried only after minutes: "T10"
        // reads as 10:00:00. A fraction is accepted only after seconds.
        if (readOptionalPart(text, pos, minute) && readOptionalPart(text, pos, second)) {
            if (pos + 1 < text.size() && (text[pos] == '.' || text[pos] == ',') &&
                lenientValuesIsDigit(text[pos + 1])) {
                ++pos;
                std::size_t digits = 0;
                while (pos < text.size() && lenientValuesIsDigit(text[pos])) {
                    // Digits past the sixth are consumed but dropped without rounding: ".1234567"
                    // gives 123456.
                    if (digits < 6) micro = micro * 10 + (text[pos] - '0');
                    ++digits;
                    ++pos;
                }
                for (std::size_t d = digits; d < 6; ++d) micro *= 10;
            }
        }
        if (pos < text.size()) {
            if (!readZone(text, pos, offsetMinutes)) return std::nullopt;
            hasZone = true;
        }
    }
    if (pos != text.size()) return std::nullopt;

    // Calendar arithmetic with roll-over: months beyond 12 move the year, the
    // other fields add up as durations.
    const std::int64_t monthIndex = month - 1;
    // Month 13 has index 12, which shifts one year forward and leaves January. Month 00 has index
    // -1, which shifts one year back and leaves December. daysFromCivil thus gets a month from 1
    // to 12.
    const std::int64_t yearShift = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    // The day is added as a duration to the first of the month, so 2023-02-30 becomes 2 March
    // 2023.
    const std::int64_t days = daysFromCivil(year + yearShift, monthIndex - yearShift * 12 + 1, 1) + day - 1;
    // The offset is subtracted to reach UTC: 12:00 at +03:00 is 09:00. Without a zone it is 0, and
    // the sum is still wall-clock time.
    const std::int64_t seconds = ((days * 24 + hour) * 60 + minute - offsetMinutes) * 60 + second;
    // Six-digit years reach beyond what microseconds since 1970 hold (with
    // the hour a skipped local time adds): such a moment does not read.
    constexpr std::int64_t kMaxSeconds = INT64_MAX / 1000000 - 2 * 3600;
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return std::nullopt;
    const std::int64_t micros = seconds * 1000000 + micro;
    if (hasZone) return Instant::fromMicrosSinceEpoch(micros, true);
    // Without a zone, UTC serves only as a neutral calendar for normalising rolled-over fields;
    // fromLocalFields then reads those fields as local time.
    CalendarFields fields = Instant::fromMicrosSinceEpoch(micros, true).fields();
    if (std::optional<Instant> local = Instant::fromLocalFields(fields)) return local;
    // A local time that a clock change skipped is read an hour later.
    fields = Instant::fromMicrosSinceEpoch(micros + 3600LL * 1000000, true).fields();
    return Instant::fromLocalFields(fields);
}

std::string jsonTextForm(const Json& value) { return valueTextForm(value); }

// Null and unreadable text both give 0.0. Commas become points, so "12,5" reads as 12.5, but
// "1,234.50" turns into "1.234.50" and gives 0.0. The text "NaN" still yields a NaN, which callers
// must handle.
double toDoubleLenient(const Json& value) {
    if (value.is_number()) return value.get<double>();
    std::string text = value.is_null() ? std::string("0") : jsonTextForm(value);
    std::replace(text.begin(), text.end(), ',', '.');
    return parseDecimalReal(trimText(text)).value_or(0.0);
}

std::int64_t toIntLenient(const Json& value, std::int64_t fallback) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return fallback;
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // The negated form also catches NaN, for which both comparisons are false. The upper bound
        // is exclusive because 2^63 does not fit a signed 64-bit integer, while -2^63 does.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return fallback;
        return static_cast<std::int64_t>(number);
    }
    const std::string trimmed = trimText(jsonTextForm(value));
    std::string_view digits = trimmed;
    // std::from_chars accepts a minus but no plus, so the plus is removed by hand. The digit test
    // then keeps "+-5" from reading as -5.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || !lenientValuesIsDigit(digits.front())) return fallback;
    }
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // The whole text must be used up: "12abc" stops after 12 and gives the fallback. So does the
    // text "1.5", although the JSON number 1.5 gives 1.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return fallback;
    return parsed;
}

std::int64_t toMinorUnitsLenient(const Json& value) {
    const double product = toDoubleLenient(value) * 100.0;
    // NaN, infinities and products outside the 64-bit range give 0, as converting them to an
    // integer would be undefined.
    if (!(product > -9223372036854775808.0 && product < 9223372036854775808.0)) return 0;
    // Rounding absorbs binary error: 0.29 * 100 is slightly below 29, and plain truncation would
    // give 28.
    return static_cast<std::int64_t>(std::round(product));
}

// Returns nothing only for null or blank text. Other input that cannot be read or does not fit
// gives 0, so callers cannot tell that apart from a real zero.
std::optional<std::int64_t> parseOptionalIntText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    const std::string trimmed = trimText(jsonTextForm(value));
    if (trimmed.empty()) return std::nullopt;
    if (value.is_number_integer()) return toIntLenient(value, 0);
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return 0;
        return static_cast<std::int64_t>(number);
    }
    std::string_view digits = trimmed;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    // "0x1F" reads as 31 and "-0x10" as -16, since the sign is already gone. The prefix needs a
    // character after it; a bare "0x" stays decimal and ends as 0.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    // A sign on its own leaves nothing to read, and a second sign as in "--5" is refused; both
    // give 0.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return 0;
    // Read as the negative form, so that the lowest 64-bit number reads too.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    if (negative) {
        if (magnitude > 9223372036854775808ull) return 0;
        // The magnitude 2^63 has no positive signed form to negate, so it maps to INT64_MIN
        // directly.
        return magnitude == 9223372036854775808ull ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::string> trimmedLowerOrNull(const Json& value) {
    std::string text = toLowerText(trimText(jsonTextForm(value)));
    if (text.empty()) return std::nullopt;
    return text;
}

std::string textOrQuestionMark(std::string_view text) {
    std::string trimmed = trimText(text);
    return trimmed.empty() ? std::string("?") : trimmed;
}

// Numbers are true when non-zero, so 2 and -1 count as true. Text must match one of the listed
// words after trimming and lowering, so the string "2" is false.
bool parseBoolLenient(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    const std::string word = toLowerText(trimText(jsonTextForm(value)));
    return word == "true" || word == "1" || word == "yes" || word == "да";
}

std::string firstNonEmptyTrimmed(std::initializer_list<const Json*> values) {
    return firstNonEmptyTrimmedOrNull(values).value_or(std::string());
}

bool isTableInfoColumn(const Json& tableInfoRow, std::string_view column) {
    // The key is checked before it is indexed, because operator[] on a const object requires it to
    // exist. A row without a name is compared as empty text.
    const Json* name = tableInfoRow.is_object() && tableInfoRow.contains("name") ? &tableInfoRow["name"] : nullptr;
    return (name ? jsonTextForm(*name) : std::string()) == column;
}

// Builds the number from the first four digest bytes, highest first, so it does not depend on the
// machine's byte order. Clearing the top bit keeps it within 0..2147483647: 0x80000001 becomes 1.
// Zero is possible, and different texts can share a number.
std::int64_t stablePositiveHash31(std::string_view text) {
    const Sha256Digest digest = sha256Digest(text);
    const std::uint32_t head = (static_cast<std::uint32_t>(digest[0]) << 24) |
                               (static_cast<std::uint32_t>(digest[1]) << 16) |
                               (static_cast<std::uint32_t>(digest[2]) << 8) | static_cast<std::uint32_t>(digest[3]);
    return static_cast<std::int64_t>(head & 0x7fffffffu);
}

std::optional<std::string> firstNonEmptyTrimmedOrNull(std::initializer_list<const Json*> values) {
    for (const Json* value : values) {
        // Null pointers are skipped, so callers can pass optional candidates directly; the order
        // of the list is the order of preference.
        if (value == nullptr) continue;
        std::string text = trimText(jsonTextForm(*value));
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

// Prints the fields as the instant holds them, so a caller that wants the local day must convert
// first.
std::string formatDateYmd(const Instant& moment) {
    const CalendarFields f = moment.fields();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", f.year, f.month, f.day);
    return buffer;
}

std::optional<std::string> businessDateTextOrNull(const Json& value) {
    const std::string text = trimText(jsonTextForm(value));
    if (text.empty()) return std::nullopt;
    // Text already in date shape goes back unchanged, with no calendar check or zone shift.
    if (isIsoDateShape(text)) return text;
    const std::optional<Instant> moment = readIsoMoment(text);
    if (!moment) return std::nullopt;
    // A moment with a zone is moved to local time before its day is taken: 23:30 UTC on 1 January
    // is 2 January where local time is +03:00. A moment without a zone is already local.
    return formatDateYmd(moment->isUtc() ? moment->toLocal() : *moment);
}

}  // namespace nurv
