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
QCoro::Task<void> refreshAfterCommit(PostCommitRefreshSteps steps, std::string tag, std::string message);

}  // namespace nurv
