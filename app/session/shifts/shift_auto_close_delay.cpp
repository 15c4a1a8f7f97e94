#include "session/shifts/shift_auto_close_delay.h"

#include <QDateTime>

namespace nurv {

std::optional<Duration> nextAutoShiftCloseDelay(const Instant& now, bool nextBackend, const QTimeZone& zone) {
    if (nextBackend) return std::nullopt;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now.millisSinceEpoch(), zone);
    const QTime closeTime(kShiftAutoCloseHour, kShiftAutoCloseMinute, kShiftAutoCloseSecond);
    QDateTime target(local.date(), closeTime, zone);
    const std::int64_t nowMicros = now.microsSinceEpoch();
    if (target.toMSecsSinceEpoch() * 1000 <= nowMicros) target = QDateTime(local.date().addDays(1), closeTime, zone);
    return Duration(target.toMSecsSinceEpoch() * 1000 - nowMicros);
}

}  // namespace nurv
