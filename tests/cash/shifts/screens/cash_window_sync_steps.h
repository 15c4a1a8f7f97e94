#pragma once
// The sign-in's sync steps of the cash section's window tests, done at once;
// the last one marks the sign-in's background work finished.

#include "session/workspace/sign_in_sequence.h"

namespace nurv::testing {

class CashWindowSyncSteps final : public SignInSyncSteps {
public:
    bool learned = false;
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        learned = true;
        co_return;
    }
};

}  // namespace nurv::testing
