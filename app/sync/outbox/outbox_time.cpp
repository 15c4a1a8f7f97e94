#include "sync/outbox/outbox_time.h"

#include "core/json/contract_timestamps.h"

namespace nurv {

std::string outboxTimeText(const Instant& instant) {
    // Microseconds would add three digits to some texts only, and a longer
    // text would then sort before a shorter one of a later moment.
    const std::int64_t micros = instant.microsSinceEpoch();
    const std::int64_t millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    return formatUtcIsoTimestamp(Instant::fromMillisSinceEpoch(millis, true));
}

}  // namespace nurv
