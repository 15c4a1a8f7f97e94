#include "sync/triggers/auto_sync_flush_timer.h"

#include "sync/triggers/sync_triggers.h"

namespace nurv {

void AutoSyncFlushTimer::start() {
    if (running()) return;
    call_ = ScheduledCall(clock_, kAutoSyncFlushInterval, [this] { fire(); });
}

void AutoSyncFlushTimer::fire() {
    call_ = ScheduledCall(clock_, kAutoSyncFlushInterval, [this] { fire(); });
    static_cast<void>(triggers_.autoSyncFlush());
}

}  // namespace nurv
