/*
 * Builds the user's retry sentence, converting the instant to local time before reading its hour
 * and minute.
 */
#include "core/errors/errors_sync.h"

#include <cstdio>

namespace nurv {
namespace {

std::string noticeText(Instant nextAttemptAt) {
    const CalendarFields local = nextAttemptAt.toLocal().fields();
    // Fits a clock such as "09:05" plus its terminator, six bytes.
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.hour, local.minute);
    return std::string("Полная загрузка данных повторится автоматически после ") + clock + ".";
}

}  // namespace

FullPullRetryNotice::FullPullRetryNotice(Instant nextAttemptAt)
    : StateError(noticeText(nextAttemptAt)), nextAttemptAt_(nextAttemptAt) {}

}  // namespace nurv
