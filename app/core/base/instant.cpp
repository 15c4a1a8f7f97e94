#include "core/base/instant.h"

#include "core/base/text.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace nurv {

namespace {

constexpr std::int64_t kMicrosPerMilli = 1000;
constexpr std::int64_t kMicrosPerSecond = 1000000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

bool validFields(const CalendarFields& f) {
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 ||
        f.second < 0 || f.second > 59 || f.microsecond < 0 || f.microsecond > 999999) {
        return false;
    }
    return QDate::isValid(f.year, f.month, f.day);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar whose
// year is positive (there the calendar's and QDate's years agree).
std::int64_t daysFromCivil(int year, int month, int day) {
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

std::optional<Instant> fromFields(const CalendarFields& f, bool utc) {
    if (!validFields(f)) return std::nullopt;
    // A UTC time of the years 1..9999 by arithmetic: building a QDateTime in
    // UTC for each cached row's time stamp was a tenth of a list read.
    if (utc && f.year >= 1 && f.year <= 9999) {
        const std::int64_t seconds =
            daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
        return Instant::fromMicrosSinceEpoch(seconds * kMicrosPerSecond + f.microsecond, true);
    }
    const QDate date(f.year, f.month, f.day);
    const QTime time(f.hour, f.minute, f.second, f.microsecond / 1000);
    const QDateTime dateTime = utc ? QDateTime(date, time, QTimeZone::utc()) : QDateTime(date, time);
    if (!dateTime.isValid()) return std::nullopt;
    // Microseconds in 64 bits reach about 292 000 years from the epoch; a
    // later or earlier date names no instant.
    std::int64_t micros = 0;
    if (__builtin_mul_overflow(dateTime.toMSecsSinceEpoch(), kMicrosPerMilli, &micros) ||
        __builtin_add_overflow(micros, f.microsecond % 1000, &micros)) {
        return std::nullopt;
    }
    return Instant::fromMicrosSinceEpoch(micros, utc);
}

bool peek(std::string_view text, std::size_t pos, char c) { return pos < text.size() && text[pos] == c; }

// The calendar fields of a count of seconds since 1970-01-01 read as a UTC
// time (the inverse of daysFromCivil); the microsecond is left to the caller.
CalendarFields civilFields(std::int64_t seconds) {
    const std::int64_t days = floorDiv(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    CalendarFields f;
    f.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    f.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    f.year = static_cast<int>(yearOfEra + era * 400 + (f.month <= 2 ? 1 : 0));
    f.hour = static_cast<int>(secondOfDay / 3600);
    f.minute = static_cast<int>(secondOfDay / 60 % 60);
    f.second = static_cast<int>(secondOfDay % 60);
    return f;
}

// Qt reads local times through the C library's localtime_r from the epoch up
// to 2037-12-31T23:59:59Z; before and after them it applies rules of its own.
constexpr std::int64_t kLibraryLocalSecondsEnd = 2145916799;

constexpr std::int64_t kSpanReach = 14 * 86400;

// A span of seconds over which the zone keeps one offset from UTC.
struct ZoneSpan {
    std::int64_t first = 0;
    std::int64_t end = 0;  // one past the last second
    std::int64_t offset = 0;
};

// Local calendar fields without Qt's conversion per call: Qt sets the zone up
// again (tzset) and runs localtime_r twice for each instant's fields, a sixth
// of the analytics rebuild. Each thread keeps the spans of the zone's rules
// its instants fell in; a span is taken from the zone's transitions and kept
// only where the C library gives its offset at both ends and at the instant
// asked, so that within it the local time is the UTC time plus the offset. A
// change of TZ drops the spans and sets the zone up again, so a zone a process
// sets is followed as before. Nothing where no span holds (the caller then
// takes Qt's road).
class LocalZoneSpans {
public:
    std::optional<CalendarFields> fields(std::int64_t seconds) {
        followZone();
        for (const ZoneSpan& span : spans_) {
            if (span.end > span.first && seconds >= span.first && seconds < span.end) {
                return civilFields(seconds + span.offset);
            }
        }
        const std::optional<ZoneSpan> span = spanAt(seconds);
        if (!span) return std::nullopt;
        spans_[next_] = *span;
        next_ = (next_ + 1) % spans_.size();
        return civilFields(seconds + span->offset);
    }

private:
    void followZone() {
        const char* zone = std::getenv("TZ");
        const bool same = seen_ && (zone == nullptr ? !zoneSet_ : (zoneSet_ && zone_ == zone));
        if (same) return;
        tzset();
        seen_ = true;
        zoneSet_ = zone != nullptr;
        zone_ = zone != nullptr ? zone : "";
        spans_ = {};
        next_ = 0;
    }

    // The C library's offset at a second when its fields are exactly the UTC
    // fields of the second plus that offset (no leap second counted).
    static std::optional<std::int64_t> libraryOffset(std::int64_t seconds) {
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
        if (localtime_r(&t, &local) == nullptr) return std::nullopt;
        const CalendarFields f = civilFields(seconds + local.tm_gmtoff);
        if (f.year != local.tm_year + 1900 || f.month != local.tm_mon + 1 || f.day != local.tm_mday ||
            f.hour != local.tm_hour || f.minute != local.tm_min || f.second != local.tm_sec) {
            return std::nullopt;
        }
        return local.tm_gmtoff;
    }

    static std::optional<ZoneSpan> spanAt(std::int64_t seconds) {
        const std::optional<std::int64_t> offset = libraryOffset(seconds);
        if (!offset) return std::nullopt;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid()) return std::nullopt;
        ZoneSpan span{0, kLibraryLocalSecondsEnd, *offset};
        const QTimeZone::OffsetData before =
            zone.previousTransition(QDateTime::fromSecsSinceEpoch(seconds + 1, QTimeZone::utc()));
        if (before.atUtc.isValid()) {
            span.first = std::max<std::int64_t>(0, before.atUtc.toSecsSinceEpoch());
            if (before.offsetFromUtc != *offset) return std::nullopt;
        } else if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())) != *offset) {
            return std::nullopt;
        }
        const QTimeZone::OffsetData after =
            zone.nextTransition(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()));
        if (after.atUtc.isValid()) span.end = std::min<std::int64_t>(span.end, after.atUtc.toSecsSinceEpoch());
        if (span.first > seconds || span.end <= seconds) return std::nullopt;
        // A span reaches no further than a fortnight from the instant asked,
        // so that a change of offset Qt's reading of the zone missed would
        // have to come and go within it unseen by the C library at both ends.
        span.first = std::max(span.first, seconds - kSpanReach);
        span.end = std::min(span.end, seconds + kSpanReach);
        if (libraryOffset(span.first) != offset || libraryOffset(span.end - 1) != offset) return std::nullopt;
        return span;
    }

    bool seen_ = false;
    bool zoneSet_ = false;
    std::string zone_;
    std::array<ZoneSpan, 8> spans_{};
    std::size_t next_ = 0;
};

}  // namespace

