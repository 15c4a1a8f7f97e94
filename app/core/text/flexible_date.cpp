#include "core/text/flexible_date.h"

#include "core/base/text.h"

#include <cstdio>

namespace nurv {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isDateSeparator(char c) { return c == '.' || c == '/' || c == '-'; }

// Reads a run of `minDigits`..`maxDigits` ASCII digits at `pos`.
std::optional<int> readNumber(std::string_view text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits) {
    std::size_t end = pos;
    int value = 0;
    while (end < text.size() && isAsciiDigit(text[end]) && end - pos < maxDigits) {
        value = value * 10 + (text[end] - '0');
        ++end;
    }
    if (end - pos < minDigits) return std::nullopt;
    pos = end;
    return value;
}

std::string twoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::optional<Instant> parseDayFirst(std::string_view text, const Clock& clock) {
    std::size_t pos = 0;
    const auto day = readNumber(text, pos, 1, 2);
    if (!day || pos >= text.size() || !isDateSeparator(text[pos])) return std::nullopt;
    ++pos;
    const auto month = readNumber(text, pos, 1, 2);
    if (!month) return std::nullopt;
    std::optional<int> year;
    if (pos < text.size()) {
        if (!isDateSeparator(text[pos])) return std::nullopt;
        ++pos;
        year = readNumber(text, pos, 2, 4);
        if (!year) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;

    CalendarFields fields;
    fields.year = year ? *year : clock.now().toLocal().fields().year;
    if (fields.year < 100) fields.year += 2000;
    fields.month = *month;
    fields.day = *day;
    // A day past the end of its month (31.04) names no date: nothing.
    return Instant::fromLocalFields(fields);
}

}  // namespace

std::string formatDateDayMonthYear(const Instant& date) {
    const CalendarFields f = date.fields();
    return twoDigits(f.day) + "." + twoDigits(f.month) + "." + std::to_string(f.year);
}

std::string formatCachedTimestampShort(std::string_view text) {
    const auto instant = Instant::parseIso8601(trimText(text));
    return instant ? formatShortLocalDateTime(*instant) : std::string();
}

std::string formatShortLocalDateTime(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    return twoDigits(f.day) + "." + twoDigits(f.month) + " " + twoDigits(f.hour) + ":" + twoDigits(f.minute);
}

std::string formatLocalDateTimeMinutes(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    std::string year = std::to_string(f.year);
    while (year.size() < 4) year.insert(year.begin(), '0');
    return twoDigits(f.day) + "." + twoDigits(f.month) + "." + year + " " + twoDigits(f.hour) + ":" +
           twoDigits(f.minute);
}

std::string formatShortLocalDateTime(std::string_view text) {
    const auto instant = Instant::parseIso8601(trimText(text));
    return instant ? formatShortLocalDateTime(*instant) : std::string(text);
}

std::optional<Instant> parseFlexibleDate(std::optional<std::string_view> text, const Clock& clock) {
    if (!text) return std::nullopt;
    std::string trimmed = trimText(*text);
    if (trimmed.empty()) return std::nullopt;

    std::string isoText = trimmed;
    if (const auto blank = isoText.find(' '); blank != std::string::npos) isoText[blank] = 'T';
    if (const auto instant = Instant::parseIso8601(isoText)) return instant->toLocal();

    return parseDayFirst(trimmed, clock);
}

}  // namespace nurv
