#include "sync/refresh/scoped_refresh_scheduler.h"

#include "core/base/text.h"
#include "sync/pull/cash_table_group.h"
#include "sync/pull/failure_text.h"

namespace nurv {

ScopedRefreshScheduler::ScopedRefreshScheduler(WorkspaceRefreshState& state, WorkspaceRefreshLoaders& loaders,
                                               Clock& clock, std::function<void(const std::string&)> appendDebugLog)
    : state_(state),
      loaders_(loaders),
      clock_(clock),
      appendDebugLog_(std::move(appendDebugLog)),
      timer_(clock, kDebounce, [this] { static_cast<void>(runPendingScopedRefresh()); }) {
    gateTail_.setValue();
}

void ScopedRefreshScheduler::log(const std::string& text) const {
    if (appendDebugLog_) appendDebugLog_(text);
}

void ScopedRefreshScheduler::applySyncedScopes(const std::vector<std::string>& names) {
    if (state_.reportCacheStale != nullptr) *state_.reportCacheStale = true;
    for (const std::string& name : names) {
        const std::string key = normalizedKey(name);
        if (key == "*" || isCashTableGroupMember(key)) state_.drawerRefreshNeeded = true;
    }
    markScopesDirty(names);
}

void ScopedRefreshScheduler::markScopesDirty(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::string key = normalizedKey(name);
        if (!key.empty()) dirty_.insert(std::move(key));
    }
    scheduleScopedRefresh();
}

void ScopedRefreshScheduler::refreshAfterRefusal() {
    applySyncedScopes({"*"});
    afterRefusal_ = true;
    static_cast<void>(runPendingScopedRefresh());
}

void ScopedRefreshScheduler::syncRunEnded() {
    if (afterRefusal_) static_cast<void>(runPendingScopedRefresh());
}

void ScopedRefreshScheduler::scheduleScopedRefresh() {
    refreshPending_ = true;
    timer_.trigger();
}

bool ScopedRefreshScheduler::userOperationRecentlyFinished() const {
    return state_.lastGuardedActionEndedAt && clock_.now() - *state_.lastGuardedActionEndedAt < kQuietAfterUserAction;
}

PendingRefreshBatch ScopedRefreshScheduler::takePendingRefreshBatch() {
    PendingRefreshBatch batch;
    batch.names.assign(dirty_.begin(), dirty_.end());
    dirty_.clear();
    batch.plan = planScopedRefresh(batch.names);
    return batch;
}

QCoro::Task<void> ScopedRefreshScheduler::runPendingScopedRefresh() {
    if (!state_.mounted || !refreshPending_) co_return;
    if (state_.busy || state_.syncRunning || (!afterRefusal_ && userOperationRecentlyFinished())) {
        scheduleScopedRefresh();
        co_return;
    }
    refreshPending_ = false;
    afterRefusal_ = false;
    const PendingRefreshBatch batch = takePendingRefreshBatch();
    if (batch.plan.empty()) co_return;
    std::exception_ptr failure;
    try {
        co_await runSerializedRefresh(batch.plan);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The names go back with "*", so the next attempt reloads everything.
        dirty_.insert(batch.names.begin(), batch.names.end());
        dirty_.insert("*");
        log("background refresh skipped: " + failureText(failure));
        scheduleScopedRefresh();
        co_return;
    }
    if (!dirty_.empty()) scheduleScopedRefresh();
}

QCoro::Task<void> ScopedRefreshScheduler::runSerializedRefresh(ScopedRefreshPlan plan) {
    const Completion<void> previous = gateTail_;
    Completion<void> mine;
    gateTail_ = mine;
    try {
        co_await previous;
    } catch (...) {
    }
    std::exception_ptr failure;
    try {
        co_await runScopedRefreshJob(plan);
    } catch (...) {
        failure = std::current_exception();
    }
    mine.setValue();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ScopedRefreshScheduler::runScopedRefreshJob(ScopedRefreshPlan plan) {
    if (plan.full) {
        co_await loaders_.refreshUsersLazily();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await loaders_.runScopedBackgroundRefresh(plan);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    log("scoped background refresh failed, falling back to full: " + failureText(failure));
    co_await loaders_.refreshUsersLazily();
}

}  // namespace nurv
