#pragma once
// The debug log lines of a run's phase failures.

#include "sync/runs/sync_run_result.h"

#include <functional>
#include <string>

namespace nurv {

// One line per failure, "next:<trigger> phase=<name> error=<error>", a line
// break and the stack trace, with secrets redacted.
void logSyncPhaseFailures(const std::string& trigger, const SyncRunResult& run,
                          const std::function<void(const std::string&)>& appendDebugLog);

}  // namespace nurv
