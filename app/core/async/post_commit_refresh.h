#pragma once
// After a committed offline-first change: the workspace is reloaded and the
// change's notice shown; a failed reload is logged and the notice says the
// operation is saved all the same.

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

struct PostCommitRefreshSteps {
    std::function<QCoro::Task<void>()> reload;
    std::function<void(const std::string&)> notice;
    std::function<void(const std::string&)> log;
};

inline constexpr const char* kPostCommitSavedSuffix =
    ". Операция уже сохранена; данные экрана обновятся после синхронизации.";

// Logs "<tag>:post_commit_refresh error=<error>" when the reload fails.
// Reloads may end out of order: a change's notice is not shown once the
// notice of a change committed after it was (the older one is logged).
QCoro::Task<void> refreshAfterCommit(PostCommitRefreshSteps steps, std::string tag, std::string message);

// The same, started and not awaited: the change is stored and queued, so the
// form or the flow ends at once while the reload may still wait on the server
// (the point's drawer). Delivery and a later refusal go through the queue.
// What the steps capture must outlive the reload (the shell does).
void startRefreshAfterCommit(PostCommitRefreshSteps steps, std::string tag, std::string message);

}  // namespace nurv
