#pragma once
// When the legacy backend's daily close of open cash shifts runs: at 23:59:05
// local time, and 60 s later again while the shell is busy.

#include "core/base/instant.h"

#include <QTimeZone>

#include <optional>

namespace nurv {

inline constexpr int kShiftAutoCloseHour = 23;
inline constexpr int kShiftAutoCloseMinute = 59;
inline constexpr int kShiftAutoCloseSecond = 5;
inline constexpr Duration kShiftAutoCloseRetryDelay = std::chrono::seconds(60);

// The time from `now` to the next 23:59:05 in `zone` (today's when it is
// still ahead, else the next day's); none with the next backend. The
// calendar day is counted in the zone, so a night that changes the clock
// gives a delay of 23 or 25 hours.
std::optional<Duration> nextAutoShiftCloseDelay(const Instant& now, bool nextBackend,
                                                const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace nurv
