#pragma once
// The 45 s workspace timer: each tick starts, in order and without waiting,
// the automatic sync flush, the signed common settings refresh, the
// catalogue delivery refresh, the partner withdrawal alerts and the passport
// change notices. Each guards itself against overlap and a missing session.

#include <cstdint>
#include <functional>

namespace nurv {

class AppShellState;

struct WorkspaceTickSteps {
    std::function<void()> autoSyncFlush;
    std::function<void(std::int64_t loginGeneration)> refreshSignedCommonSettings;
    std::function<void()> partnerWithdrawalAlerts;
    std::function<void()> passportChangeNotices;
};

// Restarts the timer in the shell's workspace timer slot.
void startPeriodicWorkspaceTimer(AppShellState& shell, WorkspaceTickSteps steps);

}  // namespace nurv
