/*
 * Converts a moment to local calendar fields with localtime_r, and gives nothing when the range,
 * the platform or the C library rules that out.
 */
#include "cache/records/values/loaded_zone_time.h"

#include <cstdint>
#include <ctime>

namespace nurv {

std::optional<CalendarFields> localFieldsInLoadedZone(const Instant& moment) {
#if !defined(_WIN32)
    const std::int64_t micros = moment.microsSinceEpoch();
    // Division and remainder cut toward zero, so a negative moment would split wrongly: -1
    // microsecond gives second 0 and microsecond -1.
    if (micros >= 0 && micros / 1'000'000 <= 2147483647) {
        const auto seconds = static_cast<std::time_t>(micros / 1'000'000);
        std::tm local{};
        if (localtime_r(&seconds, &local) != nullptr) {
            CalendarFields f;
            f.year = local.tm_year + 1900;
            f.month = local.tm_mon + 1;
            f.day = local.tm_mday;
            f.hour = local.tm_hour;
            f.minute = local.tm_min;
            f.second = local.tm_sec;
            f.microsecond = static_cast<int>(micros % 1'000'000);
            return f;
        }
    }
#endif
    (void)moment;
    return std::nullopt;
}

}  // namespace nurv
