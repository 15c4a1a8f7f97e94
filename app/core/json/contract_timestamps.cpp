/*
 * Reads timestamps by first matching the text position by position, then checking the calendar,
 * and then letting Instant parse the same text. The matched groups serve only for checks; the
 * returned value comes from Instant::parseIso8601. The UTC reader goes on to compare both readings
 * field by field and finishes with the server range check. The formatters work the other way, one
 * converting to UTC and the other refusing an instant that is not UTC.
 */
#include "core/json/contract_timestamps.h"

#include "core/json/contract_readers.h"

#include "core/base/text.h"

#include <cstdio>
#include <optional>

namespace nurv {

namespace {

// Values exactly as written, not yet range-checked. The sign is kept apart from the hours and
// minutes because "-00:00" and "+00:00" would otherwise look the same. After "Z" the offset fields
// keep their zero defaults.
struct TimestampGroups {
    CalendarFields fields;
    bool zulu = false;
    int offsetSign = 1;
    int offsetHours = 0;
    int offsetMinutes = 0;
};

// Moves pos only on a match, so a failed try for an optional character, such as the point before a
// fraction, leaves pos where the next test can use it.
bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Matches "dddd-dd-ddTdd:dd:dd(.d{1,6})?" followed by "Z" or "±dd:dd" over
// the whole text. The fraction is padded on the right to microseconds.
std::optional<TimestampGroups> matchTimestamp(std::string_view text) {
    TimestampGroups groups;
    CalendarFields& f = groups.fields;
    std::size_t pos = 0;
    // The chain stops at the first mismatch, and each step relies on the one before it having
    // moved pos, so the order here is the text format itself.
    if (!readFixedDigits(text, pos, 4, f.year) || !expect(text, pos, '-') || !readFixedDigits(text, pos, 2, f.month) ||
        !expect(text, pos, '-') || !readFixedDigits(text, pos, 2, f.day) || !expect(text, pos, 'T') ||
        !readFixedDigits(text, pos, 2, f.hour) || !expect(text, pos, ':') || !readFixedDigits(text, pos, 2, f.minute) ||
        !expect(text, pos, ':') || !readFixedDigits(text, pos, 2, f.second)) {
        return std::nullopt;
    }
    f.microsecond = 0;
    if (expect(text, pos, '.')) {
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // A seventh fraction digit refuses the whole text instead of being cut off, so no
            // precision is lost silently.
            if (++digits > 6) return std::nullopt;
            f.microsecond = f.microsecond * 10 + (text[pos] - '0');
            ++pos;
        }
        // A point must be followed by at least one digit: "12:00:00.Z" is refused.
        if (digits == 0) return std::nullopt;
        // ".5" arrives here as 5 with one digit read; five multiplications make it 500000
        // microseconds.
        for (std::size_t d = digits; d < 6; ++d) f.microsecond *= 10;
    }
    if (expect(text, pos, 'Z')) {
        groups.zulu = true;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        groups.offsetSign = text[pos] == '-' ? -1 : 1;
        ++pos;
        if (!readFixedDigits(text, pos, 2, groups.offsetHours) || !expect(text, pos, ':') ||
            !readFixedDigits(text, pos, 2, groups.offsetMinutes)) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // Anything left after the zone, even a blank, refuses the text.
    if (pos != text.size()) return std::nullopt;
    return groups;
}

// Proleptic Gregorian calendar with a year 0 (a leap year), as the server
// counts years.
bool isRealDateTime(const CalendarFields& f) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it is used as an index into kDays.
    if (f.month < 1 || f.month > 12 || f.day < 1) return false;
    const bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
    const int days = kDays[f.month - 1] + (f.month == 2 && leap ? 1 : 0);
    // A leap second written as 60 is refused, and so is hour 24.
    return f.day <= days && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

bool sameFields(const CalendarFields& a, const CalendarFields& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.microsecond == b.microsecond;
}

[[noreturn]] void contractTimestampsRefuse(std::string_view field, std::string_view text) {
    std::string message(field);
    message += text;
    throwContractFormatError(message);
}

}  // namespace

void requireUtcTimestamp(const Instant& instant, std::string_view field) {
    if (!instant.isUtc()) contractTimestampsRefuse(field, " must be UTC");
}

void requireServerDateTimeRange(const Instant& instant, std::string_view field) {
    if (!instant.isUtc()) contractTimestampsRefuse(field, " must be a UTC timestamp in the server datetime range");
    const int year = instant.fields().year;
    if (year < 1 || year > 9999)
        contractTimestampsRefuse(field, " must be a UTC timestamp in the server datetime range");
}

Instant readUtcTimestampField(const Json& value, std::string_view field) {
    static constexpr std::string_view kNotUtcTimestamp = " must be an ISO-8601 UTC timestamp";
    if (!value.is_string()) contractTimestampsRefuse(field, kNotUtcTimestamp);
    const std::string& text = value.get_ref<const std::string&>();
    const std::optional<TimestampGroups> groups = matchTimestamp(text);
    // "+00:00" counts as UTC, but "-00:00" does not, because its sign is -1. An empty match also
    // gives false here, and the refusal below never returns, so groups can be dereferenced from
    // then on.
    const bool utcZone =
        groups && (groups->zulu || (groups->offsetSign == 1 && groups->offsetHours == 0 && groups->offsetMinutes == 0));
    if (!utcZone) contractTimestampsRefuse(field, kNotUtcTimestamp);
    // Fields the calendar has no place for (30 February, hour 24) are told
    // apart from a year outside the server range (year 0).
    if (!isRealDateTime(groups->fields)) contractTimestampsRefuse(field, " contains an invalid calendar timestamp");
    // Four digits cannot exceed 9999, so only the lower end needs a test.
    if (groups->fields.year < 1)
        contractTimestampsRefuse(field, " must be a UTC timestamp in the server datetime range");
    // The general parser is a second opinion: it must read the same instant.
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    if (!parsed || !parsed->isUtc()) contractTimestampsRefuse(field, kNotUtcTimestamp);
    if (!sameFields(parsed->fields(), groups->fields))
        contractTimestampsRefuse(field, " contains an invalid calendar timestamp");
    requireServerDateTimeRange(*parsed, field);
    return *parsed;
}

Instant readZonedTimestampField(const Json& value, std::string_view field) {
    static constexpr std::string_view kNotZonedTimestamp = " must be an ISO-8601 timezone-aware timestamp";
    if (!value.is_string()) contractTimestampsRefuse(field, kNotZonedTimestamp);
    const std::string& text = value.get_ref<const std::string&>();
    const std::optional<TimestampGroups> groups = matchTimestamp(text);
    // The matcher accepts offsets by shape alone, so "+99:99" gets this far and is refused here.
    // The year is tested as written, before the offset applies. Every failure shares one message,
    // unlike in the UTC reader.
    if (!groups || groups->fields.year < 1 || groups->fields.year > 9999 || !isRealDateTime(groups->fields) ||
        groups->offsetHours > 23 || groups->offsetMinutes > 59) {
        contractTimestampsRefuse(field, kNotZonedTimestamp);
    }
    // The parsed fields are not compared with the matched ones, since an offset moves them: 01:00
    // at +03:00 is 22:00 UTC on the day before.
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    if (!parsed || !parsed->isUtc()) contractTimestampsRefuse(field, kNotZonedTimestamp);
    return parsed->toUtc();
}

std::string formatUtcIsoTimestamp(const Instant& instant) { return instant.toUtc().toIso8601(); }

std::string formatServerUtcTimestamp(const Instant& instant) {
    requireUtcTimestamp(instant, "timestamp");
    const CalendarFields f = instant.fields();
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                          f.minute, f.second);
    std::string out(buffer, static_cast<std::size_t>(n));
    // The fraction is either left out or written with all six digits. The zero padding matters: 7
    // microseconds must give ".000007", since ".7" would mean 700000.
    if (f.microsecond != 0) {
        n = std::snprintf(buffer, sizeof buffer, ".%06d", f.microsecond);
        out.append(buffer, static_cast<std::size_t>(n));
    }
    out += "+00:00";
    return out;
}

}  // namespace nurv
