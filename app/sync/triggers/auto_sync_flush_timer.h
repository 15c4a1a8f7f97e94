#pragma once
// The shell's periodic timer of the automatic flush: every 45 s on the
// injected clock it starts `autoSyncFlush` (not awaited; it never fails).

#include "core/base/clock.h"

#include <functional>

namespace nurv {

class SyncTriggers;

class AutoSyncFlushTimer {
public:
    AutoSyncFlushTimer(Clock& clock, SyncTriggers& triggers) : clock_(clock), triggers_(triggers) {}
    AutoSyncFlushTimer(const AutoSyncFlushTimer&) = delete;
    AutoSyncFlushTimer& operator=(const AutoSyncFlushTimer&) = delete;

    // Starting twice keeps one timer; stop() (and the destructor) ends it.
    void start();
    void stop() { call_.cancel(); }
    bool running() const { return call_.active(); }

private:
    void fire();

    Clock& clock_;
    SyncTriggers& triggers_;
    ScheduledCall call_;
};

}  // namespace nurv
