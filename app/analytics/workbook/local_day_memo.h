#pragma once
// Local calendar days of one workbook load, remembered: the system's local
// time conversion re-reads the zone file on every call, and a season's cash
// operations ask for the same few hundred days tens of thousands of times.
// Answers equal the direct conversions.

#include "core/base/instant.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace nurv {

class LocalDayMemo {
public:
    // The first moment of the local day: its midnight, or 01:00 where a clock
    // change skipped midnight.
    Instant midnightOf(const QDate& date);
    // The local calendar day of a moment.
    QDate localDateOf(const Instant& moment);

private:
    // The local clock's offset from UTC through one whole UTC day, when it is
    // the same at both of the day's ends (no clock change that day).
    std::optional<std::int64_t> steadyOffsetOfUtcDay(std::int64_t utcDay);

    std::unordered_map<std::int64_t, Instant> midnights_;
    std::unordered_map<std::int64_t, std::optional<std::int64_t>> dayOffsets_;
};

}  // namespace nurv
