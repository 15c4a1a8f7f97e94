#include "sync/runs/sync_phase_failure_log.h"

#include "core/text/redaction.h"
#include "sync/pull/failure_text.h"

namespace nurv {

void logSyncPhaseFailures(const std::string& trigger, const SyncRunResult& run,
                          const std::function<void(const std::string&)>& appendDebugLog) {
    if (!appendDebugLog) return;
    for (const SyncPhaseFailure& failure : run.failures) {
        // what-for-log: the sync run's log line
        const std::string line = "next:" + trigger + " phase=" + failure.phase +
                                 " error=" + failureText(failure.error) + "\n" + failure.stackTrace;
        appendDebugLog(redactSecretText(line));
    }
}

}  // namespace nurv
