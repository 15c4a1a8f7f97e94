#include "rentals/operations/authority/canonical_utc_time.h"

#include <cstdint>
#include <cstdio>

namespace nurv {

namespace {

bool isCanonicalTimeDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at [from, from + count) as a number; the caller checked they are digits.
int canonicalTimeNumber(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

bool matchesCanonicalTimePattern(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters, then "Z" or ".ffffffZ".
    if (text.size() != 20 && text.size() != 27) return false;
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? !isCanonicalTimeDigit(text[i]) : text[i] != shape[i]) return false;
    }
    if (text.size() == 27) {
        if (text[19] != '.') return false;
        for (std::size_t i = 20; i < 26; ++i) {
            if (!isCanonicalTimeDigit(text[i])) return false;
        }
    }
    return text.back() == 'Z';
}

}  // namespace

CanonicalUtcTime readCanonicalUtcTime(std::string_view text) {
    if (!matchesCanonicalTimePattern(text)) return {};
    const int year = canonicalTimeNumber(text, 0, 4);
    const int month = canonicalTimeNumber(text, 5, 2);
    const int day = canonicalTimeNumber(text, 8, 2);
    const int hour = canonicalTimeNumber(text, 11, 2);
    const int minute = canonicalTimeNumber(text, 14, 2);
    const int second = canonicalTimeNumber(text, 17, 2);
    const int micro = text.size() == 27 ? canonicalTimeNumber(text, 20, 6) : 0;
    // Fields are read as a calendar does: a day past its month's end or the
    // hour 24 roll over into the next day, and the text is then not the
    // rendering of its instant. Fields no calendar reads make no time.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 59) {
        return {CanonicalUtcTimeReading::notATime, std::nullopt};
    }
    CalendarFields first;
    first.year = year;
    first.month = month;
    first.day = 1;
    const std::optional<Instant> monthStart = Instant::fromUtcFields(first);
    if (!monthStart) return {CanonicalUtcTimeReading::notATime, std::nullopt};
    constexpr std::int64_t microsPerSecond = 1000000;
    const std::int64_t offset =
        ((static_cast<std::int64_t>(day - 1) * 24 + hour) * 3600 + minute * 60 + second) * microsPerSecond + micro;
    const Instant instant = Instant::fromMicrosSinceEpoch(monthStart->microsSinceEpoch() + offset, true);
    if (instant.fields().year > 9999) return {CanonicalUtcTimeReading::notATime, std::nullopt};
    if (canonicalUtcTimeText(instant) != text) return {CanonicalUtcTimeReading::notItsRendering, std::nullopt};
    return {CanonicalUtcTimeReading::canonical, instant};
}

std::string canonicalUtcTimeText(const Instant& instant) {
    const CalendarFields f = instant.toUtc().fields();
    char buffer[40];
    if (f.microsecond == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.year, f.month, f.day, f.hour, f.minute,
                      f.second);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", f.year, f.month, f.day, f.hour,
                      f.minute, f.second, f.microsecond);
    }
    return buffer;
}

}  // namespace nurv
