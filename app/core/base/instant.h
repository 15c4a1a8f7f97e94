#pragma once
// A moment in time with microsecond precision and a flag that says whether it
// is meant as UTC or as the machine's local time. Two instants compare by the
// moment alone; the flag only changes how calendar fields and texts read.

#include <QDateTime>

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

using Duration = std::chrono::microseconds;

struct CalendarFields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;  // 0..999999
};

class Instant {
public:
    Instant() = default;

    static Instant fromMicrosSinceEpoch(std::int64_t micros, bool isUtc = true);
    static Instant fromMillisSinceEpoch(std::int64_t millis, bool isUtc = true);
    // Calendar fields read in UTC or in local time; nothing for fields that
    // name no real date or time (31 April, 25:00).
    static std::optional<Instant> fromUtcFields(const CalendarFields& fields);
    static std::optional<Instant> fromLocalFields(const CalendarFields& fields);
    static Instant fromQDateTime(const QDateTime& dateTime);

    // ISO-8601 as commonly written: date "YYYY-MM-DD" (or "YYYYMMDD"), then
    // optionally "T" or a blank and "HH[:MM[:SS[.fraction]]]" (the colons may
    // be left out), then optionally "Z" or an offset "+HH[:MM]". With a zone
    // the result is a UTC instant, without one a local instant. A fraction is
    // rounded to microseconds. Out-of-range fields give nothing.
    static std::optional<Instant> parseIso8601(std::string_view text);

    std::int64_t microsSinceEpoch() const { return micros_; }
    std::int64_t millisSinceEpoch() const;
    bool isUtc() const { return utc_; }

    Instant toUtc() const { return fromMicrosSinceEpoch(micros_, true); }
    Instant toLocal() const { return fromMicrosSinceEpoch(micros_, false); }

    // Calendar fields in this instant's own zone (UTC or local).
    CalendarFields fields() const;

    // "YYYY-MM-DDTHH:MM:SS.mmm" followed by three more digits when there are
    // microseconds, and "Z" for UTC instants.
    std::string toIso8601() const;

    QDateTime toQDateTime() const;

    Instant operator+(Duration d) const { return fromMicrosSinceEpoch(micros_ + d.count(), utc_); }
    Instant operator-(Duration d) const { return fromMicrosSinceEpoch(micros_ - d.count(), utc_); }
    Duration operator-(const Instant& other) const { return Duration(micros_ - other.micros_); }

    bool operator==(const Instant& other) const { return micros_ == other.micros_; }
    std::strong_ordering operator<=>(const Instant& other) const { return micros_ <=> other.micros_; }

private:
    Instant(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}
    std::int64_t micros_ = 0;
    bool utc_ = true;
};

}  // namespace nurv