Instant Instant::fromMicrosSinceEpoch(std::int64_t micros, bool isUtc) { return Instant(micros, isUtc); }

Instant Instant::fromMillisSinceEpoch(std::int64_t millis, bool isUtc) {
    return Instant(millis * kMicrosPerMilli, isUtc);
}

std::optional<Instant> Instant::fromUtcFields(const CalendarFields& fields) { return fromFields(fields, true); }

std::optional<Instant> Instant::fromLocalFields(const CalendarFields& fields) { return fromFields(fields, false); }

Instant Instant::fromQDateTime(const QDateTime& dateTime) {
    return Instant(dateTime.toMSecsSinceEpoch() * kMicrosPerMilli, dateTime.timeSpec() == Qt::UTC);
}

std::int64_t Instant::millisSinceEpoch() const { return floorDiv(micros_, kMicrosPerMilli); }

QDateTime Instant::toQDateTime() const {
    const std::int64_t millis = millisSinceEpoch();
    return utc_ ? QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc()) : QDateTime::fromMSecsSinceEpoch(millis);
}

CalendarFields Instant::fields() const {
    const std::int64_t seconds = floorDiv(micros_, kMicrosPerSecond);
    const int microsecond = static_cast<int>(micros_ - seconds * kMicrosPerSecond);
    if (!utc_ && seconds >= 0 && seconds < kLibraryLocalSecondsEnd) {
        thread_local LocalZoneSpans spans;
        if (std::optional<CalendarFields> f = spans.fields(seconds)) {
            f->microsecond = microsecond;
            return *f;
        }
    }
    const QDateTime dateTime = toQDateTime();
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    CalendarFields f;
    f.year = date.year();
    f.month = date.month();
    f.day = date.day();
    f.hour = time.hour();
    f.minute = time.minute();
    f.second = time.second();
    f.microsecond = microsecond;
    return f;
}

