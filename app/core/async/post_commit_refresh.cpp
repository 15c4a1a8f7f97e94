#include "core/async/post_commit_refresh.h"
#include "core/errors/person_error_text.h"

#include <exception>
#include <utility>

namespace nurv {

QCoro::Task<void> refreshAfterCommit(PostCommitRefreshSteps steps, std::string tag, std::string message) {
    std::string failure;
    bool failed = false;
    try {
        co_await steps.reload();
    } catch (const std::exception& error) {
        failed = true;
        failure = personErrorText(error);
    } catch (...) {
        failed = true;
        failure = "неизвестная ошибка";
    }
    if (!failed) {
        steps.notice(message);
        co_return;
    }
    steps.log(tag + ":post_commit_refresh error=" + failure);
    steps.notice(message + kPostCommitSavedSuffix);
}

void startRefreshAfterCommit(PostCommitRefreshSteps steps, std::string tag, std::string message) {
    static_cast<void>(refreshAfterCommit(std::move(steps), std::move(tag), std::move(message)));
}

}  // namespace nurv
