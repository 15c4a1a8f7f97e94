/*
 * Builds the ids and date texts for records made offline; the two id overloads share the
 * millisecond stamp and differ in where the random suffix comes from.
 */
#include "cash/shifts/rows/local_pending_id.h"

#include <cstdint>

namespace nurv {

namespace {

// Integer division rounds toward zero, so negative times are rounded by hand: -1500 microseconds
// gives -2, not -1.
std::int64_t floorMillis(Instant now) {
    const std::int64_t micros = now.microsSinceEpoch();
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

}  // namespace

std::string makeLocalPendingId(const std::string& kind, Instant now, const RandomSource& random) {
    static const char* const kHexDigits = "0123456789abcdef";
    std::string suffix;
    // The remainder keeps the index inside the digit table whatever the source returns.
    for (int i = 0; i < 8; ++i) suffix += kHexDigits[random(16) % 16];
    return "vantle_" + kind + "_" + std::to_string(floorMillis(now)) + "_" + suffix;
}

std::string makeLocalPendingId(const std::string& kind, Instant now) {
    return "vantle_" + kind + "_" + std::to_string(floorMillis(now)) + "_" + randomHexString(8);
}

std::string formatIsoDate(const QDate& date) {
    const auto twoDigits = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    return std::to_string(date.year()) + "-" + twoDigits(date.month()) + "-" + twoDigits(date.day());
}

std::string todayIsoDate(const Clock& clock) {
    const CalendarFields fields = clock.now().toLocal().fields();
    return formatIsoDate(QDate(fields.year, fields.month, fields.day));
}

}  // namespace nurv