std::string Instant::toIso8601() const {
    const CalendarFields f = fields();
    char buffer[64];
    const int millis = f.microsecond / 1000;
    const int micros = f.microsecond % 1000;
    int n = 0;
    if (f.year >= 0 && f.year <= 9999) {
        n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour,
                          f.minute, f.second, millis);
    } else {
        n = std::snprintf(buffer, sizeof buffer, "%+07d-%02d-%02dT%02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour,
                          f.minute, f.second, millis);
    }
    std::string out(buffer, static_cast<std::size_t>(n));
    if (micros != 0) {
        std::snprintf(buffer, sizeof buffer, "%03d", micros);
        out += buffer;
    }
    if (utc_) out += 'Z';
    return out;
}

std::optional<Instant> Instant::parseIso8601(std::string_view text) {
    std::size_t pos = 0;
    CalendarFields f;
    int sign = 1;
    if (peek(text, 0, '+') || peek(text, 0, '-')) {
        sign = text[0] == '-' ? -1 : 1;
        pos = 1;
        if (!readFixedDigits(text, pos, 6, f.year)) return std::nullopt;
        f.year *= sign;
    } else if (!readFixedDigits(text, pos, 4, f.year)) {
        return std::nullopt;
    }
    const bool dashed = peek(text, pos, '-');
    if (dashed) ++pos;
    if (!readFixedDigits(text, pos, 2, f.month)) return std::nullopt;
    if (dashed && !peek(text, pos, '-')) return std::nullopt;
    if (dashed) ++pos;
    if (!readFixedDigits(text, pos, 2, f.day)) return std::nullopt;

    bool hasZone = false;
    int offsetMinutes = 0;
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
        ++pos;
        if (!readFixedDigits(text, pos, 2, f.hour)) return std::nullopt;
        const auto readPart = [&](int& out) {
            std::size_t p = pos;
            if (peek(text, p, ':')) ++p;
            if (!readFixedDigits(text, p, 2, out)) return false;
            pos = p;
            return true;
        };
        if (readPart(f.minute) && readPart(f.second)) {
            if (peek(text, pos, '.') || peek(text, pos, ',')) {
                ++pos;
                std::size_t digits = 0;
                std::int64_t fraction = 0;
                int roundDigit = -1;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    if (digits < 6) {
                        fraction = fraction * 10 + (text[pos] - '0');
                    } else if (digits == 6) {
                        roundDigit = text[pos] - '0';
                    }
                    ++digits;
                    ++pos;
                }
                if (digits == 0) return std::nullopt;
                for (std::size_t d = digits; d < 6; ++d) fraction *= 10;
                if (roundDigit >= 5) ++fraction;
                f.microsecond = static_cast<int>(fraction);
            }
        }
        if (pos < text.size()) {
            const char z = text[pos];
            if (z == 'Z' || z == 'z') {
                hasZone = true;
                ++pos;
            } else if (z == '+' || z == '-') {
                ++pos;
                int hours = 0;
                int minutes = 0;
                if (!readFixedDigits(text, pos, 2, hours)) return std::nullopt;
                if (peek(text, pos, ':')) ++pos;
                if (pos < text.size() && !readFixedDigits(text, pos, 2, minutes)) return std::nullopt;
                if (hours > 23 || minutes > 59) return std::nullopt;
                offsetMinutes = (z == '-' ? -1 : 1) * (hours * 60 + minutes);
                hasZone = true;
            }
        }
        if (pos != text.size()) return std::nullopt;
    }

    bool carrySecond = false;
    if (f.microsecond == 1000000) {  // rounding of a fraction such as .9999996
        f.microsecond = 0;
        carrySecond = true;
    }
    std::optional<Instant> base = hasZone ? fromUtcFields(f) : fromLocalFields(f);
    if (!base) return std::nullopt;
    std::int64_t micros = 0;
    if (__builtin_sub_overflow(base->micros_, static_cast<std::int64_t>(offsetMinutes) * 60 * kMicrosPerSecond,
                               &micros) ||
        __builtin_add_overflow(micros, carrySecond ? kMicrosPerSecond : 0, &micros)) {
        return std::nullopt;
    }
    return Instant(micros, hasZone);
}

}  // namespace nurv
